// The firmware update windows against the virtual processor: the end-to-end fixture on a
// fast program clock, with the program's message boxes and dialogs installed, the
// processor's plugging in and out handed to the manager as the main window hands the
// system's notices on, and a script that plays the user inside the windows' modal loops.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <filesystem>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include "device/dsp_protocol.h"
#include "device/reply_records.h"
#include "platform/messaging.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file_dialogs.h"
#include "platform/file_util.h"
#include "tests/device/test_images.h"
#include "tests/support/deadline.h"
#include "tests/e2e/main_window_fixture.h"
#include "ui/force_update_wnd.h"
#include "ui/dialog_host_ui.h"
#include "ui/message_sink_ui.h"
#include "ui/update_fw_wnd.h"
#include "ui/update_worker.h"

namespace e2e {

inline std::string Narrow(const std::wstring& w) { return QString::fromStdWString(w).toStdString(); }

// Steps run one after another from a timer while the code under test sits in its modal
// loops: each waits until its condition holds, then acts once. Actions must not open a
// modal loop of their own. A box that tells of an unplugged device is answered on the way
// and counted; a modal window that neither a step looks up nor the script answers fails
// the test at once (FirmwareTest::Play).
class UserScript {
public:
    struct Step {
        std::string what;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    UserScript& Then(std::string what, std::function<bool()> ready, std::function<void()> act = {}) {
        mSteps.push_back({std::move(what), std::move(ready), std::move(act)});
        return *this;
    }
    // Runs fn at every tick (to record what the windows show), before the step in hand.
    void Watch(std::function<void()> fn) { mWatch = std::move(fn); }

    void Start() {
        QObject::connect(&mTimer, &QTimer::timeout, [this] { Tick(); });
        mTimer.start(2);
        // A timer of its own: it fires also while an action of the steps' timer is under
        // way and its input has let a notice open its box.
        QObject::connect(&mBoxTimer, &QTimer::timeout, [this] { AnswerPlugOutBox(); });
        mBoxTimer.start(2);
    }
    void Stop() {
        mTimer.stop();
        mBoxTimer.stop();
    }
    bool Done() const { return mNext >= mSteps.size(); }
    std::string Waiting() const { return Done() ? "nothing" : mSteps[mNext].what; }
    int PlugOutBoxes() const { return mPlugOutBoxes; }
    // While Play runs: the modal loops the steps meet, and the deadline that a window
    // nobody expects ends at once.
    void Guard(deadline::ModalGuard* guard, deadline::Watchdog* watchdog) {
        mGuard = guard;
        mWatchdog = watchdog;
    }

private:
    void Tick() {
        if (mInTick) return;
        mInTick = true;
        // The box this script answers itself is known before the steps are judged.
        AnswerPlugOutBox();
        if (mWatch) mWatch();
        if (!Done()) {
            if (Noted(mSteps[mNext].ready)) {
                Step& step = mSteps[mNext++];
                if (step.act) Noted(step.act);
            } else if (mGuard && mWatchdog) {
                if (const std::string box = mGuard->Unexpected(); !box.empty())
                    mWatchdog->Abandon("a modal window the script does not expect: " + box);
            }
        }
        mInTick = false;
    }
    template <class Fn>
    auto Noted(Fn& fn) -> decltype(fn()) {
        return mGuard ? mGuard->Note(fn) : fn();
    }
    void AnswerPlugOutBox() {
        DuiLib::WindowImplBase* box = FindBox();
        if (!box) return;
        DuiLib::CControlUI* text = box->GetPaintManager().FindControl(L"MessageText");
        if (!text || text->GetRawText() != L"${device_plugout}") return;
        // Counted once, closed at every tick until it has gone (a box still being opened
        // may not take the message yet).
        if (box->GetHWND() != mAnswered) ++mPlugOutBoxes;
        mAnswered = box->GetHWND();
        if (mGuard) mGuard->Answered(mAnswered);
        ::PostMessage(box->GetHWND(), WM_CLOSE, 1, 0);
    }
    // A message box, looked for without counting as a step's look-up.
    static DuiLib::WindowImplBase* FindBox() {
        for (HWND h : DuiLib::detail::AllWindows()) {
            DuiLib::CWindowWnd* w = DuiLib::CWindowWnd::FromHandle(h);
            if (w && std::wstring(w->GetClassName()) == L"MsgWnd") return dynamic_cast<DuiLib::WindowImplBase*>(w);
        }
        return nullptr;
    }

