// The forced update over the main window against the virtual processor, from the question
// to the read-back: the built-in images (two small test images embedded in this program)
// in a private directory, the MCU image, the DSP-flash image and the optional factory
// reset across the processor's restarts, each reconnection continuing the update.
#include <sys/stat.h>

#include <QWidget>

#include <algorithm>

#include "manager/manager_notices.h"
#include "platform/resources.h"
#include "tests/e2e/firmware_update_fixture.h"

namespace e2e {
namespace {

std::string ReadFile(const std::string& path) {
    std::string out;
    EXPECT_TRUE(platform::ReadWholeFile(path, out)) << path;
    return out;
}

class ForceUpdateTest : public FirmwareTest {
protected:
    static constexpr std::int8_t kNotFactoryVolume = 21;

    void SetUp() override {
        FirmwareTest::SetUp();
        // A processor with MCU firmware 1.3 and a setting of its own, connected: the
        // handshake tells the manager the version.
        mSim.EditState([](sim::ProcessorState& s) {
            s.mcuMainVersion = 1;
            s.mcuSlaveVersion = 3;
            s.mainVolume = kNotFactoryVolume;
        });
        ASSERT_TRUE(Device().Hand_Connect());
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Live().slaveVersion == 3; }, kLongWaitMs));
        mSim.ClearRecording();
    }

    // What one forced update showed and left.
    struct Run {
        std::wstring question;                 // the question's text as shown
        std::vector<std::wstring> keys;        // every "update_tips" key shown, in order
        std::vector<std::wstring> progress;    // the progress texts shown
        int mcuBar = 0, flashBar = 0;          // the bars' highest values
        std::string dir;                       // the images' directory while the window ran
        unsigned dirMode = 0;
        std::string mcuFile, flashFile;        // their contents
        std::wstring mcuShown, flashShown;     // "mcu_file" and "flash_file"
        bool finishedAtClose = false;
    };

    struct Plan {
        bool factoryBox = false;
        // Called at every tick with the window while the sequence runs; true ends it with a
        // click on "cancel_btn" at the next chance (the buttons enabled).
        std::function<bool(CForceUpdateWnd&, Run&)> during;
        // Called with the window before each continuation of the sequence (a step that ended
        // in a restart goes on to the next one).
        std::function<void(CForceUpdateWnd&)> beforeContinue;
        std::wstring endKey = L"${update_finish}";  // the key that ends the sequence
    };

    Run Play(const Plan& plan) {
        Run run;
        bool leave = false;
        TipsLog log;
        UserScript script;
        script.Watch([&] {
            auto* w = g_pForceUpdateWnd;
            if (!w) return;
            log.Flush();  // also the texts that no worker message follows (before a continuation)
            run.mcuBar = std::max(run.mcuBar, Value(*w, L"mcu_progress"));
            run.flashBar = std::max(run.flashBar, Value(*w, L"flash_progress"));
            if (plan.during && !leave) leave = plan.during(*w, run);
        });
        script
            .Then("the question", [] { return Window(L"MsgWnd") != nullptr; },
                  [&] {
                      DuiLib::WindowImplBase& box = *Window(L"MsgWnd");
                      run.question = Raw(box, L"MessageText");
                      testsupport::Drive(box).Click(L"confirm_btn");
                  })
            .Then("the window", [] { return g_pForceUpdateWnd != nullptr; },
                  [&] {
                      CForceUpdateWnd& w = *g_pForceUpdateWnd;
                      ASSERT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(w.GetHWND())));
                      run.dir = Manager().ForceUpdateDirectory();
                      struct stat st {};
                      if (::stat(run.dir.c_str(), &st) == 0) run.dirMode = st.st_mode & 07777;
                      run.mcuFile = ReadFile(run.dir + "/MCU_UPG.bin");
                      run.flashFile = ReadFile(run.dir + "/FLASH_UPG.bin");
                      run.mcuShown = Raw(w, L"mcu_file");
                      run.flashShown = Raw(w, L"flash_file");
                      log.Attach(w);
                      mSink.beforeContinue = [&] {
                          log.Flush();
                          if (plan.beforeContinue && g_pForceUpdateWnd) plan.beforeContinue(*g_pForceUpdateWnd);
                      };
                      if (plan.factoryBox) testsupport::Drive(w).Click(L"check_box_facotry");
                      testsupport::Drive(w).Click(L"update_btn");
                  })
            .Then("the end of the sequence",
                  [&] {
                      auto* w = g_pForceUpdateWnd;
                      if (!w || !Enabled(*w, L"cancel_btn")) return false;
                      return leave || Raw(*w, L"update_tips") == plan.endKey;
                  },
                  [&] {
                      log.Flush();
                      log.Detach();
                      mSink.beforeContinue = nullptr;
                      run.finishedAtClose = g_pForceUpdateWnd->IsFinished();
                      testsupport::Drive(*g_pForceUpdateWnd).Click(leave ? L"cancel_btn" : L"closebtn");
                  });
        FirmwareTest::Play(script, [&] {
            Manager().ForceUpdate();
            return 0;
        });
        EXPECT_EQ(script.PlugOutBoxes(), 0) << "no unplug notice during a forced update";
        run.keys = log.Keys();
        run.progress = log.Others();
        return run;
    }

    std::wstring Question() const {
        return DuiLib::CResourceManager::GetInstance()->Format(L"${update_tips}", 1, 3, 1, 6);
    }
    void ExpectImagesWritten(const Run& run) {
        EXPECT_FALSE(run.dir.empty());
        EXPECT_EQ(run.dir.rfind(mTmpRoot + "/", 0), 0u) << "under the temporary directory";
        EXPECT_EQ(run.dirMode, 0700u);
        EXPECT_EQ(run.mcuFile, ReadFile(VL42_E2E_MCU_IMAGE));
        EXPECT_EQ(run.flashFile, ReadFile(VL42_E2E_FLASH_IMAGE));
        EXPECT_EQ(run.mcuShown, platform::Utf8ToWide(run.dir + "/MCU_UPG.bin"));
        EXPECT_EQ(run.flashShown, platform::Utf8ToWide(run.dir + "/FLASH_UPG.bin"));
        EXPECT_FALSE(std::filesystem::exists(run.dir)) << "the directory goes with the window";
        EXPECT_EQ(OtherEntries(), std::vector<std::string>{});
    }
    // Output reports from the click on "update_btn" into the middle of the MCU image: the
    // request into the boot loader, the start and about ten of its 32-byte blocks. The
    // processor is unplugged there (armed before the click), not when the bar shows a value,
    // which a loaded machine may show only after the image is in.
    static constexpr int kReportsIntoTheMcuImage = 12;
    static std::size_t McuBlocks() { return (ImageData("IDR_MCU_BIN").size() + 31) / 32; }
    std::size_t McuBlocksReceived() const {
        std::size_t n = 0;
        for (const auto& b : mSim.UpdateBlocks()) n += b.kind == sim::UpdateKind::Mcu ? 1 : 0;
        return n;
    }

    // The data of an embedded image (its file minus kind, model, header, trailer, checksum).
    static std::vector<std::uint8_t> ImageData(const char* resource) {
        const auto bytes = platform::FindResource("BIN", resource);
        if (bytes.size() < 14) return {};
        return std::vector<std::uint8_t>(bytes.begin() + 6, bytes.end() - 8);
    }
};

