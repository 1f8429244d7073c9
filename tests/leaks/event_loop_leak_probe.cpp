// A toolkit window whose handlers run from inside Qt's event loop: a real click on its
// button, then a record posted to it. The leak-check test runs this program as a child
// process and reads what the sanitizer reports when it exits.
//
//     event_loop_leak_probe click   the click handler allocates a record and drops it
//     event_loop_leak_probe post    the handler of the posted record never frees it
//     event_loop_leak_probe clean   both handlers free their records
//
// Every leaked record is kLeakProbeRecordSize bytes, so the test can tell it from anything
// else. Exit code 0 when every step ran (the leak check at exit may still change it);
// another value names the first step that failed.
#include <cstdio>
#include <cstring>
#include <string>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "platform/messaging.h"
#include "tests/leaks/leak_probe.h"
#include "toolkit/duilib.h"

using namespace DuiLib;

namespace {

constexpr UINT kProbeRecordMsg = WM_USER + 42;

struct ProbeRecord {
    unsigned char bytes[kLeakProbeRecordSize];
};

// Keeps the compiler from dropping an allocation whose pointer is never used; cleared
// again at once, so nothing reachable points to a dropped record.
ProbeRecord* volatile gSink = nullptr;

const wchar_t* kLayout = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="240,120">
  <Font id="0" name="Noto Sans CJK SC" size="13" default="true"/>
  <VerticalLayout bkcolor="#FFF0F0F0" inset="20,20,20,20">
    <Button name="probe_btn" height="40" width="120" text="探针 Probe" bkcolor="#FFDDDDDD"/>
    <Control/>
  </VerticalLayout>
</Window>)";

class ProbeWnd : public WindowImplBase {
public:
    ProbeWnd(bool leakOnClick, bool leakPosted) : mLeakOnClick(leakOnClick), mLeakPosted(leakPosted) {}

    bool clicked = false;
    bool recordReceived = false;

protected:
    LPCTSTR GetWindowClassName() const override { return L"LeakProbeWnd"; }
    std::wstring GetSkinFile() override { return kLayout; }

    void Notify(TNotifyUI& msg) override {
        if (msg.sType == DUI_MSGTYPE_CLICK && msg.pSender && msg.pSender->GetName() == L"probe_btn")
            OnProbeClick();
        WindowImplBase::Notify(msg);
    }

    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        if (uMsg == kProbeRecordMsg) {
            OnProbeRecord(reinterpret_cast<ProbeRecord*>(lParam));
            bHandled = true;
            return 0;
        }
        return WindowImplBase::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    }

private:
    // What a click handler that opens a dialog does: allocates. In the leaking mode the
    // record is dropped.
    void OnProbeClick() {
        clicked = true;
        auto* record = new ProbeRecord;
        std::memset(record->bytes, 0x5A, sizeof record->bytes);
        if (mLeakOnClick) {
            gSink = record;
            gSink = nullptr;
        } else {
            delete record;
        }
    }

    // A handler that owns the posted record; in the leaking mode it forgets to free it.
    void OnProbeRecord(ProbeRecord* record) {
        recordReceived = true;
        if (!mLeakPosted) delete record;
        PostQuitMessage(0);
    }

    bool mLeakOnClick;
    bool mLeakPosted;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "click" && mode != "post" && mode != "clean") {
        std::fprintf(stderr, "usage: event_loop_leak_probe click|post|clean\n");
        return 2;
    }
    CPaintManagerUI::SetInstance(nullptr);

    auto* wnd = new ProbeWnd(mode == "click", mode == "post");
    HWND hwnd = wnd->Create(nullptr, L"leak probe", WS_POPUP | WS_VISIBLE, 0, 0, 0, 240, 120);
    if (!hwnd) return 3;

    int step = 0;
    // Everything happens from inside the message loop, as in the program: a timer fires, a
    // real click reaches the button, then a record is posted to the window.
    QTimer::singleShot(0, [&] {
        QWidget* widget = wnd->GetWidget();
        if (!widget || !QTest::qWaitForWindowExposed(widget)) {
            step = 4;
            PostQuitMessage(0);
            return;
        }
        CPaintManagerUI& pm = wnd->GetPaintManager();
        pm.UpdateLayout();
        CControlUI* button = pm.FindControl(L"probe_btn");
        if (!button) {
            step = 5;
            PostQuitMessage(0);
            return;
        }
        const RECT& rc = button->GetPos();
        const QPoint centre((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        QTest::mouseMove(widget, centre);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, centre);
        if (!wnd->clicked) {
            step = 6;
            PostQuitMessage(0);
            return;
        }
        auto* record = new ProbeRecord;
        std::memset(record->bytes, 0xA5, sizeof record->bytes);
        if (!PostMessage(hwnd, kProbeRecordMsg, 0, reinterpret_cast<LPARAM>(record))) {
            delete record;
            step = 7;
            PostQuitMessage(0);
        }
    });
    CPaintManagerUI::MessageLoop();
    if (step == 0 && !wnd->recordReceived) step = 8;
    std::printf("probe %s: step %d\n", mode.c_str(), step);
    std::fflush(stdout);  // a leak report ends the process without flushing

    wnd->DestroyWindow();
    delete wnd;
    QCoreApplication::processEvents();
    CPaintManagerUI::Term();
    return step;
}