    std::vector<Step> mSteps;
    std::size_t mNext = 0;
    std::function<void()> mWatch;
    QTimer mTimer;
    QTimer mBoxTimer;
    bool mInTick = false;
    int mPlugOutBoxes = 0;
    HWND mAnswered = nullptr;
    deadline::ModalGuard* mGuard = nullptr;
    deadline::Watchdog* mWatchdog = nullptr;
};

// Every text an update window's "update_tips" showed, in order: the text in place is taken
// when the next worker message arrives (before its handling changes it) and at Flush, so
// that no text is missed however soon the next one follows.
class TipsLog : public DuiLib::IMessageFilterUI {
public:
    TipsLog() = default;
    TipsLog(const TipsLog&) = delete;
    TipsLog& operator=(const TipsLog&) = delete;
    // A window that outlives the log (a failed test's) must not call it afterwards.
    ~TipsLog() { Detach(); }
    void Attach(DuiLib::WindowImplBase& w) {
        Detach();
        mWindow = w.GetHWND();
        mPm = &w.GetPaintManager();
        mTips = mPm->FindControl(L"update_tips");
        mPm->AddMessageFilter(this);
    }
    LRESULT MessageHandler(UINT uMsg, WPARAM, LPARAM, bool& bHandled) override {
        bHandled = false;
        if (uMsg >= WM_USER + 200 && uMsg < WM_USER + 260) Flush();
        return 0;
    }
    // Takes the text in place (the window must still be open).
    void Flush() {
        if (!mTips) return;
        const std::wstring t = mTips->GetRawText();
        if (!t.empty() && (texts.empty() || texts.back() != t)) texts.push_back(t);
    }
    // No more texts taken, and the filter removed while its window stands (a window that has
    // gone took its paint manager and the filter with it).
    void Detach() {
        if (mPm && IsWindow(mWindow)) mPm->RemoveMessageFilter(this);
        mPm = nullptr;
        mWindow = nullptr;
        mTips = nullptr;
    }
    // The language keys among them, and the other texts (the formatted progress).
    std::vector<std::wstring> Keys() const { return Select(true); }
    std::vector<std::wstring> Others() const { return Select(false); }

    std::vector<std::wstring> texts;

private:
    std::vector<std::wstring> Select(bool keys) const {
        std::vector<std::wstring> out;
        for (const auto& t : texts)
            if ((t.rfind(L"${", 0) == 0) == keys) out.push_back(t);
        return out;
    }
    HWND mWindow = nullptr;
    DuiLib::CPaintManagerUI* mPm = nullptr;
    DuiLib::CControlUI* mTips = nullptr;
};

// The program's sink and dialog host in one, which also notes the boxes' texts and what the
// update windows returned; the manager gets it as both.
class RecordingSink : public CProgramMessageSink, public CProgramDialogHost {
public:
    Answer MessageBoxWithButtons(HWND owner, const wchar_t* title, const wchar_t* text, const wchar_t* const labels[3],
                                 int count) override {
        boxes.push_back(text ? text : L"");
        return CProgramMessageSink::MessageBoxWithButtons(owner, title, text, labels, count);
    }
    // The firmware update windows the main window and the manager open (not the tests' own).
    int Run(const Request& request) override {
        const int result = CProgramDialogHost::Run(request);
        if (request.window == Window::UpdateFirmware) updateResults.push_back(result);
        if (request.window == Window::ForceUpdate) {
            ++forceWindows;
            lastForceResult = result;
        }
        return result;
    }
    // Runs before each continuation of the forced update (which changes the window's text
    // without a message of its own).
    void ContinueForceUpdate() override {
        if (beforeContinue) beforeContinue();
        CProgramDialogHost::ContinueForceUpdate();
    }
    int forceWindows = 0;
    int lastForceResult = -1;
    std::function<void()> beforeContinue;
    std::vector<std::wstring> boxes;
    std::vector<int> updateResults;
};

class FirmwareTest : public MainWindowTest {
protected:
    // Program time runs this much faster than wall time: the engine's 8-second wait for a
    // restarted device takes 0.4 s, its 10-second acknowledgement time-out 0.5 s.
    static constexpr double kClockFactor = 20.0;
    // Program milliseconds for a wait that should take at most about 30 s of wall time.
    static constexpr DWORD kLongWaitMs = 600000;

