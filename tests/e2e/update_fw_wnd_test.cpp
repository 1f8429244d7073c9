// The firmware update window over the main window against the virtual processor: the file
// chosen in the (answered) file dialog, real clicks on "update_btn", the texts, controls
// and bar the window shows, what reached the processor and the image it holds at the end;
// the reconnection after a successful update closes the window with 1 and reads back.
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <set>

#include "manager/manager_notices.h"
#include "tests/e2e/firmware_update_fixture.h"

#if defined(__SANITIZE_THREAD__)
// Qt scales large images for a painter on threads of its own pool, under Qt's own
// (uninstrumented) locks; nothing of ours runs there. ThreadSanitizer is told so.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libQt6Core.so.6\ncalled_from_lib:libQt6Gui.so.6\ncalled_from_lib:libglib-2.0.so.0\n"; }
#endif

namespace e2e {
namespace {

constexpr const wchar_t* kControls[] = {L"closebtn", L"cancel_btn", L"file_btn", L"update_btn", L"file_path_edt"};

class UpdateFwWndTest : public FirmwareTest {
protected:
    void SetUp() override {
        FirmwareTest::SetUp();
        // The handshake of a connection: the device link knows the processor runs its
        // normal firmware (an MCU or DSP-flash update then restarts it into its boot loader).
        ASSERT_TRUE(Device().Hand_Connect());
        ASSERT_EQ(Device().mcu_is_normal_mode.load(), 1);
        Settle();
        mSim.ClearRecording();
    }

    // What the window showed once its update had ended (or, without one, once it settled).
    struct Outcome {
        std::wstring tips;                 // "update_tips" as stored
        bool enabled[5] = {};              // kControls
        int progress = -1;
        std::vector<std::wstring> texts;   // every "update_tips" it showed, in order
        bool queueOn = false;              // queued mode then
        std::size_t updateFrames = 0;      // update commands the processor had received
        int result = -1;                   // the modal result
    };

    // Opens the device again and shakes hands, as a connection does.
    bool ConnectAgain() {
        Device().OpenHIDDevice();
        if (!Device().IsOpen() || !Device().Hand_Connect()) return false;
        Settle();
        return true;
    }

    static bool Final(const std::wstring& tips) {
        return tips == L"${load_fw_fail}" || tips == L"${update_ok}" || tips == L"${update_fail}";
    }

    // Opens the window, chooses path in the file dialog (nothing chosen when empty), clicks
    // "update_btn", calls during() at each tick of the transfer, and records the outcome at
    // the first final text (or after a moment when nothing is expected to run) once settled()
    // holds too (what the processor's plugging brings about). A failed update is left with
    // "cancel_btn"; a successful one ends with the reconnection.
    Outcome Run(const std::wstring& path, const std::function<void(DuiLib::WindowImplBase&)>& during = {},
                bool expectRun = true, const std::function<bool()>& settled = {}) {
        Outcome out;
        platform::SetFileDialogAnswer([path](const platform::FileDialogRequest&) { return path; });
        UserScript script;
        QElapsedTimer clicked;
        TipsLog log;
        script.Watch([&] {
            DuiLib::WindowImplBase* w = Window(L"UpdateFwWnd");
            if (w && clicked.isValid()) log.Flush();
            if (w && during && clicked.isValid() && !Final(Raw(*w, L"update_tips"))) during(*w);
        });
        script
            .Then("the window", [] { return Window(L"UpdateFwWnd") != nullptr; },
                  [&] {
                      DuiLib::WindowImplBase& w = *Window(L"UpdateFwWnd");
                      ASSERT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(w.GetHWND())));
                      log.Attach(w);
                      if (!path.empty()) testsupport::Drive(w).Click(L"file_btn");
                      testsupport::Drive(w).Click(L"update_btn");
                      clicked.start();
                  })
            .Then("the update's end",
                  [&] {
                      DuiLib::WindowImplBase* w = Window(L"UpdateFwWnd");
                      if (!w) return true;  // gone before its update ended
                      if (settled && !settled()) return false;
                      return expectRun ? Final(Raw(*w, L"update_tips")) : clicked.elapsed() > 300;
                  },
                  [&] {
                      if (!Window(L"UpdateFwWnd")) return;
                      DuiLib::WindowImplBase& w = *Window(L"UpdateFwWnd");
                      log.Flush();
                      log.Detach();
                      out.texts = log.texts;
                      out.tips = Raw(w, L"update_tips");
                      for (int i = 0; i < 5; ++i) out.enabled[i] = Enabled(w, kControls[i]);
                      out.progress = Value(w, L"progress");
                      out.queueOn = Device().mQueueMode.load() == 1;
                      out.updateFrames = UpdateFrames();
                      if (out.tips != L"${update_ok}") testsupport::Drive(w).Click(L"cancel_btn");
                  });
        out.result = Play(script, [&] { return ShowUpdateFwWnd(Hwnd(), &Device(), L""); });
        return out;
    }