const std::vector<std::wstring> kImageKeys = {
    L"${update_check_mcu}",   L"${update_start_mcu}",   L"${update_reboot_mcu}",
    L"${update_check_flash}", L"${update_start_flash}", L"${update_reboot_flash}",
};

std::vector<std::wstring> Plus(std::vector<std::wstring> keys, std::initializer_list<const wchar_t*> more) {
    for (const wchar_t* k : more) keys.push_back(k);
    return keys;
}

// The whole sequence, with and without the factory reset and with a reset the processor
// refuses: the texts in order, both bars full, no unplug notice, the window's result, the
// read-back, the processor at 1.6 (in its factory state only after the reset), the
// directory gone.
TEST_F(ForceUpdateTest, TheWholeSequence) {
    struct Case {
        const char* name;
        bool box;
        bool refuseReset;
        std::vector<std::wstring> keys;
        bool factory;
    };
    const Case cases[] = {
        {"with the factory reset", true, false,
         Plus(kImageKeys, {L"${update_factory}", L"${update_factory_reboot}", L"${update_finish}"}), true},
        {"without it", false, false, Plus(kImageKeys, {L"${update_finish}"}), false},
        {"the reset refused", true, true, Plus(kImageKeys, {L"${update_factory}", L"${factory_default_fail}"}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != &cases[0]) {
            // Back to the old firmware and a setting of its own, connected again.
            mSim.EditState([](sim::ProcessorState& s) {
                s.mcuSlaveVersion = 3;
                s.mainVolume = kNotFactoryVolume;
            });
            ASSERT_TRUE(Device().Hand_Connect());
            ASSERT_TRUE(testsupport::WaitUntil([&] { return Live().slaveVersion == 3; }, kLongWaitMs));
        }
        mSim.ClearRecording();
        mSink.lastForceResult = -1;
        Plan plan;
        plan.factoryBox = c.box;
        bool injected = false;
        int flashBarAtInjection = -1;
        std::size_t resetsAtInjection = 99;
        if (c.refuseReset) {
            plan.endKey = L"${factory_default_fail}";
            // When the processor is back from its restart after the DSP-flash image, before
            // the sequence goes on: the next acknowledgement is the factory reset's. The
            // sequence waits for this, however late the window sees the image's end.
            plan.beforeContinue = [&](CForceUpdateWnd& w) {
                if (!injected && Raw(w, L"update_tips") == L"${update_reboot_flash}") {
                    flashBarAtInjection = Value(w, L"flash_progress");
                    resetsAtInjection = FramesOf(MCMD_MCU, MCU_SUB_FACTORY_DEFAULT);
                    mSim.ReplyNotReady(1);
                    injected = true;
                }
            };
        }
        const Run run = Play(plan);
        EXPECT_EQ(injected, c.refuseReset);
        if (c.refuseReset) {
            EXPECT_EQ(flashBarAtInjection, 100) << "armed after the DSP-flash image";
            EXPECT_EQ(resetsAtInjection, 0u) << "armed before the factory reset";
        }
        EXPECT_EQ(run.question, Question());
        EXPECT_EQ(run.keys, c.keys);
        EXPECT_FALSE(run.progress.empty());
        EXPECT_EQ(run.mcuBar, 100);
        EXPECT_EQ(run.flashBar, 100);
        EXPECT_TRUE(run.finishedAtClose);
        EXPECT_EQ(mSink.lastForceResult, 1);
        ExpectImagesWritten(run);
        EXPECT_EQ(FramesOf(MCMD_MCU, MCU_SUB_FACTORY_DEFAULT), c.box ? 1u : 0u);
        EXPECT_TRUE(WaitForReadBack()) << "the finished update is read back";
        EXPECT_EQ(Live().mainVersion, 1);
        EXPECT_EQ(Live().slaveVersion, 6);
        const sim::ProcessorState s = mSim.State();
        EXPECT_EQ(s.mcuMainVersion, 1);
        EXPECT_EQ(s.mcuSlaveVersion, 6);
        EXPECT_EQ(s.mainVolume == sim::FactoryState().mainVolume, c.factory);
        EXPECT_EQ(mSim.UpdatedImage(), ImageData("IDR_FLASH_BIN")) << "the last image the processor took";
        EXPECT_FALSE(Manager().IsForceUpdating());
        EXPECT_EQ(g_pForceUpdateWnd, nullptr);
    }
}

// The processor back from its factory reset before the window has handled the reset
// worker's report (a loaded machine may hand the return over first): the sequence still
// ends with "${update_finish}", not with the restart's text. The report is held at the
// window until the manager has connected the returned processor; a marker posted after the
// report's handling tells when what that handling posted has been handled too.
TEST_F(ForceUpdateTest, TheProcessorBackBeforeTheResetsReportStillEndsTheSequence) {
    static constexpr UINT kMarker = WM_USER + 259;
    class HoldReport : public DuiLib::IMessageFilterUI {
    public:
        explicit HoldReport(const std::function<bool()>& back) : mBack(back) {}
        LRESULT MessageHandler(UINT uMsg, WPARAM, LPARAM, bool& bHandled) override {
            bHandled = false;
            if (uMsg == kMarker) markerSeen = true;
            if (uMsg != WM_DEVICE_REBOOT || held) return 0;
            held = true;
            returned = testsupport::WaitUntil(mBack, kLongWaitMs);
            released = true;
            return 0;
        }
        bool held = false, returned = false, released = false, markerSeen = false;

    private:
        std::function<bool()> mBack;
    };
    // Back: the processor's restart is over, its notices have been handed on and the manager
    // has the device open again.
    HoldReport hold([&] {
        std::lock_guard<std::mutex> lock(mNoticeQueue->lock);
        return mSim.IsPluggedIn() && mNoticeQueue->notices.empty() && Device().IsOpen();
    });
    std::wstring tipsAfter;
    bool finished = false;
    UserScript script;
    script
        .Then("the question", [] { return Window(L"MsgWnd") != nullptr; },
              [] { testsupport::Drive(*Window(L"MsgWnd")).Click(L"confirm_btn"); })
        .Then("the window", [] { return g_pForceUpdateWnd != nullptr; },
              [&] {
                  CForceUpdateWnd& w = *g_pForceUpdateWnd;
                  ASSERT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(w.GetHWND())));
                  w.GetPaintManager().AddMessageFilter(&hold);
                  testsupport::Drive(w).Click(L"check_box_facotry");
                  testsupport::Drive(w).Click(L"update_btn");
              })
        .Then("the report handled", [&] { return hold.released; },
              [] { ::PostMessage(g_pForceUpdateWnd->GetHWND(), kMarker, 0, 0); })
        .Then("what it posted handled", [&] { return hold.markerSeen; },
              [&] {
                  CForceUpdateWnd& w = *g_pForceUpdateWnd;
                  w.GetPaintManager().RemoveMessageFilter(&hold);
                  tipsAfter = Raw(w, L"update_tips");
                  finished = w.IsFinished();
                  testsupport::Drive(w).Click(L"closebtn");
              });
    FirmwareTest::Play(script, [&] {
        Manager().ForceUpdate();
        return 0;
    });
    EXPECT_TRUE(hold.held);
    EXPECT_TRUE(hold.returned) << "the processor came back while the report was held";
    EXPECT_EQ(tipsAfter, L"${update_finish}");
    EXPECT_TRUE(finished);
    EXPECT_EQ(mSink.lastForceResult, 1);
    EXPECT_EQ(FramesOf(MCMD_MCU, MCU_SUB_FACTORY_DEFAULT), 1u);
    EXPECT_TRUE(WaitForReadBack()) << "the finished update is read back";
    EXPECT_EQ(mSim.State().mainVolume, sim::FactoryState().mainVolume);
}

