// Device scenes and profile files against the virtual processor: the end-to-end fixture on
// a fast program clock, connected as the user connects (the read-back included), with the
// program's scene list and name entry, boxes that are recorded and answered at once (the
// questions with mAnswer), file dialogs answered by the test, and the processor's plugging
// in and out handed to the manager as the main window hands the system's notices on.
#pragma once

#include <QApplication>

#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <vector>

#include "device/reply_records.h"
#include "manager/manager_notices.h"
#include "manager/scene_names.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/device_notices.h"
#include "platform/file_dialogs.h"
#include "platform/messaging.h"
#include "tests/e2e/main_window_fixture.h"
#include "tests/ui/modal_script.h"
#include "toolkit/list_ui.h"
#include "toolkit/menu_wnd.h"
#include "ui/loading_wnd.h"
#include "ui/message_sink_ui.h"
#include "ui/scene_wnd.h"

namespace e2e {

inline std::string Utf8Of(const std::wstring& w) { return QString::fromStdWString(w).toStdString(); }

// The main window's manager's boxes, every one recorded and answered at once: notices with
// First, questions with answer. Boxes may come from any thread.
class SceneSink : public CProgramMessageSink {
public:
    Answer MessageBoxWithButtons(HWND, const wchar_t*, const wchar_t* text, const wchar_t* const[3], int) override {
        std::lock_guard<std::mutex> lock(mMutex);
        notices.push_back(text ? text : L"");
        if (onNotice) onNotice(notices.back());
        return Answer::First;
    }
    Answer MessageBox(HWND, const wchar_t*, const wchar_t* text) override {
        std::lock_guard<std::mutex> lock(mMutex);
        questions.push_back(text ? text : L"");
        return answer;
    }
    int Count(const std::wstring& text) {
        std::lock_guard<std::mutex> lock(mMutex);
        return static_cast<int>(std::count(notices.begin(), notices.end(), text));
    }
    std::vector<std::wstring> Notices() {
        std::lock_guard<std::mutex> lock(mMutex);
        return notices;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mMutex);
        notices.clear();
        questions.clear();
    }

    std::vector<std::wstring> notices;
    std::vector<std::wstring> questions;
    std::function<void(const std::wstring&)> onNotice;
    Answer answer = Answer::First;

private:
    std::mutex mMutex;
};

// A looked-up text of the current language, formatted as the program formats it.
template <class... Args>
std::wstring Text(const wchar_t* key, const Args&... args) {
    return DuiLib::CResourceManager::GetInstance()->Format(key, args...);
}

inline void Discard(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!platform::DiscardDeviceNotice(msg, wParam, lParam)) DeleteReplyRecord(msg, wParam, lParam);
}

// A processor name slot of 16 bytes (CP936, zero-filled) for a name.
inline std::array<std::uint8_t, 16> WireName(std::u16string_view name) {
    char wire[16];
    scene_names::ToWire(name, wire);
    std::array<std::uint8_t, 16> out{};
    std::memcpy(out.data(), wire, 16);
    return out;
}

// The main window, counting the loading windows it was asked to show and the workers' ends
// it has handled.
class WorkerWatchingWnd : public CMainWnd {
public:
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        if (uMsg == WM_SHOW_LOADING) ++shows;
        const LRESULT result = CMainWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
        if (uMsg == WM_WORKER_DONE) ++done;
        return result;
    }
    int shows = 0;
    int done = 0;
};

class SceneTest : public MainWindowTest {
protected:
    // Program time runs this much faster: a 10-second reply time-out takes half a second.
    static constexpr double kClockSpeed = 20.0;

    SceneTest() : mClock(kClockSpeed), mScopedClock(&mClock) { mOpenByHand = false; }

    void SetUp() override {
        platform::SetDiscardedMessageHandler(&Discard);
        MainWindowTest::SetUp();
        Manager().SetMessageSink(&mSink);
        auto alive = mAlive;
        mSim.SetPlugListener([this, alive](bool pluggedIn) {
            QMetaObject::invokeMethod(
                qApp,
                [this, alive, pluggedIn] {
                    if (!*alive) return;
                    if (pluggedIn)
                        Manager().DevicePlugin();
                    else
                        Manager().DevicePlugOut(L"HID#VID_0483&PID_5750#/virtual/vl42.10");
                },
                Qt::QueuedConnection);
        });
        PrepareProcessor();
        ASSERT_TRUE(ConnectThroughButton());
        mConnectFrames = mSim.ReceivedFrames();
        mSim.ClearRecording();
        mSink.Clear();
        mWatch->shows = 0;  // the connection's
        mWatch->done = 0;
    }

    void TearDown() override {
        *mAlive = false;
        mSim.SetPlugListener(nullptr);
        platform::SetFileDialogAnswer(nullptr);
        for (const wchar_t* cls : {L"NameMsgWnd", L"MsgWnd", L"LoadingWnd"})
            while (DuiLib::WindowImplBase* w = smallwnd::FindWindowOfClass(cls)) w->DestroyWindow();
        DuiLib::CMenuWnd::DestroyMenu();
        if (mWnd) {
            Manager().Disconnect();
            Manager().JoinWorker();
        }
        MainWindowTest::TearDown();
        platform::SetDiscardedMessageHandler(nullptr);
    }

    // The processor's state before the connection (names, stored scenes, values).
    virtual void PrepareProcessor() {}