    static bool AllEnabled(const Outcome& o) { return std::all_of(std::begin(o.enabled), std::end(o.enabled), [](bool e) { return e; }); }
};

// Refusals: nothing reaches the processor, the window is usable again, and a device that
// was connected gets its queued mode back. Without a device nothing happens at all.
TEST_F(UpdateFwWndTest, RefusedStartsSendNothing) {
    const std::wstring wrongName = platform::Utf8ToWide(mTmpRoot + "/firmware.bin");
    ASSERT_TRUE(test_images::WriteFile(mTmpRoot + "/firmware.bin",
                                       test_images::MakeImage(2, 62, test_images::MakeData(200, 3))));
    struct Case {
        const char* name;
        bool closeDevice;
        std::wstring path;
        std::wstring tips;
        bool queueOn;
    };
    const Case cases[] = {
        {"no device", true, WriteImage("VL42.10_FLASH_UPG.bin", 2, 200, 4), L"", false},
        {"empty path", false, L"", L"${load_fw_fail}", true},
        {"firmware.bin", false, wrongName, L"${load_fw_fail}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.closeDevice) {
            Device().DisableCmdQueue();
            Device().CloseHIDDevice(false);
        } else {
            if (!Device().IsOpen()) Device().OpenHIDDevice();
            Device().EnableCmdQueue();
        }
        mSim.ClearRecording();
        const Outcome o = Run(c.path, {}, !c.closeDevice);
        EXPECT_EQ(o.tips, c.tips);
        EXPECT_TRUE(AllEnabled(o));
        EXPECT_EQ(o.progress, 0);
        EXPECT_EQ(o.queueOn, c.queueOn);
        EXPECT_EQ(o.updateFrames, 0u);
        EXPECT_EQ(mSim.ReceivedReports().size(), 0u) << "nothing at all reached the processor";
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(mSim.UpdateStatus(), sim::LoaderStatus::Idle);
        EXPECT_EQ(g_pUpdateFwWnd, nullptr);
    }
}

// Whole updates from the processor's normal firmware: the progress climbs to 100 in
// percents, "${update_ok}", the processor holds the image; its restart and return close
// the window with 1 and the connection reads the device back.
TEST_F(UpdateFwWndTest, UpdatesEndInTheImageAndTheReconnectionClosesTheWindow) {
    struct Case {
        const char* name;
        std::string file;
        std::uint8_t kind;
        std::size_t bytes;
        sim::UpdateKind simKind;
        bool notReadyOnABlock;
    };
    const Case cases[] = {
        {"DSP flash", "VL42.10_FLASH_UPG.bin", test_images::kKindFlash, 1200, sim::UpdateKind::Flash, false},
        {"MCU", "VL42.10_MCU_UPG.bin", test_images::kKindMcu, 900, sim::UpdateKind::Mcu, false},
        {"NOT_READY on a block", "vl42.10_mcu_upg.bin", test_images::kKindMcu, 900, sim::UpdateKind::Mcu, true},
    };
    std::uint32_t seed = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!Device().IsOpen()) {
            ASSERT_TRUE(ConnectAgain());
        }
        mSim.ClearRecording();
        const std::wstring path = WriteImage(c.file, c.kind, c.bytes, ++seed);
        bool injected = false;
        std::size_t blocksAtInjection = 0;
        // The enter and start commands and eight blocks: the sender then waits in the
        // processor (the block answered) until the refusal of the next one is armed.
        if (c.notReadyOnABlock) mSim.HoldAfterReports(10);
        const Outcome o = Run(path, [&](DuiLib::WindowImplBase& w) {
            if (c.notReadyOnABlock && !injected && mSim.Holding()) {
                blocksAtInjection = mSim.UpdateBlocks().size();
                mSim.ReplyNotReady(1);
                injected = true;
                mSim.Release();
            }
            EXPECT_FALSE(Enabled(w, L"update_btn")) << "the controls are off while the image goes";
            EXPECT_NE(Raw(w, L"update_tips"), L"101%");
        });
        EXPECT_EQ(o.tips, L"${update_ok}");
        EXPECT_TRUE(AllEnabled(o));
        EXPECT_EQ(o.progress, 100);
        ASSERT_FALSE(o.texts.empty());
        EXPECT_EQ(o.texts.front(), L"${loading_fw}");
        EXPECT_EQ(o.texts.back(), L"${update_ok}");
        // Percentages in between, rising, and the last one 100.
        std::vector<int> shownPercents;
        for (std::size_t i = 1; i + 1 < o.texts.size(); ++i) {
            ASSERT_EQ(o.texts[i].back(), L'%') << Narrow(o.texts[i]);
            shownPercents.push_back(std::stoi(o.texts[i]));
        }
        ASSERT_FALSE(shownPercents.empty());
        EXPECT_TRUE(std::is_sorted(shownPercents.begin(), shownPercents.end()));
        EXPECT_EQ(shownPercents.back(), 100);
        EXPECT_EQ(o.result, 1) << "closed by the reconnection";
        EXPECT_GT(o.updateFrames, 0u);
        EXPECT_EQ(mSim.UpdateStatus(), sim::LoaderStatus::Finished) << mSim.UpdateFailure();
        EXPECT_EQ(mSim.UpdateKindNow(), c.simKind);
        EXPECT_TRUE(HoldsImage(test_images::MakeData(c.bytes, seed)));
        std::set<std::uint32_t> offsets;
        for (const auto& b : mSim.UpdateBlocks()) EXPECT_TRUE(offsets.insert(b.offset).second) << "block sent twice";
        EXPECT_EQ(injected, c.notReadyOnABlock);
        if (c.notReadyOnABlock) {
            EXPECT_GT(blocksAtInjection, 0u) << "armed mid-transfer";
            EXPECT_LT(blocksAtInjection, mSim.UpdateBlocks().size()) << "armed mid-transfer";
        }
        EXPECT_TRUE(WaitForReadBack()) << "read back after the reconnection";
        EXPECT_GT(FramesOf(MCMD_MCU, MCU_SUB_HANDSHAKE), 0u);
        EXPECT_EQ(Device().sys_upg_status.load(), UPG_IDLE);
    }
}