// Unplugged in the middle of the MCU image: "${update_fail}" and the buttons back; the
// processor's return continues nothing (no DSP-flash image goes); "update_btn" sends the
// MCU image again and the sequence then runs to its end.
TEST_F(ForceUpdateTest, AFailedStepIsTriedAgainAndNotSkipped) {
    enum { Sending, Unplugged, Replugged, Retried } phase = Sending;
    std::size_t flashFramesAfterReplug = 99, blocksAtFail = 0;
    std::wstring tipsAfterReplug;
    int stepAfterReplug = -1;
    bool buttonsAfterFail = false;
    Plan plan;
    plan.during = [&](CForceUpdateWnd& w, Run&) {
        switch (phase) {
        case Sending:
            mSim.UnplugAfterReports(kReportsIntoTheMcuImage);
            phase = Unplugged;
            break;
        case Unplugged:
            if (Raw(w, L"update_tips") == L"${update_fail}") {
                blocksAtFail = McuBlocksReceived();
                buttonsAfterFail = Enabled(w, L"update_btn") && Enabled(w, L"cancel_btn") && Enabled(w, L"closebtn");
                mSim.ClearRecording();
                const int arrivals = mArrivals;
                mSim.Replug();
                testsupport::WaitUntil([&] { return mArrivals > arrivals && Device().IsOpen(); }, kLongWaitMs);
                testsupport::Pump(50);
                flashFramesAfterReplug = FramesOf(MCMD_SCENE, SCENE_SUB_FLASH_UPG_START);
                tipsAfterReplug = Raw(w, L"update_tips");
                stepAfterReplug = w.GetStep();
                phase = Replugged;
                testsupport::Drive(w).Click(L"update_btn");
                phase = Retried;
            }
            break;
        default:
            break;
        }
        return false;
    };
    const Run run = Play(plan);
    EXPECT_EQ(phase, Retried);
    EXPECT_GT(blocksAtFail, 0u) << "unplugged in the middle of the image";
    EXPECT_LT(blocksAtFail, McuBlocks()) << "unplugged in the middle of the image";
    EXPECT_TRUE(buttonsAfterFail) << "the buttons come back after a failed step";
    EXPECT_EQ(flashFramesAfterReplug, 0u) << "the return after a failed MCU image starts no flash image";
    EXPECT_EQ(tipsAfterReplug, L"${update_fail}");
    EXPECT_EQ(stepAfterReplug, CForceUpdateWnd::kMcuStep);
    const std::vector<std::wstring> expected = {
        L"${update_check_mcu}",   L"${update_start_mcu}",   L"${update_fail}",
        L"${update_check_mcu}",   L"${update_start_mcu}",   L"${update_reboot_mcu}",
        L"${update_check_flash}", L"${update_start_flash}", L"${update_reboot_flash}",
        L"${update_finish}"};
    EXPECT_EQ(run.keys, expected);
    EXPECT_EQ(mSink.lastForceResult, 1);
    ExpectImagesWritten(run);
    EXPECT_TRUE(WaitForReadBack());
    EXPECT_EQ(mSim.State().mcuSlaveVersion, 6);
}

