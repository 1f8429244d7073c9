// The program from start to end (RunProgram) against the virtual processor: starting with
// and without a device, real input reaching the processor, the goodbye at the close, the
// second copy, the language and the size from the desktop, the device notices, the restart
// on a display change and what it waits for, and what is still queued when the window goes.
#include <cmath>
#include <memory>

#include "device/reply_records.h"
#include "manager/manager_notices.h"
#include "platform/device_notices.h"
#include "platform/display_notices.h"
#include "tests/device/link_test_support.h"
#include "tests/e2e/program_fixture.h"
#include "ui/msg_wnd.h"
#include "ui/ui_equalizer.h"

using namespace DuiLib;

namespace {

using e2e::ProgramTest;

std::wstring Shown(const wchar_t* key) { return CResourceManager::GetInstance()->GetText(key); }
std::wstring RawText(const wchar_t* name) {
    CControlUI* c = ProgramTest::Control(name);
    return c ? c->GetRawText() : L"<missing>";
}
std::wstring SimPath() { return platform::HidDevicePath(VL42_VENDOR_ID, VL42_PRODUCT_ID, "/virtual/vl42.10"); }

TEST_F(ProgramTest, WithoutADeviceItStartsQuietlyAndAPlugInConnects) {
    Sim().UnplugNow();
    bool quietStart = false;
    std::wstring look;
    const int result = RunWith(MainIdle, [&] {
        testsupport::Pump(100);
        quietStart = smallwnd::FindWindowOfClass(L"MsgWnd") == nullptr && !MainWnd()->GetManager().GetDevice().IsOpen();
        look = RawText(L"btnConnect");
        Sim().ClearRecording();
        Sim().Replug();  // the plug listener tells the window, as the system would
        EXPECT_TRUE(testsupport::WaitUntil(Connected, 60000)) << "the plug-in did not connect";
        Click(L"closebtn");
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(quietStart) << "no box and no device at a start without one";
    EXPECT_EQ(look, L"${btn_disconnected}");
    const auto frames = Sim().ReceivedFrames();
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(IsGoodbye(frames.back())) << "the goodbye comes last";
}

// Connected at start, then the user's input: a band slider dragged, a trim typed with
// Enter, an output's mute clicked; each reaches the processor. The close says goodbye last.
TEST_F(ProgramTest, ConnectedAtStartRealInputReachesTheProcessorAndTheGoodbyeComesLast) {
    std::size_t eqFrames = 0, trimFrames = 0, muteFrames = 0;
    std::vector<std::uint8_t> lastTrim, lastMute;
    int bandGainTenths = 0;
    const int result = RunWith(Connected, [&] {
        Sim().ClearRecording();
        CMainWnd* wnd = MainWnd();
        QWidget* widget = tktest::WidgetOf(wnd->GetHWND());
        // The band slider: pressed on its thumb and dragged to its top.
        auto* slider = wnd->GetPaintManager().FindControlAs<CSliderUI>(L"eq_slider_3");
        ASSERT_NE(slider, nullptr);
        wnd->GetPaintManager().UpdateLayout();
        const RECT thumb = slider->GetThumbRect();
        const RECT bar = slider->GetPos();
        const QPoint from((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(widget, QPoint(from.x(), from.y() + (bar.top - from.y()) * step / 4));
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, QPoint(from.x(), bar.top));
        EXPECT_TRUE(testsupport::WaitUntil([] { return !Frames(MCMD_DSP, DSP_SUB_EQ).empty(); }, 4000));
        eqFrames = Frames(MCMD_DSP, DSP_SUB_EQ).size();
        bandGainTenths = Sim().State().live.outputs[0].bands[3].gain18Tenths;

        Main().Type(L"edit_ch_volume_2", QStringLiteral("-12"), Qt::Key_Return);
        EXPECT_TRUE(testsupport::WaitUntil([] { return !Frames(MCMD_DSP, DSP_SUB_TRIM).empty(); }, 4000));
        trimFrames = Frames(MCMD_DSP, DSP_SUB_TRIM).size();
        if (trimFrames) lastTrim = Frames(MCMD_DSP, DSP_SUB_TRIM).back().payload;

        Click(L"ch_mute_0");
        EXPECT_TRUE(testsupport::WaitUntil([] { return !Frames(MCMD_DSP, DSP_SUB_MUTE_CH).empty(); }, 4000));
        muteFrames = Frames(MCMD_DSP, DSP_SUB_MUTE_CH).size();
        if (muteFrames) lastMute = Frames(MCMD_DSP, DSP_SUB_MUTE_CH).back().payload;
        Click(L"closebtn");
    });
    EXPECT_EQ(result, 0);
    EXPECT_GE(eqFrames, 1u);
    EXPECT_GT(bandGainTenths, 180) << "the dragged band was raised in the processor";
    EXPECT_GE(trimFrames, 1u);
    EXPECT_EQ(lastTrim, (std::vector<std::uint8_t>{0, 0, 2, 2, 12}));  // output 3, 12 dB down
    EXPECT_GE(muteFrames, 1u);
    ASSERT_GE(lastMute.size(), 3u);
    EXPECT_EQ(lastMute[2], 0);  // output 1
    const auto frames = Sim().ReceivedFrames();
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(IsGoodbye(frames.back()));
    EXPECT_FALSE(Sim().IsOpenNow());
}

// A second copy (the test holds the lock, as the first copy would): the notice, nothing
// sent, no lock of its own, the end with 0.
TEST_F(ProgramTest, ASecondCopyShowsTheNoticeSendsNothingAndEnds) {
    platform::SingleInstanceLock first;
    ASSERT_EQ(first.Acquire(CMainWnd::kInstanceLockName), platform::SingleInstanceLock::Result::Acquired);
    std::wstring title, text;
    bool holdsLock = true;
    const int result = RunWith([] { return smallwnd::FindWindowOfClass(L"MsgWnd") != nullptr; }, [&] {
        WindowImplBase* box = smallwnd::FindWindowOfClass(L"MsgWnd");
        title = box->GetPaintManager().FindControl(L"MessageTitle")->GetRawText();
        text = box->GetPaintManager().FindControl(L"MessageText")->GetRawText();
        holdsLock = MainWnd() && MainWnd()->HoldsInstanceLock();
        tktest::ClickControl(box->GetHWND(), box->GetPaintManager().FindControl(L"confirm_btn"));
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(title, L"${tips}");
    EXPECT_EQ(text, L"${mutex_tips}");
    EXPECT_FALSE(holdsLock);
    EXPECT_TRUE(Sim().ReceivedFrames().empty()) << "a second copy does not connect";
    EXPECT_TRUE(first.IsHeld());
}

TEST_F(ProgramTest, TheLanguageComesFromConfigIni) {
    struct Case {
        const char* ini;  // null: no config.ini
        const wchar_t* language;
    };
    const Case cases[] = {
        {nullptr, L"cn_zh"},
        {"[config]\nlan=0\n", L"en"},
        {"[config]\nlan=2\n", L"cn_zh"},
        {"[config]\nlan=x\n", L"en"},  // no number reads as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini ? c.ini : "(no config.ini)");
        std::filesystem::remove(mHome + "/config.ini");
        if (c.ini) WriteFile("config.ini", c.ini);
        std::wstring language, shown;
        EXPECT_EQ(RunWith(MainIdle,
                          [&] {
                              language = CResourceManager::GetInstance()->GetLanguage();
                              shown = Shown(L"${btn_connected}");
                              Click(L"closebtn");
                          }),
                  0);
        EXPECT_EQ(language, c.language);
        CResourceManager::GetInstance()->SetLanguage(c.language);
        EXPECT_EQ(shown, Shown(L"${btn_connected}"));
    }
}

// The factory-EQ flag of config.ini is kept by the manager.
TEST_F(ProgramTest, TheFactoryEqFlagReachesTheManager) {
    WriteFile("config.ini", "[config]\nfactoryEQ=3\n");
    int flag = -1;
    RunWith(MainIdle, [&] {
        flag = MainWnd()->GetManager().GetFactoryEQ();
        Click(L"closebtn");
    });
    EXPECT_EQ(flag, 3);
}

// The window's size is its layout's (1230 x 650) at the scale of the widest monitor, with
// neither a maximise box nor a sizing border.
TEST_F(ProgramTest, SizedByTheWidestMonitor) {
    struct Case {
        std::vector<RECT> monitors;
        int scalePercent;
    };
    const Case cases[] = {
        {{RECT{0, 0, 1366, 768}}, 100},
        {{RECT{0, 0, 1920, 1080}}, 150},
        {{RECT{0, 0, 2560, 1440}}, 200},
        // The primary is smaller: the wider monitor beside it decides.
        {{RECT{0, 0, 1366, 768}, RECT{1366, 0, 3286, 1080}}, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scalePercent);
        SetDesktop(c.monitors);
        RECT client{};
        DWORD style = 0;
        RunWith(MainIdle, [&] {
            GetClientRect(MainWnd()->GetHWND(), &client);
            style = MainWnd()->GetStyle();
            Click(L"closebtn");
        });
        EXPECT_EQ(client.right - client.left, 1230 * c.scalePercent / 100);
        EXPECT_EQ(client.bottom - client.top, 650 * c.scalePercent / 100);
        EXPECT_EQ(style & WS_MAXIMIZEBOX, 0u);
        EXPECT_EQ(style & WS_THICKFRAME, 0u);
    }
}

// On the application's own desktop (a 1366 x 768 primary, a 2560 x 1440 monitor beside it)
// the window takes the wide monitor's scale and opens centred on it.
TEST_F(ProgramTest, OpensCentredOnTheWidestMonitor) {
    SetDesktop({});
    RECT frame{}, client{};
    RunWith(MainIdle, [&] {
        GetWindowRect(MainWnd()->GetHWND(), &frame);
        GetClientRect(MainWnd()->GetHWND(), &client);
        Click(L"closebtn");
    });
    EXPECT_EQ(client.right - client.left, 2460);
    EXPECT_EQ(client.bottom - client.top, 1300);
    EXPECT_NEAR((frame.left + frame.right) / 2, 1366 + 2560 / 2, 1);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, 1440 / 2, 1);
}

// The device notices as the window takes them: the processor test on the path (case
// counts), another device interface's notice, a notice of another type. A plug-in or
// unplug of the processor closes the topmost message box first, with 0.
TEST_F(ProgramTest, DeviceNoticesPassTheProcessorTestOnThePath) {
    struct Case {
        const wchar_t* path;
        std::uint32_t type;
        bool handled;
        bool connects;
    };
    const Case cases[] = {
        {L"HID#VID_0483&PID_5750#/virtual/vl42.10", platform::DBT_DEVTYP_DEVICEINTERFACE, true, true},
        {L"\\\\?\\HID#vid_0483&pid_5750#7&abc", platform::DBT_DEVTYP_DEVICEINTERFACE, true, true},
        {L"hid#VID_0483&PID_5750#/virtual/vl42.10", platform::DBT_DEVTYP_DEVICEINTERFACE, true, false},
        {L"HID#VID_0483&PID_#/virtual", platform::DBT_DEVTYP_DEVICEINTERFACE, true, false},
        {L"HID#VID_&PID_5750#/virtual", platform::DBT_DEVTYP_DEVICEINTERFACE, true, false},
        {L"HID#VID_0483&PID_5750#/virtual/vl42.10", 3, false, false},  // a port, not an interface
    };
    Sim().UnplugNow();
    RunWith(MainIdle, [&] {
        CMainWnd* wnd = MainWnd();
        Sim().Replug();  // the processor could be opened, were the notice taken
        testsupport::Pump(50);
        for (const Case& c : cases) {
            SCOPED_TRACE(QString::fromWCharArray(c.path).toStdString());
            auto* record = new platform::DeviceNoticeRecord;
            record->dbcc_devicetype = c.type;
            const std::u16string path = QString::fromWCharArray(c.path).toStdU16String();
            std::copy(path.begin(), path.end(), record->dbcc_name);
            bool handled = false;
            wnd->HandleCustomMessage(WM_DEVICECHANGE, platform::DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(record),
                                     handled);
            EXPECT_EQ(handled, c.handled);
            const bool connected = testsupport::WaitUntil(Connected, c.connects ? 60000 : 300);
            EXPECT_EQ(connected, c.connects);
            if (connected) {
                wnd->GetManager().Disconnect();
                testsupport::Pump(50);
            }
        }
        Click(L"closebtn");
    });
}

// A box is open (a notice) when the processor is plugged in: the topmost "msgwnd" box
// closes with 0, a second one stays, and the arrival connects. The boxes run in nested
// loops, so what happens meanwhile comes from timers inside them.
TEST_F(ProgramTest, APlugInClosesTheTopmostMessageBoxWithZero) {
    Sim().UnplugNow();
    int lower = -1, upper = -1, boxesBefore = 0;
    bool lowerStayed = false, connected = false;
    RunWith(MainIdle, [&] {
        HWND main = MainWnd()->GetHWND();
        QTimer::singleShot(50, [&, main] {
            upper = CMsgWnd::MessageBoxWithButtons(main, L"${tips}", L"upper", {L"${confirm}", L"", L""}, 1);
            // Back here once the upper box has closed.
            testsupport::Pump(50);
            lowerStayed = MsgBoxes() == 1;
            if (WindowImplBase* box = smallwnd::FindWindowOfClass(L"MsgWnd")) ::PostMessage(box->GetHWND(), WM_CLOSE, 1, 0);
        });
        QTimer::singleShot(300, [&] {
            boxesBefore = MsgBoxes();
            Sim().Replug();  // the plug listener tells the window, as the system would
        });
        lower = CMsgWnd::MessageBoxWithButtons(main, L"${tips}", L"lower", {L"${confirm}", L"", L""}, 1);
        connected = testsupport::WaitUntil(Connected, 60000);
        Click(L"closebtn");
    });
    EXPECT_EQ(boxesBefore, 2);
    EXPECT_EQ(upper, 0);
    EXPECT_TRUE(lowerStayed) << "only the topmost box closes";
    EXPECT_EQ(lower, 1);
    EXPECT_TRUE(connected);
}

// A display change while connected: the goodbye, the lock free when the new copy starts,
// one new copy, and the end of this copy's loop.
TEST_F(ProgramTest, ADisplayChangeRestartsTheProgram) {
    bool wasConnected = false;
    const int result = RunWith(Connected, [&] {
        wasConnected = true;
        Sim().ClearRecording();
        platform::NoteDisplayChange();
        // The loop ends by itself: nothing more to do here.
    });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(wasConnected);
    EXPECT_EQ(mNewCopies, 1);
    EXPECT_TRUE(mLockFreeAtNewCopy);
    const auto frames = Sim().ReceivedFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(IsGoodbye(frames[0]));
}

// A new copy that cannot start: this copy keeps the lock, reconnects without a box and stays.
TEST_F(ProgramTest, WhenTheNewCopyCannotStartThisOneStaysAndReconnects) {
    mNewCopyStarts = false;
    bool stayed = false, holdsLock = false, reconnected = false;
    RunWith(Connected, [&] {
        platform::NoteDisplayChange();
        EXPECT_TRUE(testsupport::WaitUntil("the new copy asked for", [&] { return mNewCopies == 1; }, kNoProgramBound));
        reconnected = testsupport::WaitUntil(Connected, 60000);
        testsupport::Pump(200);
        stayed = MainWnd() != nullptr;
        holdsLock = stayed && MainWnd()->HoldsInstanceLock();
        EXPECT_EQ(smallwnd::FindWindowOfClass(L"MsgWnd"), nullptr) << "reconnected silently";
        Click(L"closebtn");
    });
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(holdsLock);
    EXPECT_TRUE(reconnected);
}

// While a firmware update holds the device, or a loading window is shown, the restart
// waits (nothing is sent, the lock stays, no copy starts) and a close is refused; once idle
// the restart happens. The loading window runs a nested loop: the steps come from a timer,
// each once the one before it has had its effect (a loaded machine may hold the loop up
// for any length of time).
TEST_F(ProgramTest, TheRestartWaitsForAnUpdateAndForALoadingWindow) {
    struct Case {
        const char* what;
        bool update;
    };
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    for (const Case c : {Case{"update transferring", true}, Case{"loading window", false}}) {
        SCOPED_TRACE(c.what);
        mNewCopies = 0;
        mLockFreeAtNewCopy = false;
        std::size_t sentWhileBusy = 99;
        bool lockWhileBusy = false, closeRefused = false, pending = false, busy = false;
        std::vector<Step> steps;
        std::size_t next = 0;
        CMainWnd* wnd = nullptr;
        DspDevice* device = nullptr;
        DWORD pendingSince = 0;
        const auto still = [&] { return wnd && MainWnd() == wnd; };
        steps = {
            {[&] { return still() && wnd->IsBusy(); },
             [&] {
                 busy = true;
                 Sim().ClearRecording();
                 platform::NoteDisplayChange();
             }},
            // The display notice has been handled while busy.
            {[&] { return still() && wnd->IsRestartPending(); },
             [&] {
                 pending = true;
                 pendingSince = GetTickCount();
                 ::SendMessage(wnd->GetHWND(), WM_CLOSE, 0, 0);
                 closeRefused = still();
             }},
            // The retry (every second of program time) has had time to find the window busy
            // a few times.
            {[&] { return !still() || GetTickCount() - pendingSince >= 3000; },
             [&] {
                 if (!still()) return;
                 sentWhileBusy = Sim().ReceivedFrames().size();
                 lockWhileBusy = wnd->HoldsInstanceLock();
                 closeRefused = closeRefused && mNewCopies == 0;
                 if (c.update) {
                     device->sys_upg_status.store(UPG_IDLE);
                 } else {
                     ::PostMessage(wnd->GetHWND(), WM_CLOSE_LOADING, 0, 0);
                 }
             }},
        };
        QTimer stepper;
        QObject::connect(&stepper, &QTimer::timeout, [&] {
            if (next < steps.size() && steps[next].ready()) steps[next++].act();
        });
        const int result = RunWith(Connected, [&] {
            wnd = MainWnd();
            device = &wnd->GetManager().GetDevice();
            stepper.start(5);
            if (c.update) {
                device->sys_upg_status.store(UPG_SEND_BIN_DATA);
            } else {
                ::PostMessage(wnd->GetHWND(), WM_SHOW_LOADING, 0, 0);
            }
        });
        stepper.stop();
        EXPECT_EQ(next, steps.size()) << "the steps stopped at " << next;
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(busy);
        EXPECT_TRUE(pending);
        EXPECT_EQ(sentWhileBusy, 0u);
        EXPECT_TRUE(lockWhileBusy);
        EXPECT_TRUE(closeRefused);
        EXPECT_EQ(mNewCopies, 1) << "the restart once idle";
        EXPECT_TRUE(mLockFreeAtNewCopy);
    }
}

// Messages still queued to the main window when it goes: what they carry is freed (the
// leak check of the sanitizer build sees it), plain values are left alone.
TEST_F(ProgramTest, RecordsQueuedToTheWindowAsItGoesAreFreed) {
    const int result = RunWith(Connected, [&] {
        HWND h = MainWnd()->GetHWND();
        Click(L"closebtn");  // WM_CLOSE is queued first; everything below comes after it
        auto* mute = new DspChannelRecord{0, 1, {}};
        mute->value.i = 1;
        EXPECT_TRUE(::PostMessage(h, WM_DSP_VALUE, DSP_SUB_MUTE_CH, reinterpret_cast<LPARAM>(mute)));
        platform::PostHidDeviceNotice(true, SimPath());
        EXPECT_TRUE(::PostMessage(h, WM_DEVICE_CONNECTED, 0, 0));
        EXPECT_TRUE(::PostMessage(h, WM_DEVICE_REBOOT, 1, 0));
        EXPECT_TRUE(::PostMessage(h, WM_DISPLAYCHANGE, 32, (768 << 16) | 1366));
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(mNewCopies, 0) << "a display change queued behind the close restarts nothing";
}

// A skin-change notice gives the window's root a colour without an image, or an image
// with colour 0; the window leaves the list when it goes.
TEST_F(ProgramTest, ASkinChangeNoticeRecoloursTheRoot) {
    DWORD colour = 1, colourAfterImage = 1;
    std::wstring imageAfterColour = L"x", image;
    std::size_t receivers = 0;
    RunWith(MainIdle, [&] {
        CControlUI* root = Control(L"root");
        ASSERT_NE(root, nullptr);
        receivers = SkinChangedNotices().Count();
        SkinChangedNotices().Broadcast(SkinChangedParam{true, 0xFF123456, L"file='bk_main'"});
        colour = root->GetBkColor();
        imageAfterColour = root->GetBkImage();
        SkinChangedNotices().Broadcast(SkinChangedParam{false, 0xFF123456, L"file='bk_panel'"});
        colourAfterImage = root->GetBkColor();
        image = root->GetBkImage();
        Click(L"closebtn");
    });
    EXPECT_EQ(receivers, 1u);
    EXPECT_EQ(colour, 0xFF123456u);
    EXPECT_EQ(imageAfterColour, L"");
    EXPECT_EQ(colourAfterImage, 0u);
    EXPECT_EQ(image, L"file='bk_panel'");
    EXPECT_EQ(SkinChangedNotices().Count(), 0u);
}

// What RunProgram's end relies on: messages still queued to a window that has gone reach
// the discard handler once the toolkit ends, without a further turn of the event loop.
std::vector<UINT> g_discarded;
void CountDiscard(UINT msg, WPARAM, LPARAM) { g_discarded.push_back(msg); }

TEST_F(ProgramTest, TheToolkitsEndDiscardsWhatIsQueuedToWindowsThatHaveGone) {
    auto wnd = std::make_unique<tktest::RecordingWnd>(LR"(<Window size="120,60"><VerticalLayout/></Window>)");
    ASSERT_NE(wnd->Create(nullptr, L"gone", WS_POPUP, 0), nullptr);
    platform::SetDiscardedMessageHandler(&CountDiscard);
    g_discarded.clear();
    for (UINT m : {WM_USER + 1, WM_USER + 2, WM_USER + 3}) EXPECT_TRUE(::PostMessage(wnd->GetHWND(), m, 0, 0));
    wnd->DestroyWindow();
    EXPECT_TRUE(g_discarded.empty()) << "not before the end";
    CPaintManagerUI::Term();
    EXPECT_EQ(g_discarded, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));
    platform::SetDiscardedMessageHandler(nullptr);
    wnd.reset();
}

// The focus moves of the arrow keys and Enter in the edits, by key events in the native
// edit, as a table: the plain ring and its exceptions, for an output of 31 bands and one of
// 11. "parametric" enables the frequency and Q edits as the parametric mode does.
TEST_F(ProgramTest, ArrowKeysAndEnterMoveTheFocusAlongTheEdits) {
    struct Case {
        int output;       // 0 to 7: the output made current first
        bool parametric;  // the frequency and Q edits enabled
        const wchar_t* from;
        Qt::Key key;
        const wchar_t* to;
    };
    const Case cases[] = {
        {0, false, L"edit_main_volume", Qt::Key_Right, L"eq_gain_0"},
        {0, true, L"edit_main_volume", Qt::Key_Right, L"eq_freq_0"},
        {0, false, L"eq_gain_0", Qt::Key_Left, L"edit_main_volume"},
        {0, true, L"eq_gain_0", Qt::Key_Left, L"eq_q_30"},
        {0, true, L"eq_freq_30", Qt::Key_Right, L"eq_q_0"},
        {0, true, L"eq_q_0", Qt::Key_Left, L"eq_freq_30"},
        {0, false, L"eq_gain_30", Qt::Key_Right, L"edit_ch_volume_0"},
        {0, false, L"edit_ch_volume_0", Qt::Key_Left, L"eq_gain_30"},
        {6, false, L"edit_ch_volume_0", Qt::Key_Left, L"eq_gain_10"},
        {6, false, L"eq_gain_10", Qt::Key_Right, L"edit_ch_volume_0"},
        {0, false, L"edit_ch_volume_7", Qt::Key_Right, L"edit_ch_delay_0"},
        {0, false, L"edit_ch_delay_0", Qt::Key_Left, L"edit_ch_volume_7"},
        {0, false, L"edit_ch_delay_7", Qt::Key_Right, L"hp_freq"},
        {0, false, L"hp_freq", Qt::Key_Right, L"lp_freq"},
        {0, false, L"lp_freq", Qt::Key_Right, L"edit_main_volume"},
        {0, false, L"edit_main_volume", Qt::Key_Left, L"lp_freq"},
        {0, false, L"eq_gain_4", Qt::Key_Right, L"eq_gain_5"},
        {0, true, L"eq_freq_3", Qt::Key_Return, L"eq_q_3"},
        {0, true, L"eq_q_3", Qt::Key_Return, L"eq_gain_3"},
        {0, true, L"eq_gain_3", Qt::Key_Return, L"eq_freq_4"},
        {0, true, L"eq_gain_30", Qt::Key_Return, L"eq_freq_0"},
        {6, true, L"eq_gain_10", Qt::Key_Return, L"eq_freq_0"},
    };
    RunWith(MainIdle, [&] {
        CPaintManagerUI& pm = MainWnd()->GetPaintManager();
        for (const Case& c : cases) {
            SCOPED_TRACE(QString::fromWCharArray(c.from).toStdString() + " -> " + QString::fromWCharArray(c.to).toStdString());
            Click(c.output == 0 ? L"ch_enable_0" : L"ch_enable_6");
            testsupport::Pump(20);
            for (int b = 0; b < 31; ++b)
                for (const wchar_t* prefix : {L"eq_freq_", L"eq_q_"})
                    if (CControlUI* e = pm.FindControl(prefix + std::to_wstring(b)))
                        e->SetEnabled(c.parametric && b < (c.output < 6 ? 31 : 11));
            Click(c.from);
            ASSERT_NE(pm.GetFocus(), nullptr);
            ASSERT_EQ(pm.GetFocus()->GetName(), c.from);
            QWidget* native = QApplication::focusWidget();
            ASSERT_NE(native, nullptr);
            QTest::keyClick(native, c.key);
            testsupport::Pump(20);
            ASSERT_NE(pm.GetFocus(), nullptr);
            EXPECT_EQ(pm.GetFocus()->GetName(), c.to);
        }
        Click(L"closebtn");
    });
}

// "btnDpi" (a test aid, hidden in the layout) takes the DPI of "edt_dpi" only within 48 to
// 384; a larger one would make every image and font grow without bound.
TEST_F(ProgramTest, TheDpiButtonTakesOnlyASaneDpi) {
    struct Case {
        const wchar_t* text;
        int dpi;  // the window's DPI afterwards
    };
    const Case cases[] = {
        {L"144", 144}, {L"48", 48}, {L"384", 384}, {L"47", 384},  {L"385", 384},
        {L"100000000", 384}, {L"-96", 384}, {L"abc", 384}, {L"96x", 384}, {L"", 384}, {L"96", 96},
    };
    RunWith(MainIdle, [&] {
        CPaintManagerUI& pm = MainWnd()->GetPaintManager();
        for (const wchar_t* name : {L"edt_dpi", L"btnDpi"}) Control(name)->SetVisible(true);
        for (const Case& c : cases) {
            SCOPED_TRACE(QString::fromWCharArray(c.text).toStdString());
            Control(L"edt_dpi")->SetText(c.text);
            Click(L"btnDpi");
            testsupport::Pump(20);
            EXPECT_EQ(pm.GetDPIObj()->GetDPI(), c.dpi);
        }
        Click(L"closebtn");
    });
}

// A band row of output 1 keeps the focus while output 7 (11 bands) becomes current: its
// index reaches the manager no more; the window only logs it.
TEST_F(ProgramTest, ABandIndexBeyondTheCurrentOutputsBandsIsOnlyLogged) {
    link_test::LogCapture log;
    RunWith(Connected, [&] {
        CMainWnd* wnd = MainWnd();
        Main().Type(L"eq_gain_20", QStringLiteral("5"), Qt::Key_Tab);  // committed for output 1
        // The commit's band goes out through the queue: it must have reached the processor
        // before the recording is cleared, or it would count as a step's frame.
        ASSERT_TRUE(testsupport::WaitUntil([] { return Sim().State().live.outputs[0].bands[20].gain18Tenths == 230; }, 4000));
        Click(L"eq_gain_20");
        QWidget* native = QApplication::focusWidget();
        ASSERT_NE(native, nullptr);
        wnd->GetManager().SetCurChannelChange(6);  // output 7 becomes current, the focus stays
        Sim().ClearRecording();
        QTest::keyClick(native, Qt::Key_Up);  // a step of band 20
        testsupport::Pump(100);
        wnd->GetPaintManager().SetFocus(nullptr);  // the focus loss would take the row over
        testsupport::Pump(100);
        EXPECT_TRUE(Frames(MCMD_DSP, DSP_SUB_EQ).empty());
        Click(L"closebtn");
    });
    // The log holds wide lines as UTF-16 and the device link's narrow lines as bytes: the
    // wide lines are looked for as their bytes.
    const std::string bytes = log.Bytes();
    const auto wide = [](const std::string& ascii) {
        std::string out;
        for (char ch : ascii) out += {ch, '\0'};
        return out;
    };
    EXPECT_NE(bytes.find(wide("on eq_gain_20: index 20 outside 0 to 10, ignored")), std::string::npos);
    const std::string edit = wide("SetChEqEdit band=20");
    ASSERT_NE(bytes.find(edit), std::string::npos) << "the commit for output 1";
    EXPECT_EQ(bytes.find(edit), bytes.rfind(edit)) << "once, for output 1 only";
}

// Every control whose index counts an output or a band, in each notification that checks it:
// an index outside the range (an output 0 to 7, a band of output 1's 31) reaches the manager
// no more; the window only logs it.
TEST_F(ProgramTest, AnIndexOutsideItsRangeIsOnlyLogged) {
    struct Case {
        const wchar_t* control;
        const wchar_t* type;
        int index;  // the control's user data meanwhile
        int last;   // the range's last index
    };
    const Case cases[] = {
        {L"ch_show_2", L"selectchanged", 8, 7},
        {L"ch_mute_2", L"selectchanged", -1, 7},
        {L"ch_phase_2", L"selectchanged", 8, 7},
        {L"option_ch_in3_1", L"selectchanged", 8, 7},
        {L"slider_ch_volume_0", L"valuechanged", 8, 7},
        {L"slider_ch_delay_0", L"movevaluechanged", 8, 7},
        {L"edit_ch_volume_5", L"valuechangedup", 8, 7},
        {L"edit_ch_delay_5", L"return", 9, 7},
        {L"edit_ch_delay_5", L"setfocus", 8, 7},
        {L"eq_slider_3", L"valuechanged", 31, 30},
        {L"eq_freq_3", L"setfocus", 31, 30},
        {L"eq_q_3", L"killfocus", 31, 30},
        {L"eq_gain_3", L"valuechangeddown", -1, 30},
        {L"ch_enable_1", L"click", 8, 7},
        {L"pt_enable_4", L"click", 31, 30},
        {L"ch_output_btn_2", L"click", 8, 7},
    };
    link_test::LogCapture log;
    RunWith(MainIdle, [&] {
        CMainWnd* wnd = MainWnd();
        for (const Case& c : cases) {
            CControlUI* control = Control(c.control);
            ASSERT_NE(control, nullptr) << QString::fromWCharArray(c.control).toStdString();
            const std::wstring data = control->GetUserData();
            control->SetUserData(std::to_wstring(c.index).c_str());
            TNotifyUI msg;
            msg.sType = c.type;
            msg.pSender = control;
            wnd->Notify(msg);
            control->SetUserData(data.c_str());
        }
        Click(L"closebtn");
    });
    // The wide lines are looked for as their bytes (see the test above).
    const std::string bytes = log.Bytes();
    for (const Case& c : cases) {
        const std::string line = "on " + QString::fromWCharArray(c.control).toStdString() + ": index " +
                                 std::to_string(c.index) + " outside 0 to " + std::to_string(c.last) + ", ignored\n";
        std::string wide;
        for (char ch : line) wide += {ch, '\0'};
        EXPECT_NE(bytes.find(wide), std::string::npos) << line;
        EXPECT_EQ(bytes.find(wide), bytes.rfind(wide)) << "once: " << line;
    }
}

}  // namespace