// The processor goes away in the middle: "${update_fail}", the controls back, the image
// incomplete; the removal notice closed the device although the transfer held it, and told
// the user. The failure and the removal come in either order: the outcome waits for both.
TEST_F(UpdateFwWndTest, UnplugMidTransferFailsTheUpdate) {
    const std::wstring path = WriteImage("VL42.10_FLASH_UPG.bin", test_images::kKindFlash, 3000, 5);
    // The enter command (the processor restarts into its boot loader), the start, then 18 of
    // the 60 blocks: counted by the processor, however fast the transfer runs.
    mSim.UnplugAfterReports(20);
    const Outcome o = Run(path, {}, true, [&] { return mSink.boxes.size() == 1 && !Window(L"MsgWnd"); });
    EXPECT_EQ(mRemovals, 2) << "the restart into the boot loader (ignored while the update held the device), the unplug";
    EXPECT_EQ(mSink.boxes, std::vector<std::wstring>{L"${device_plugout}"});
    EXPECT_EQ(o.tips, L"${update_fail}");
    EXPECT_TRUE(AllEnabled(o));
    EXPECT_GT(o.progress, 0);
    EXPECT_LT(o.progress, 100);
    EXPECT_EQ(o.result, 0);
    EXPECT_NE(mSim.UpdateStatus(), sim::LoaderStatus::Finished);
    EXPECT_FALSE(Device().IsOpen());
    EXPECT_EQ(Device().sys_upg_status.load(), UPG_IDLE);
}

// A bar left full by one update starts from 0 with the next. The processor's leaving and
// return do not reach the main window here (that story is the test below): the test closes
// the dead link and opens the device again itself, so the window it drives stays open.
TEST_F(UpdateFwWndTest, ANewUpdateStartsTheBarAtZero) {
    mNoticesReachTheManager = false;
    // In its boot loader the processor takes the image without a restart; it leaves the bus
    // after the last block, before the finish.
    mSim.EditState([](sim::ProcessorState& s) { s.mode = sim::DeviceMode::Boot; });
    Device().mcu_is_normal_mode.store(0);
    const std::wstring good = WriteImage("VL42.10_FLASH_UPG.bin", test_images::kKindFlash, 100, 6);
    const std::wstring bad = platform::Utf8ToWide(mTmpRoot + "/firmware.bin");
    ASSERT_TRUE(test_images::WriteFile(mTmpRoot + "/firmware.bin", {1, 2, 3}));
    std::vector<int> bars;
    UserScript script;
    script
        .Then("the window", [] { return Window(L"UpdateFwWnd") != nullptr; },
              [&] {
                  DuiLib::WindowImplBase& w = *Window(L"UpdateFwWnd");
                  platform::SetFileDialogAnswer([&](const platform::FileDialogRequest&) { return good; });
                  testsupport::Drive(w).Click(L"file_btn");
                  // enter, start and two blocks go; the processor leaves before the finish
                  mSim.UnplugAfterReports(4);
                  testsupport::Drive(w).Click(L"update_btn");
              })
        .Then("a full bar, a failure and the processor gone",
              [&] { return TipsIs(L"UpdateFwWnd", L"${update_fail}") && mRemovals == 1; },
              [&] {
                  DuiLib::WindowImplBase& w = *Window(L"UpdateFwWnd");
                  bars.push_back(Value(w, L"progress"));
                  Device().CloseHIDDevice(false);
                  mSim.Replug();
                  Device().OpenHIDDevice();
                  platform::SetFileDialogAnswer([&](const platform::FileDialogRequest&) { return bad; });
                  testsupport::Drive(w).Click(L"file_btn");
                  testsupport::Drive(w).Click(L"update_btn");
                  bars.push_back(Value(w, L"progress"));
              })
        .Then("the refusal, the processor back",
              [&] { return TipsIs(L"UpdateFwWnd", L"${load_fw_fail}") && mArrivals == 1; },
              [&] { testsupport::Drive(*Window(L"UpdateFwWnd")).Click(L"cancel_btn"); });
    EXPECT_EQ(Play(script, [&] { return ShowUpdateFwWnd(Hwnd(), &Device(), L""); }), 0);
    EXPECT_EQ(bars, (std::vector<int>{100, 0}));
    EXPECT_TRUE(Device().IsOpen()) << "no connection and no removal touched the device";
    EXPECT_TRUE(mSink.boxes.empty());
    EXPECT_TRUE(mSink.updateResults.empty());
}

