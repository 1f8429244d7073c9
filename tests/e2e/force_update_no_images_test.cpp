// The forced update in a build that carries no firmware images (the repository ships
// none): the error box with code 1 before anything reaches the processor, no window, and
// nothing left in the temporary directory.
#include "platform/resources.h"
#include "tests/e2e/firmware_update_fixture.h"

#if defined(__SANITIZE_THREAD__)
// Qt scales large images for a painter on threads of its own pool, under Qt's own
// (uninstrumented) locks; nothing of ours runs there. ThreadSanitizer is told so.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libQt6Core.so.6\ncalled_from_lib:libQt6Gui.so.6\ncalled_from_lib:libglib-2.0.so.0\n"; }
#endif

namespace e2e {
namespace {

using NoImagesTest = FirmwareTest;

TEST_F(NoImagesTest, TheForcedUpdateStopsAtCodeOne) {
    ASSERT_FALSE(platform::HasResource("BIN", "IDR_MCU_BIN"));
    ASSERT_FALSE(platform::HasResource("BIN", "IDR_FLASH_BIN"));
    ASSERT_TRUE(Device().Hand_Connect());
    Settle();
    mSim.ClearRecording();
    std::vector<std::wstring> texts;
    UserScript script;
    script
        .Then("the question", [] { return Window(L"MsgWnd") != nullptr; },
              [&] {
                  texts.push_back(Raw(*Window(L"MsgWnd"), L"MessageText"));
                  testsupport::Drive(*Window(L"MsgWnd")).Click(L"confirm_btn");
              })
        .Then("the error", [&] {
            auto* box = Window(L"MsgWnd");
            return box && Raw(*box, L"MessageText") != texts.front();
        }, [&] {
            texts.push_back(Raw(*Window(L"MsgWnd"), L"MessageText"));
            testsupport::Drive(*Window(L"MsgWnd")).Click(L"confirm_btn");
        });
    Play(script, [&] {
        Manager().ForceUpdate();
        return 0;
    });
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], L"File prepare error. error code 1");
    EXPECT_EQ(mSink.forceWindows, 0) << "no window";
    EXPECT_EQ(FramesOf(MCMD_MCU, MCU_SUB_ENTER_UPG_MODE), 0u) << "nothing sent";
    EXPECT_EQ(UpdateFrames(), 0u);
    EXPECT_EQ(OtherEntries(), std::vector<std::string>{}) << "no directory left";
    EXPECT_TRUE(Manager().ForceUpdateDirectory().empty());
    EXPECT_FALSE(Manager().IsForceUpdating());
    EXPECT_TRUE(Device().IsOpen());
}

}  // namespace
}  // namespace e2e