// Left unfinished after the MCU image failed: the window's result is 0, and the device,
// open with queued mode off, is read back all the same.
TEST_F(ForceUpdateTest, AWindowLeftUnfinishedIsReadBackToo) {
    bool unplugged = false;
    std::size_t blocksAtFail = 0;
    Plan plan;
    plan.during = [&](CForceUpdateWnd& w, Run&) {
        if (!unplugged) {
            mSim.UnplugAfterReports(kReportsIntoTheMcuImage);
            unplugged = true;
        }
        if (Raw(w, L"update_tips") == L"${update_fail}") {
            blocksAtFail = McuBlocksReceived();
            const int arrivals = mArrivals;
            // Back with its old firmware running, so that the read-back reads it all.
            mSim.EditState([](sim::ProcessorState& s) { s.mode = sim::DeviceMode::Normal; });
            mSim.Replug();
            testsupport::WaitUntil([&] { return mArrivals > arrivals && Device().IsOpen(); }, kLongWaitMs);
            mSim.ClearRecording();
            return true;
        }
        return false;
    };
    const Run run = Play(plan);
    EXPECT_TRUE(unplugged);
    EXPECT_GT(blocksAtFail, 0u) << "unplugged in the middle of the image";
    EXPECT_LT(blocksAtFail, McuBlocks()) << "unplugged in the middle of the image";
    EXPECT_FALSE(run.finishedAtClose);
    EXPECT_EQ(mSink.lastForceResult, 0);
    EXPECT_FALSE(std::filesystem::exists(run.dir));
    // The processor still runs its old firmware: the read-back's end (WM_FORCE_UPDATE to the
    // main window) asks again, and the user declines.
    UserScript decline;
    decline.Then(
        "the question again",
        [&] { return Window(L"MsgWnd") && Raw(*Window(L"MsgWnd"), L"MessageText") == Question(); },
        [] { testsupport::Drive(*Window(L"MsgWnd")).Click(L"cancel_btn"); });
    decline.Start();
    EXPECT_TRUE(WaitForReadBack()) << "queued mode was off: the device is read back";
    EXPECT_TRUE(testsupport::WaitUntil([&] { return decline.Done() && !Window(L"MsgWnd"); }, kLongWaitMs));
    decline.Stop();
    EXPECT_GT(FramesOf(MCMD_MCU, MCU_SUB_HANDSHAKE), 0u);
}