// The processor in its boot loader leaves in the middle of a transfer and comes back while
// the window is open: the removal closes the link and tells the user, the arrival connects,
// and the connection closes the window with 1. Only once that window's loop has returned do
// the boot loader's notice "${device_status_unnormal}" and a new window open; the new
// window's update flashes the image, and the reconnection after the processor's restart
// closes it with 1 and reads the device back. Every box and window is accounted for: none
// opened inside the loop of a closed one, none left.
TEST_F(UpdateFwWndTest, ABootLoaderPluggedBackInGetsANewWindowWhoseUpdateFlashesIt) {
    mSim.EditState([](sim::ProcessorState& s) { s.mode = sim::DeviceMode::Boot; });
    Device().mcu_is_normal_mode.store(0);
    constexpr std::size_t kBytes = 3000;  // 60 blocks
    const std::wstring path = WriteImage("VL42.10_FLASH_UPG.bin", test_images::kKindFlash, kBytes, 23);
    platform::SetFileDialogAnswer([&](const platform::FileDialogRequest&) { return path; });
    std::vector<int> firstResult;  // the first window's, from the test's own opener
    HWND first = nullptr, second = nullptr;
    int failedAt = -1;
    bool firstGoneAtNotice = false, firstReturnedAtNotice = false;
    bool noticeGoneAtSecond = false, secondIsNamed = false;
    UserScript script;
    script
        .Then("the window", [] { return Window(L"UpdateFwWnd") != nullptr; },
              [&] {
                  DuiLib::WindowImplBase& w = *Window(L"UpdateFwWnd");
                  first = w.GetHWND();
                  testsupport::Drive(w).Click(L"file_btn");
                  mSim.UnplugAfterReports(20);  // the enter and start commands, then blocks
                  testsupport::Drive(w).Click(L"update_btn");
              })
        .Then("the failure, and the removal's notice answered",
              [&] {
                  return TipsIs(L"UpdateFwWnd", L"${update_fail}") && mSink.boxes.size() == 1 && !Window(L"MsgWnd");
              },
              [&] {
                  failedAt = Value(*Window(L"UpdateFwWnd"), L"progress");
                  mSim.Replug();
              })
        .Then("the boot loader's notice",
              [] { return Window(L"MsgWnd") && Raw(*Window(L"MsgWnd"), L"MessageText") == L"${device_status_unnormal}"; },
              [&] {
                  firstGoneAtNotice = !IsWindow(first) && !g_pUpdateFwWnd;
                  firstReturnedAtNotice = firstResult.size() == 1;
                  testsupport::Drive(*Window(L"MsgWnd")).Click(L"confirm_btn");
              })
        .Then("the new window", [] { return Window(L"UpdateFwWnd") != nullptr; },
              [&] {
                  DuiLib::WindowImplBase& w = *Window(L"UpdateFwWnd");
                  second = w.GetHWND();
                  noticeGoneAtSecond = !Window(L"MsgWnd");
                  secondIsNamed = g_pUpdateFwWnd && g_pUpdateFwWnd->GetHWND() == second;
                  // The restart after the image lasts until the test plugs the processor in.
                  mSim.SetRestartMs(kLongWaitMs);
                  testsupport::Drive(w).Click(L"file_btn");
                  testsupport::Drive(w).Click(L"update_btn");
              })
        .Then("the image in, and the restart's notice answered",
              [&] {
                  return TipsIs(L"UpdateFwWnd", L"${update_ok}") && mSink.boxes.size() == 3 && !Window(L"MsgWnd");
              },
              [&] { mSim.Replug(); });
    const bool readBack = Play(script, [&] {
        firstResult.push_back(ShowUpdateFwWnd(Hwnd(), &Device(), L""));
        // The rest happens over the main window, until the reconnection has read the device back.
        return testsupport::WaitUntil(
            [&] {
                return script.Done() && !mSink.updateResults.empty() && !Window(L"UpdateFwWnd") &&
                       !Window(L"MsgWnd") && !Window(L"LoadingWnd") && Device().mQueueMode.load() == 1;
            },
            kLongWaitMs);
    });
    EXPECT_TRUE(readBack);
    EXPECT_EQ(firstResult, std::vector<int>{1}) << "the connection closed the first window";
    EXPECT_GT(failedAt, 0);
    EXPECT_LT(failedAt, 100);
    EXPECT_TRUE(firstGoneAtNotice);
    EXPECT_TRUE(firstReturnedAtNotice) << "the notice opened inside the closed window's loop";
    EXPECT_TRUE(noticeGoneAtSecond);
    EXPECT_NE(second, first);
    EXPECT_TRUE(secondIsNamed) << "g_pUpdateFwWnd names the window that is open";
    EXPECT_EQ(mSink.updateResults, std::vector<int>{1}) << "the reconnection closed the new window";
    const std::vector<std::wstring> boxes = {L"${device_plugout}", L"${device_status_unnormal}", L"${device_plugout}"};
    EXPECT_EQ(mSink.boxes, boxes);
    EXPECT_EQ(script.PlugOutBoxes(), 2);
    EXPECT_EQ(mRemovals, 2);
    EXPECT_EQ(mArrivals, 2);
    EXPECT_EQ(mSim.UpdateStatus(), sim::LoaderStatus::Finished) << mSim.UpdateFailure();
    EXPECT_TRUE(HoldsImage(test_images::MakeData(kBytes, 23)));
    EXPECT_EQ(Device().mcu_is_normal_mode.load(), 1);
    EXPECT_EQ(Live().model, 62) << "read back";
    EXPECT_EQ(g_pUpdateFwWnd, nullptr);
}