    std::unique_ptr<CMainWnd> MakeWindow() override {
        auto wnd = std::make_unique<WorkerWatchingWnd>();
        mWatch = wnd.get();
        return wnd;
    }
    // Waits until the main window has handled count workers' ends in all and no loading
    // window is left.
    bool WaitForWorkers(int count, DWORD ms = 300000, std::source_location where = std::source_location::current()) {
        return testsupport::WaitUntil(
            std::to_string(count) + " workers' ends and no loading window",
            [&] { return mWatch->done >= count && !mWnd->GetLoadingWnd(); }, ms, where);
    }

    // ---- The scene list ----

    static CSceneWnd* List() { return dynamic_cast<CSceneWnd*>(smallwnd::FindWindowOfClass(L"MsgWnd")); }
    static DuiLib::WindowImplBase* NameEntry() { return smallwnd::FindWindowOfClass(L"NameMsgWnd"); }
    static DuiLib::CControlUI* InList(const std::wstring& name) {
        CSceneWnd* w = List();
        return w ? w->GetPaintManager().FindControl(name) : nullptr;
    }
    static DuiLib::CControlUI* Row(int index) { return InList(L"listitem" + std::to_wstring(index)); }
    static std::wstring RowName(int index) {
        auto* row = dynamic_cast<DuiLib::CListContainerElementUI*>(Row(index));
        DuiLib::CControlUI* value = row ? row->FindSubControl(L"value") : nullptr;
        return value ? value->GetText() : L"<missing>";
    }
    // Whether the list is open, shown and idle: no operation, no loading window, and no
    // other modal loop over it (which keeps it disabled until that loop has returned).
    static bool ListIdle() {
        CSceneWnd* w = List();
        return w && !w->IsBusy() && !w->GetLoadingWnd() && !NameEntry() && IsWindowEnabled(w->GetHWND()) &&
               tktest::WidgetOf(w->GetHWND())->isVisible();
    }
    static void ClickInList(const wchar_t* name) { testsupport::Drive(List()).Click(name); }
    static void ClickRow(int index) { testsupport::Drive(List()).Click(Row(index)); }
    static void DoubleClickRow(int index) {
        CSceneWnd* w = List();
        ASSERT_NE(w, nullptr);
        QWidget* widget = tktest::WidgetOf(w->GetHWND());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
        w->GetPaintManager().UpdateLayout();
        const QPoint pt = tktest::Center(Row(index));
        QTest::mouseMove(widget, pt);
        QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, pt);
    }
    // Types into the name entry (replacing its text) and confirms with Enter.
    static void EnterName(const QString& text) {
        testsupport::Drive(NameEntry()).Type(L"name_edt", text, Qt::Key_Return);
    }

    // Runs the scene list of mode (through the manager's menu action) with the script.
    void RunList(int mode, modal::Script& script) {
        script.Play(
            [&] {
                switch (mode) {
                    case CSceneWnd::kLoad: Manager().LoadSenceConfigFromDSP(Hwnd()); break;
                    case CSceneWnd::kSaveAs: Manager().SaveSenceConfigToDSP(Hwnd()); break;
                    default: Manager().DeleteDSPSenceConfig(Hwnd()); break;
                }
                return 0;
            },
            {L"NameMsgWnd", L"MsgWnd"});
        EXPECT_EQ(List(), nullptr) << "the list is gone after its action";
    }

    // ---- Names and frames ----

    std::u16string Slot(int index) { return scene_names::SlotName(Manager().GetSceneName(index)); }
    std::u16string DeviceName(int scene) {
        const auto bytes = mSim.State().sceneNames[scene - 1];
        char wire[16];
        std::memcpy(wire, bytes.data(), 16);
        bool erased = true;  // an erased slot (0xFF) reads as no name, as the device reports it
        for (std::uint8_t b : bytes) erased = erased && (b & 1u);
        return erased ? std::u16string() : scene_names::FromWire(wire);
    }
    void SetDeviceName(int scene, std::u16string_view name, bool stored = true) {
        const auto wire = WireName(name);
        mSim.EditState([&](sim::ProcessorState& s) {
            std::copy(wire.begin(), wire.end(), s.sceneNames[scene - 1].begin());
            s.sceneStored[scene - 1] = stored;
        });
    }
    struct Sent {
        std::uint8_t sub;
        std::vector<std::uint8_t> payload;
        bool operator==(const Sent&) const = default;
    };
    // The scene commands (group 2) the processor received since the last ClearRecording.
    std::vector<Sent> SceneCommands() const {
        std::vector<Sent> out;
        for (const sim::ReceivedFrame& f : mSim.ReceivedFrames())
            if (f.group == MCMD_SCENE && f.opType == OP_SET) out.push_back({f.subCommand, f.payload});
        return out;
    }

    // Waits (running the event loop) until the connection's read-back after an arrival has
    // ended connected.
    bool WaitForConnection(DWORD ms = 60000, std::source_location where = std::source_location::current()) {
        return testsupport::WaitUntil(
            "the read-back after an arrival, ended connected",
            [&] { return IsConnectedLook() && !mWnd->GetLoadingWnd() && Device().IsOpen(); }, ms, where);
    }
    // Waits until no worker runs and no loading window is shown.
    bool WaitForWorkerEnd(DWORD ms = 120000, std::source_location where = std::source_location::current()) {
        return testsupport::WaitUntil(
            "no worker and no loading window",
            [&] { return !mWnd->GetLoadingWnd() && !smallwnd::FindWindowOfClass(L"LoadingWnd"); }, ms, where);
    }

    platform::ScaledClock mClock;
    platform::ScopedClock mScopedClock;
    std::vector<sim::ReceivedFrame> mConnectFrames;  // what the connection in SetUp sent
    WorkerWatchingWnd* mWatch = nullptr;
    SceneSink mSink;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace e2e