    void SetUp() override {
        // Images and the forced update's directories go into a folder of this test.
        mTmpRoot = platform::MakePrivateTempDir("vl42_fw_test");
        ASSERT_FALSE(mTmpRoot.empty());
        const char* previous = std::getenv("TMPDIR");
        mPreviousTmp = previous ? previous : "";
        mHadTmp = previous != nullptr;
        setenv("TMPDIR", mTmpRoot.c_str(), 1);

        // Replies still on their way when the main window goes are freed, as the program does.
        platform::SetDiscardedMessageHandler(&DeleteReplyRecord);
        MainWindowTest::SetUp();
        Manager().SetMessageSink(&mSink);
        Manager().SetDialogHost(&mSink);
        mSim.SetRestartMs(2000);
        // Each report takes 20 ms of program time (1 ms of wall time): a transfer lasts long
        // enough for the script to act in its middle.
        mSim.SetUsbIntervalMs(20);
        // The processor's notices reach the manager on the user-interface thread, in order,
        // as the main window hands the system's notices on. The system posts them, so they
        // keep their order with the messages the workers post: a worker's report of a step
        // that restarts the processor comes before the processor's return. Each notice posts
        // an event that hands on what is queued. Qt's own queue is invisible to
        // ThreadSanitizer: the notices wait in a locked queue, and the receiver reads a
        // counter that each post raises after making its event, as the program's own posts do.
        mNoticeReceiver.onEvent = [this] { HandNoticesOn(); };
        mNoticeQueue->receiver = &mNoticeReceiver;
        mSim.SetPlugListener([queue = mNoticeQueue](bool pluggedIn) {
            std::lock_guard<std::mutex> lock(queue->lock);
            if (!queue->receiver) return;  // the test has ended
            queue->notices.push_back(pluggedIn);
            auto* wake = new QEvent(NoticeReceiver::kType);
            queue->receiver->posted.fetch_add(1, std::memory_order_release);
            QCoreApplication::postEvent(queue->receiver, wake);
        });
    }

    void HandNoticesOn() {
        for (;;) {
            bool pluggedIn = false;
            {
                std::lock_guard<std::mutex> lock(mNoticeQueue->lock);
                if (mNoticeQueue->notices.empty()) return;
                pluggedIn = mNoticeQueue->notices.front();
                mNoticeQueue->notices.pop_front();
            }
            ++(pluggedIn ? mArrivals : mRemovals);
            if (!mNoticesReachTheManager) continue;
            if (pluggedIn)
                Manager().DevicePlugin();
            else
                Manager().DevicePlugOut(L"HID#VID_0483&PID_5750#/virtual/vl42.10");
        }
    }