// What the main window is asked to open while the loop of an update window that has just
// closed still runs (the connection's loading window, the boot loader's notice) opens only
// once that window's opener has returned; a loading window called off before then is never
// shown, and nothing is left waiting.
TEST_F(UpdateFwWndTest, WindowsAskedForInAClosedWindowsLoopOpenOnceItsOpenerHasReturned) {
    struct Case {
        const char* name;
        std::vector<UINT> posts;  // to the main window, while the update window closes
        const wchar_t* opens;     // the class of the window that opens then, or null
        bool loadingWaits;        // a loading window waits meanwhile
    };
    const Case cases[] = {
        {"the loading window", {WM_SHOW_LOADING}, L"LoadingWnd", true},
        {"the loading window called off", {WM_SHOW_LOADING, WM_CLOSE_LOADING}, nullptr, false},
        {"the boot loader's notice", {WM_DEVICE_STATUS_ABNORMAL}, L"MsgWnd", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mSink.boxes.clear();
        mSink.updateResults.clear();
        const std::wstring opens = c.opens ? c.opens : L"";
        std::vector<int> results;
        bool openedInside = true, waited = false, openerReturnedFirst = false, marked = false;
        UserScript script;
        script.Then("the window", [] { return Window(L"UpdateFwWnd") != nullptr; },
                    [&] {
                        testsupport::Drive(*Window(L"UpdateFwWnd")).Click(L"cancel_btn");
                        for (UINT m : c.posts) ::PostMessage(Hwnd(), m, 0, 0);
                        testsupport::Pump(30);  // inside the window's loop, which has been told to end
                        openedInside = Window(L"UpdateFwWnd") || Window(L"LoadingWnd") || Window(L"MsgWnd");
                        waited = mWnd->IsLoadingPutOff();
                    });
        if (c.opens) {
            script.Then("what opens", [&] { return Window(opens.c_str()) != nullptr; },
                        [&] {
                            openerReturnedFirst = results.size() == 1;
                            if (opens == L"LoadingWnd")
                                ::PostMessage(Hwnd(), WM_CLOSE_LOADING, 0, 0);
                            else
                                testsupport::Drive(*Window(L"MsgWnd")).Click(L"confirm_btn");
                        });
        }
        if (opens == L"MsgWnd") {
            script.Then("the new update window", [] { return Window(L"UpdateFwWnd") && !Window(L"MsgWnd"); },
                        [] { testsupport::Drive(*Window(L"UpdateFwWnd")).Click(L"cancel_btn"); });
        }
        const bool settled = Play(script, [&] {
            results.push_back(ShowUpdateFwWnd(Hwnd(), &Device(), L""));
            // Work put off until the loop returned was queued then; this comes after it.
            QMetaObject::invokeMethod(qApp, [&] { marked = true; }, Qt::QueuedConnection);
            return testsupport::WaitUntil(
                [&] {
                    return marked && script.Done() && !Window(L"UpdateFwWnd") && !Window(L"LoadingWnd") &&
                           !Window(L"MsgWnd") && !mWnd->IsBusy();
                },
                kLongWaitMs);
        });
        EXPECT_TRUE(settled);
        EXPECT_EQ(results, std::vector<int>{0});
        EXPECT_FALSE(openedInside);
        EXPECT_EQ(waited, c.loadingWaits);
        EXPECT_EQ(openerReturnedFirst, c.opens != nullptr);
        EXPECT_FALSE(mWnd->IsLoadingPutOff());
        EXPECT_EQ(mWnd->GetLoadingWnd(), nullptr);
        const bool notice = opens == L"MsgWnd";
        EXPECT_EQ(mSink.boxes, notice ? std::vector<std::wstring>{L"${device_status_unnormal}"} : std::vector<std::wstring>{});
        EXPECT_EQ(mSink.updateResults, notice ? std::vector<int>{0} : std::vector<int>{});
    }
}

// The chooser: the two image names in the current directory, its file shown, focused and
// taken; the edit is read-only, so what is typed there is never flashed; focusing the empty
// edit opens the chooser, focusing it with a path does not.
TEST_F(UpdateFwWndTest, TheChooserSetsThePathAndTheEditOnlyShowsIt) {
    mSim.EditState([](sim::ProcessorState& s) { s.mode = sim::DeviceMode::Boot; });
    Device().mcu_is_normal_mode.store(0);
    const std::wstring chosen = WriteImage("VL42.10_FLASH_UPG.bin", test_images::kKindFlash, 150, 9);
    std::vector<platform::FileDialogRequest> requests;
    int cancelAfter = 1;  // the first dialog is cancelled
    platform::SetFileDialogAnswer([&](const platform::FileDialogRequest& r) {
        requests.push_back(r);
        return requests.size() <= static_cast<std::size_t>(cancelAfter) ? std::wstring() : chosen;
    });
    std::wstring typedTo;
    UserScript script;
    script
        .Then("the window", [] { return Window(L"UpdateFwWnd") != nullptr; },
              [&] {
                  DuiLib::WindowImplBase& w = *Window(L"UpdateFwWnd");
                  ASSERT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(w.GetHWND())));
                  testsupport::Drive(w).Click(L"file_path_edt");  // empty: the chooser, cancelled
                  EXPECT_EQ(requests.size(), 1u);
                  EXPECT_EQ(Raw(w, L"file_path_edt"), L"");
                  testsupport::Drive(w).Click(L"file_btn");  // chosen
                  EXPECT_EQ(requests.size(), 2u);
                  EXPECT_EQ(Raw(w, L"file_path_edt"), chosen);
                  EXPECT_EQ(w.GetPaintManager().GetFocus(), w.GetPaintManager().FindControl(L"file_path_edt"));
                  // Typing into the shown path changes nothing.
                  auto* edit = w.GetPaintManager().FindControlAs<DuiLib::CEditUI>(L"file_path_edt");
                  ASSERT_NE(edit->GetNativeWindow(), nullptr);
                  QWidget* native = edit->GetNativeWindow()->GetLineEdit();
                  QTest::keyClick(native, Qt::Key_End);
                  QTest::keyClicks(native, "x/other.bin");
                  testsupport::Pump(20);
                  typedTo = Raw(w, L"file_path_edt");
                  // The DSP-flash image restarts the processor; it is not let back in here.
                  mSim.SetRestartMs(600000);
                  testsupport::Drive(w).Click(L"update_btn");  // takes the focus away
                  testsupport::Drive(w).Click(L"file_path_edt");  // holds a path: no chooser
                  EXPECT_EQ(requests.size(), 2u);
              })
        .Then("the update's end", [] { return TipsIs(L"UpdateFwWnd", L"${update_ok}"); },
              [&] { testsupport::Drive(*Window(L"UpdateFwWnd")).Click(L"cancel_btn"); });
    Play(script, [&] { return ShowUpdateFwWnd(Hwnd(), &Device(), L""); });
    EXPECT_EQ(typedTo, chosen);
    ASSERT_GE(requests.size(), 2u);
    const platform::FileDialogRequest& r = requests[1];
    EXPECT_EQ(r.kind, platform::FileDialogRequest::Kind::Open);
    ASSERT_EQ(r.filters.size(), 1u);
    EXPECT_EQ(r.filters[0].description, L"VL42.10_MCU_UPG.bin,VL42.10_FLASH_UPG.bin");
    EXPECT_EQ(r.filters[0].patterns, L"VL42.10_MCU_UPG.bin;VL42.10_FLASH_UPG.bin");
    std::error_code ec;
    EXPECT_EQ(r.initialDirectory, platform::Utf8ToWide(std::filesystem::current_path(ec).string()));
    EXPECT_NE(r.owner, nullptr);
    EXPECT_EQ(mSim.UpdatedImage(), test_images::MakeData(150, 9)) << "the chosen file, not the typed one";
}