// Declining the question writes nothing and opens nothing.
TEST_F(ForceUpdateTest, DecliningChangesNothing) {
    UserScript script;
    std::wstring question;
    script.Then("the question", [] { return Window(L"MsgWnd") != nullptr; }, [&] {
        question = Raw(*Window(L"MsgWnd"), L"MessageText");
        testsupport::Drive(*Window(L"MsgWnd")).Click(L"cancel_btn");
    });
    FirmwareTest::Play(script, [&] {
        Manager().ForceUpdate();
        return 0;
    });
    EXPECT_EQ(question, Question());
    EXPECT_EQ(mSink.forceWindows, 0);
    EXPECT_EQ(OtherEntries(), std::vector<std::string>{});
    EXPECT_EQ(mSim.ReceivedReports().size(), 0u);
}

// A temporary directory that cannot take the images: the box with error code 5, nothing
// written, nothing sent, no window.
TEST_F(ForceUpdateTest, NoPlaceForTheImagesIsErrorFive) {
    setenv("TMPDIR", (mTmpRoot + "/missing/deeper").c_str(), 1);
    std::wstring notice;
    UserScript script;
    script.Then("the question", [] { return Window(L"MsgWnd") != nullptr; },
                [&] { testsupport::Drive(*Window(L"MsgWnd")).Click(L"confirm_btn"); })
        .Then("the error", [] {
            auto* box = Window(L"MsgWnd");
            return box && Raw(*box, L"MessageText") != DuiLib::CResourceManager::GetInstance()->Format(L"${update_tips}", 1, 3, 1, 6);
        }, [&] {
            notice = Raw(*Window(L"MsgWnd"), L"MessageText");
            testsupport::Drive(*Window(L"MsgWnd")).Click(L"confirm_btn");
        });
    FirmwareTest::Play(script, [&] {
        Manager().ForceUpdate();
        return 0;
    });
    EXPECT_EQ(notice, L"File prepare error. error code 5");
    EXPECT_EQ(mSink.forceWindows, 0);
    EXPECT_EQ(OtherEntries(), std::vector<std::string>{});
    EXPECT_EQ(UpdateFrames(), 0u);
}