    void TearDown() override {
        // A sender a failed test left held in the processor goes on; then the tear-down
        // hook, before the device link goes.
        mSim.Release();
        JoinUpdateWorkers();
        mSim.SetPlugListener({});
        {
            // A notice the processor's thread is handing on right now posts nothing more.
            std::lock_guard<std::mutex> lock(mNoticeQueue->lock);
            mNoticeQueue->receiver = nullptr;
        }
        mNoticeReceiver.onEvent = nullptr;
        platform::SetFileDialogAnswer(nullptr);
        DuiLib::detail::ClearQuit();
        for (const wchar_t* cls : {L"UpdateFwWnd", L"ForceUpdateWnd", L"MsgWnd", L"LoadingWnd"}) {
            while (DuiLib::WindowImplBase* w = smallwnd::FindWindowOfClass(cls)) w->DestroyWindow();
        }
        MainWindowTest::TearDown();
        platform::SetDiscardedMessageHandler(nullptr);
        if (mHadTmp)
            setenv("TMPDIR", mPreviousTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::error_code ec;
        std::filesystem::remove_all(mTmpRoot, ec);
    }

    // An image file in the test's folder; its path.
    std::wstring WriteImage(const std::string& name, std::uint8_t kind, std::size_t bytes, std::uint32_t seed) {
        const std::string path = mTmpRoot + "/" + name;
        EXPECT_TRUE(test_images::WriteFile(path, test_images::MakeImage(kind, 62, test_images::MakeData(bytes, seed))));
        return platform::Utf8ToWide(path);
    }
    // The forced update's directories left in the folder.
    std::vector<std::string> OtherEntries() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(mTmpRoot, ec)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("vl42_fw", 0) == 0) out.push_back(name);
        }
        return out;
    }
    // Whether the processor holds data: an MCU image is kept in whole 32-byte blocks, the
    // tail filled with zeros.
    bool HoldsImage(const std::vector<std::uint8_t>& data) const {
        const std::vector<std::uint8_t> got = mSim.UpdatedImage();
        if (got.size() < data.size() || got.size() >= data.size() + 32) return false;
        if (!std::equal(data.begin(), data.end(), got.begin())) return false;
        return std::all_of(got.begin() + static_cast<std::ptrdiff_t>(data.size()), got.end(),
                           [](std::uint8_t b) { return b == 0; });
    }

    // Runs the script while open() (a modal window) runs; fails when the script did not get
    // to its end. The update windows are the windows the script plays in; any other modal
    // window a step does not look up (and the script does not answer) fails the test at
    // once, as does the deadline (wall time) passing; then what was opened since the start
    // is closed so that the test ends.
    template <class Open>
    auto Play(UserScript& script, Open open, deadline::Limit limit = deadline::CurrentLimit(),
              std::source_location where = std::source_location::current()) {
        deadline::ModalGuard guard({L"UpdateFwWnd", L"ForceUpdateWnd"});
        deadline::Watchdog watchdog([&] { return script.Waiting(); }, limit, where);
        watchdog.OnFail([&] { script.Stop(); });
        script.Guard(&guard, &watchdog);
        script.Start();
        auto result = open();
        script.Stop();
        script.Guard(nullptr, nullptr);
        if (!watchdog.Fired()) {
            EXPECT_TRUE(script.Done()) << "the script stopped at: " << script.Waiting();
        }
        return result;
    }

    // The shown text of a window's control (a language key looked up).
    static std::wstring Shown(DuiLib::WindowImplBase& w, const wchar_t* name) {
        DuiLib::CControlUI* c = w.GetPaintManager().FindControl(name);
        return c ? DuiLib::CResourceManager::GetInstance()->GetText(c->GetRawText()) : L"<missing>";
    }
    static std::wstring Raw(DuiLib::WindowImplBase& w, const wchar_t* name) {
        DuiLib::CControlUI* c = w.GetPaintManager().FindControl(name);
        return c ? c->GetRawText() : L"<missing>";
    }
    static bool Enabled(DuiLib::WindowImplBase& w, const wchar_t* name) {
        DuiLib::CControlUI* c = w.GetPaintManager().FindControl(name);
        return c && c->IsEnabled();
    }
    static int Value(DuiLib::WindowImplBase& w, const wchar_t* name) {
        auto* p = w.GetPaintManager().FindControlAs<DuiLib::CProgressUI>(name);
        return p ? p->GetValue() : -1;
    }
    // The system close command, as Alt+F4 gives it.
    static void SystemClose(DuiLib::WindowImplBase& w) { tktest::WidgetOf(w.GetHWND())->close(); }