// A path handed to the opener is shown whole, however long, and flashed; once it is in,
// the file is renamed with "_bak" after its name.
TEST_F(UpdateFwWndTest, AnOpenersPathIsTakenWholeAndRenamedOnceIn) {
    mSim.EditState([](sim::ProcessorState& s) { s.mode = sim::DeviceMode::Boot; });
    Device().mcu_is_normal_mode.store(0);
    std::string dir = mTmpRoot;
    while (dir.size() < 300) dir += "/deeper_folder_name";
    std::filesystem::create_directories(dir);
    const std::string file = dir + "/VL42.10_FLASH_UPG.bin";
    ASSERT_TRUE(test_images::WriteFile(file, test_images::MakeImage(2, 62, test_images::MakeData(120, 13))));
    const std::wstring path = platform::Utf8ToWide(file);
    ASSERT_GT(path.size(), 300u);
    std::wstring shown;
    UserScript script;
    script
        .Then("the window", [] { return Window(L"UpdateFwWnd") != nullptr; },
              [&] {
                  DuiLib::WindowImplBase& w = *Window(L"UpdateFwWnd");
                  shown = Raw(w, L"file_path_edt");
                  mSim.SetRestartMs(600000);
                  testsupport::Drive(w).Click(L"update_btn");
              })
        .Then("the update's end", [] { return TipsIs(L"UpdateFwWnd", L"${update_ok}"); },
              [&] { testsupport::Drive(*Window(L"UpdateFwWnd")).Click(L"cancel_btn"); });
    Play(script, [&] { return ShowUpdateFwWnd(Hwnd(), &Device(), path); });
    EXPECT_EQ(shown, path);
    EXPECT_EQ(mSim.UpdatedImage(), test_images::MakeData(120, 13));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(std::filesystem::exists(file + "_bak"));
}

