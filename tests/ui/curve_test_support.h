// A bare window for the curve controls: a native widget (offscreen), its paint manager and
// a float container with one control at a layout position, and real mouse messages sent
// through the paint manager's event entry.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "toolkit/container_ui.h"
#include "toolkit/paint_manager.h"

namespace curvetest {

struct Notice {
    std::wstring type;
    std::wstring userData;
};

// Records the curve notifications ("equalizer_*"); onNotice runs inside each, as the
// owner's handler would.
class Recorder : public DuiLib::INotifyUI {
public:
    void Notify(DuiLib::TNotifyUI& msg) override {
        if (msg.sType.rfind(L"equalizer_", 0) != 0) return;
        notices.push_back(Notice{msg.sType, msg.pSender ? msg.pSender->GetUserData() : L""});
        if (onNotice) onNotice(msg);
    }
    int Count(const std::wstring& type) const {
        int n = 0;
        for (const Notice& m : notices) n += m.type == type ? 1 : 0;
        return n;
    }
    std::vector<Notice> notices;
    std::function<void(DuiLib::TNotifyUI&)> onNotice;
};

// One window at a DPI (96 = 100 %) holding control at layoutPos (layout units) inside a
// client area of layoutSize.
class CurveWindow {
public:
    CurveWindow(DuiLib::CControlUI* control, RECT layoutPos, SIZE layoutSize, int dpi = 96)
        : mAppInit(), mControl(control) {
        mPm.Init(nullptr, &mWidget, L"curves");
        mPm.SetDPI(dpi);
        mWidget.resize(mPm.GetDPIObj()->Scale(layoutSize.cx), mPm.GetDPIObj()->Scale(layoutSize.cy));
        auto* root = new DuiLib::CContainerUI;
        control->SetFloat(true);
        control->SetFloatPos(layoutPos);
        root->Add(control);
        mPm.AttachDialog(root);
        mPm.AddNotifier(&recorder);
        mPm.UpdateLayout();
    }
    ~CurveWindow() { mPm.RemoveNotifier(&recorder); }

    DuiLib::CPaintManagerUI& Pm() { return mPm; }
    QWidget& Widget() { return mWidget; }

    void Send(UINT msg, WPARAM wParam, POINT pt) {
        LRESULT lres = 0;
        mPm.MessageHandler(msg, wParam, MAKELPARAM(pt.x, pt.y), lres);
    }
    void Move(POINT pt, bool buttonDown = false) { Send(WM_MOUSEMOVE, buttonDown ? MK_LBUTTON : 0, pt); }
    void Press(POINT pt) { Send(WM_LBUTTONDOWN, MK_LBUTTON, pt); }
    void Release(POINT pt) { Send(WM_LBUTTONUP, 0, pt); }
    // Press at from, move in steps to to, release there.
    void Drag(POINT from, POINT to, int steps = 4) {
        Press(from);
        for (int s = 1; s <= steps; ++s) {
            Move(POINT{from.x + (to.x - from.x) * s / steps, from.y + (to.y - from.y) * s / steps}, true);
        }
        Release(to);
    }
    // Paints the window as it would show.
    QImage Render() { return mPm.RenderToImage(); }

    Recorder recorder;

private:
    // The application must exist before the widget.
    struct AppInit {
        AppInit() { DuiLib::CPaintManagerUI::SetInstance(nullptr); }
    };
    AppInit mAppInit;
    DuiLib::CControlUI* mControl;
    QWidget mWidget;
    DuiLib::CPaintManagerUI mPm;
};

}  // namespace curvetest