    static DuiLib::WindowImplBase* Window(const wchar_t* cls) { return smallwnd::FindWindowOfClass(cls); }
    // Whether a window of class cls is open and its "update_tips" holds key.
    static bool TipsIs(const wchar_t* cls, const wchar_t* key) {
        DuiLib::WindowImplBase* w = Window(cls);
        return w && Raw(*w, L"update_tips") == key;
    }

    // Frames of the update commands the processor received.
    std::size_t UpdateFrames() const {
        std::size_t n = 0;
        for (const auto& f : mSim.ReceivedFrames()) {
            const bool mcu = f.group == MCMD_MCU && ((f.subCommand >= MCU_SUB_ENTER_UPG_MODE && f.subCommand <= MCU_SUB_UPG_FINISH) ||
                                                     (f.subCommand >= MCU_SUB_BL_ENTER_UPG_MODE && f.subCommand <= MCU_SUB_BL_UPG_FINISH));
            const bool flash = f.group == MCMD_SCENE && f.subCommand >= SCENE_SUB_FLASH_UPG_START &&
                               f.subCommand <= SCENE_SUB_FLASH_UPG_FINISH;
            if (mcu || flash) ++n;
        }
        return n;
    }
    std::size_t FramesOf(std::uint8_t group, std::uint8_t sub) const { return Frames(group, sub).size(); }

    // Waits (running the event loop) until the read-back after a connection has ended with
    // queued mode on.
    bool WaitForReadBack(std::source_location where = std::source_location::current()) {
        return testsupport::WaitUntil(
            "the read-back after a connection",
            [&] { return Device().IsOpen() && Device().mQueueMode.load() == 1 && !Window(L"LoadingWnd"); }, kLongWaitMs,
            where);
    }

    // The clock outlives the fixture: the processor's own thread (a base member) may still
    // read it while it goes.
    static platform::Clock* FastClock() {
        static platform::ScaledClock clock{kClockFactor};
        return &clock;
    }
    platform::ScopedClock mScopedClock{FastClock()};
    RecordingSink mSink;
    // The processor's notices on their way to the user-interface thread; shared with the
    // processor's listener, which may still be running as the fixture goes.
    // Receives the events that the processor's notices post.
    class NoticeReceiver : public QObject {
    public:
        static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 42);
        bool event(QEvent* e) override {
            posted.load(std::memory_order_acquire);  // the event was made before it was posted
            if (e->type() != kType) return QObject::event(e);
            if (onEvent) onEvent();
            return true;
        }
        std::function<void()> onEvent;
        std::atomic<unsigned> posted{0};
    };
    struct NoticeQueue {
        std::mutex lock;
        std::deque<bool> notices;            // under lock
        NoticeReceiver* receiver = nullptr;  // under lock; null once the test has ended
    };
    std::shared_ptr<NoticeQueue> mNoticeQueue = std::make_shared<NoticeQueue>();
    NoticeReceiver mNoticeReceiver;
    // The processor's arrivals and removals so far, counted when they reach the user-interface
    // thread; a test that drives the device itself keeps them from the manager.
    int mArrivals = 0;
    int mRemovals = 0;
    bool mNoticesReachTheManager = true;
    std::string mTmpRoot;
    std::string mPreviousTmp;
    bool mHadTmp = false;
};

}  // namespace e2e