// Alt+F4 in the middle of a transfer is refused (the program would leave the processor
// half-flashed), and so are a connection and the processor's arrival; the update goes on.
TEST_F(UpdateFwWndTest, SystemCloseAndArrivalMidTransferChangeNothing) {
    const std::wstring path = WriteImage("VL42.10_FLASH_UPG.bin", test_images::kKindFlash, 4000, 15);
    bool tried = false;
    bool quit = true, stillOpen = false, deviceOpen = false;
    std::size_t handshakesBefore = 0, handshakesAfter = 0, blocksAtTry = 0;
    // The enter and start commands and eight of the 80 blocks: the sender then waits in the
    // processor until the tries are over, so they surely meet the transfer under way.
    mSim.HoldAfterReports(10);
    const Outcome o = Run(path, [&](DuiLib::WindowImplBase& w) {
        if (tried || !mSim.Holding()) return;
        tried = true;
        blocksAtTry = mSim.UpdateBlocks().size();
        handshakesBefore = FramesOf(MCMD_MCU, MCU_SUB_HANDSHAKE);
        SystemClose(w);
        Manager().DevicePlugin();
        Manager().Connect(false);
        Manager().Disconnect();
        testsupport::Pump(20);
        quit = DuiLib::detail::QuitPending();
        stillOpen = Window(L"UpdateFwWnd") != nullptr;
        deviceOpen = Device().IsOpen();
        handshakesAfter = FramesOf(MCMD_MCU, MCU_SUB_HANDSHAKE);
        mSim.Release();
    });
    EXPECT_TRUE(tried);
    EXPECT_GT(blocksAtTry, 0u) << "tried mid-transfer";
    EXPECT_LT(blocksAtTry, mSim.UpdateBlocks().size()) << "tried mid-transfer";
    EXPECT_FALSE(quit) << "Alt+F4 mid-transfer must not end the program";
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(deviceOpen);
    EXPECT_EQ(handshakesAfter, handshakesBefore) << "no connection was started";
    EXPECT_EQ(o.tips, L"${update_ok}");
    EXPECT_TRUE(HoldsImage(test_images::MakeData(4000, 15)));
    EXPECT_EQ(o.result, 1);
    EXPECT_TRUE(WaitForReadBack());
}