// Alt+F4 while an image goes is refused; idle, it ends the program's loop.
TEST_F(ForceUpdateTest, SystemCloseIsRefusedWhileAStepRuns) {
    bool armed = false, tried = false, quitMidStep = true;
    std::size_t blocksAtTry = 0;
    Plan plan;
    plan.during = [&](CForceUpdateWnd& w, Run&) {
        if (!armed) {
            // Before the click: the sender waits in the processor in the middle of the MCU
            // image until Alt+F4 has been tried.
            mSim.HoldAfterReports(kReportsIntoTheMcuImage);
            armed = true;
        } else if (!tried && mSim.Holding()) {
            tried = true;
            blocksAtTry = McuBlocksReceived();
            SystemClose(w);
            testsupport::Pump(20);
            quitMidStep = DuiLib::detail::QuitPending();
            mSim.Release();
        }
        return false;
    };
    const Run run = Play(plan);
    EXPECT_TRUE(tried);
    EXPECT_GT(blocksAtTry, 0u) << "tried mid-image";
    EXPECT_LT(blocksAtTry, McuBlocks()) << "tried mid-image";
    EXPECT_FALSE(quitMidStep);
    EXPECT_EQ(mSink.lastForceResult, 1) << "the sequence went on to its end";
    EXPECT_TRUE(WaitForReadBack());
}

// A picture of the window in the middle of the flash image, for the eye.
TEST_F(ForceUpdateTest, Picture) {
    bool shot = false;
    Plan plan;
    plan.during = [&](CForceUpdateWnd& w, Run&) {
        if (!shot && Value(w, L"flash_progress") >= 40) {
            shot = true;
            tktest::WidgetOf(w.GetHWND())->grab().save(QString::fromUtf8(FW_SHOT_DIR "/force_update.png"));
        }
        return false;
    };
    Play(plan);
    EXPECT_TRUE(shot);
}

}  // namespace
}  // namespace e2e