// Idle, Alt+F4 ends the program's loop; the worker of the update before is joined by the
// tear-down hook before the device link goes. Idle is the worker's end: its thread still
// runs for a moment after the window has shown its last report, and a close then is refused.
TEST_F(UpdateFwWndTest, SystemCloseWhenIdleEndsTheLoop) {
    mSim.EditState([](sim::ProcessorState& s) { s.mode = sim::DeviceMode::Boot; });
    Device().mcu_is_normal_mode.store(0);
    mSim.SetRestartMs(600000);
    const std::wstring path = WriteImage("VL42.10_FLASH_UPG.bin", test_images::kKindFlash, 100, 17);
    platform::SetFileDialogAnswer([&](const platform::FileDialogRequest&) { return path; });
    UserScript script;
    script
        .Then("the window", [] { return Window(L"UpdateFwWnd") != nullptr; },
              [&] {
                  DuiLib::WindowImplBase& w = *Window(L"UpdateFwWnd");
                  testsupport::Drive(w).Click(L"file_btn");
                  testsupport::Drive(w).Click(L"update_btn");
              })
        .Then("the update's end", [] { return TipsIs(L"UpdateFwWnd", L"${update_ok}"); },
              [&] {
                  // Shown done is done: the worker has ended with its last report.
                  EXPECT_FALSE(FirmwareUpdateWorker().Busy());
                  SystemClose(*Window(L"UpdateFwWnd"));
              });
    EXPECT_EQ(Play(script, [&] { return ShowUpdateFwWnd(Hwnd(), &Device(), L""); }), 0);
    EXPECT_TRUE(DuiLib::detail::QuitPending());
    DuiLib::detail::ClearQuit();
    EXPECT_EQ(g_pUpdateFwWnd, nullptr);
    JoinUpdateWorkers();
    EXPECT_FALSE(FirmwareUpdateWorker().Busy());
}

// The window goes while its worker waits in the device link (the program ends): the worker
// stops after the step in hand, never touches the gone window, and the tear-down hook
// joins it before the device link goes.
TEST_F(UpdateFwWndTest, AWindowGoneMidTransferLeavesItsWorkerToTheTearDown) {
    const std::wstring path = WriteImage("VL42.10_FLASH_UPG.bin", test_images::kKindFlash, 4000, 19);
    bool destroyed = false;
    std::size_t blocksAtDestroy = 0;
    // The enter and start commands and eight blocks: the worker then waits in the device
    // link until the window has gone.
    mSim.HoldAfterReports(10);
    const Outcome o = Run(path, [&](DuiLib::WindowImplBase& w) {
        if (destroyed || !mSim.Holding()) return;
        destroyed = true;
        blocksAtDestroy = mSim.UpdateBlocks().size();
        w.DestroyWindow();
        mSim.Release();
    });
    EXPECT_TRUE(destroyed);
    EXPECT_GT(blocksAtDestroy, 0u) << "gone mid-transfer";
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(g_pUpdateFwWnd, nullptr);
    JoinUpdateWorkers();
    EXPECT_FALSE(FirmwareUpdateWorker().Busy());
    EXPECT_NE(mSim.UpdateStatus(), sim::LoaderStatus::Finished) << "stopped before the end";
}

// The worker's progress messages: the number with a percent sign, and the bar.
TEST_F(UpdateFwWndTest, ProgressShowsThePercentAndTheBar) {
    std::vector<std::pair<std::wstring, int>> shown;
    UserScript script;
    script.Then("the window", [] { return Window(L"UpdateFwWnd") != nullptr; },
                [&] {
                    DuiLib::WindowImplBase& w = *Window(L"UpdateFwWnd");
                    for (WPARAM p : {0, 57, 100}) {
                        ::PostMessage(w.GetHWND(), WM_UPGRADE_PROGRESS, p, 0);
                        testsupport::Pump(10);
                        shown.emplace_back(Raw(w, L"update_tips"), Value(w, L"progress"));
                    }
                    testsupport::Drive(w).Click(L"cancel_btn");
                });
    EXPECT_EQ(Play(script, [&] { return ShowUpdateFwWnd(Hwnd(), &Device(), L""); }), 0);
    const std::vector<std::pair<std::wstring, int>> expected = {{L"0%", 0}, {L"57%", 57}, {L"100%", 100}};
    EXPECT_EQ(shown, expected);
}

// A picture of the window, for the eye.
TEST_F(UpdateFwWndTest, Picture) {
    const std::wstring path = WriteImage("VL42.10_FLASH_UPG.bin", test_images::kKindFlash, 100, 21);
    UserScript script;
    script.Then("the window", [] { return Window(L"UpdateFwWnd") != nullptr; },
                [&] {
                    DuiLib::WindowImplBase& w = *Window(L"UpdateFwWnd");
                    w.GetPaintManager().FindControl(L"file_path_edt")->SetText(path.c_str());
                    w.GetPaintManager().FindControlAs<DuiLib::CProgressUI>(L"progress")->SetValue(42);
                    w.GetPaintManager().FindControl(L"update_tips")->SetText(L"42%");
                    testsupport::Pump(30);
                    QWidget* widget = tktest::WidgetOf(w.GetHWND());
                    widget->grab().save(QString::fromUtf8(FW_SHOT_DIR "/update_fw.png"));
                    testsupport::Drive(w).Click(L"cancel_btn");
                });
    EXPECT_EQ(Play(script, [&] { return ShowUpdateFwWnd(Hwnd(), &Device(), L""); }), 0);
}

}  // namespace
}  // namespace e2e
