// The update engine: whole updates against the virtual processor (its boot loader checks
// every block and the image checksum), unplugging at every stage, and the protocol's edge
// cases (refusals, missing acknowledgements, NOT_READY) against a scripted device.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "device/dsp_device.h"
#include "device/firmware_image.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file_util.h"
#include "platform/resources.h"
#include "sim/virtual_processor.h"
#include "tests/device/dsp_device_peer.h"
#include "tests/device/scripted_hid.h"
#include "tests/device/test_images.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using test_images::MakeData;
using test_images::MakeImage;

using UpgDevice = link_test::TestDevice;

// The outcome of stepping an update to its end.
struct StepRun {
    // One entry per UpgradeStep call, the ending call included. Values up to 100 are progress in
    // percent; anything above 100 is an end code.
    std::vector<int> results;   // every UpgradeStep result
    // Runs parallel to results. The state is read after the step has returned, so the last entry
    // is what the ending step left behind, not what led to it.
    std::vector<int> states;    // sys_upg_status after each step
    int final = -1;             // UPG_STEP_DONE, UPG_STEP_FAILED, or -1 when the bound was reached
    // The ending step already puts the status back to UPG_IDLE, so the state that caused the end
    // is the last entry but one. With fewer than two steps there is no such entry and the result
    // is -1.
    int StateBeforeEnd() const { return states.size() >= 2 ? states[states.size() - 2] : -1; }
    std::vector<int> Progress() const {  // the distinct progress values in order
        // Drops only repeats that follow each other: 4, 4, 4, 36 gives 4, 36, but a value that
        // came back later would be listed again, so a progress that runs backwards shows up in the
        // comparison. End codes above 100 are left out.
        std::vector<int> p;
        for (int r : results)
            if (r <= 100 && (p.empty() || p.back() != r)) p.push_back(r);
        return p;
    }
};

// Calls UpgradeStep until it returns an end code or the bound is used up. The bound turns an
// engine that never ends into a failed comparison, with final still -1, instead of a hanging test.
StepRun RunSteps(DspDevice& device, int maxSteps = 200000) {
    StepRun run;
    for (int i = 0; i < maxSteps; ++i) {
        const int r = device.UpgradeStep();
        run.results.push_back(r);
        // Must come after the step, so that states[i] belongs to results[i].
        run.states.push_back(device.sys_upg_status.load());
        if (r > 100) {
            run.final = r;
            break;
        }
    }
    return run;
}

// Files in a private folder, removed at the end.
class TempFiles {
public:
    TempFiles() : mDir(platform::MakePrivateTempDir("vl42_upg")) {}
    // The error_code overload reports a failure through ec and not by an exception for a file
    // system error. A folder that cannot be removed therefore does not fail the test.
    ~TempFiles() {
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }
    // Returns the wide path that UpgradeStart takes. An existing file of the same name is
    // overwritten, which lets the tests that loop over cases reuse one name. A failed write is
    // recorded but does not stop the test.
    std::wstring Write(const std::string& name, const Bytes& bytes) const {
        const std::string path = mDir + "/" + name;
        EXPECT_TRUE(test_images::WriteFile(path, bytes));
        return platform::Utf8ToWide(path);
    }
    const std::string& Dir() const { return mDir; }

private:
    std::string mDir;
};

// Reads four bytes, high byte first, the counterpart of PutU32Be: 00 00 03 E0 gives 992. The
// caller must make sure that at + 3 lies inside p, since operator[] does not check it.
std::uint32_t U32(const std::vector<std::uint8_t>& p, std::size_t at) {
    return (std::uint32_t{p[at]} << 24) | (std::uint32_t{p[at + 1]} << 16) | (std::uint32_t{p[at + 2]} << 8) |
           p[at + 3];
}

// ---------------------------------------------------------------------------------------
// Against the virtual processor.

class UpgradeSim : public ::testing::Test {
protected:
    // The backend has to be installed before Connect opens the device through it. A fatal failure
    // inside Connect makes the framework skip the test body, so a test starts only with an open
    // device that has answered.
    void SetUp() override {
        hid::SetBackend(&mVp);
        mDevice = std::make_unique<UpgDevice>();
        // The 62 has to match the model byte the tests put into their images; an image made for 61
        // is refused.
        mDevice->SetModelConfig(62, 8, 6, 0, false);
        Connect();
    }
    // Close, destroy, then take the backend away: the device still needs the backend while it
    // closes. The virtual processor is a member of the fixture and so outlives all three steps.
    void TearDown() override {
        mDevice->CloseHIDDevice(false);
        mDevice.reset();
        hid::SetBackend(nullptr);
    }
    // Opens the device and shakes hands, as the manager does before an update.
    void Connect() {
        // The assertions here leave Connect only, not the test that calls it; a caller after SetUp
        // goes on with its next line.
        mDevice->OpenHIDDevice();
        ASSERT_TRUE(mDevice->IsOpen());
        ASSERT_TRUE(mDevice->SendImmediate(MCMD_MCU, MCU_SUB_HANDSHAKE, OP_SET, nullptr, 0, READ_TIMEOUT_DEFAULT));
    }
    // After a finished MCU update the processor restarts with its new firmware.
    void ReconnectAfterRestart() {
        // The old handle belongs to the link from before the restart, so it is closed first. The
        // wait gives the processor time to come up; opening at once could find no device.
        mDevice->CloseHIDDevice(false);
        Sleep(3000);
        Connect();
        // The handshake in Connect is what shows the normal mode. An MCU update started in this
        // mode closes and reopens the device; one started in boot mode does not.
        EXPECT_EQ(mDevice->mcu_is_normal_mode.load(), 1);
    }
    // After a failure: the link closes, the device comes back and answers a request.
    void ExpectLinkUsable() {
        // First half: the failed update has gone back to idle and released its image. Both
        // pointers are checked because the helper serves MCU and flash updates alike.
        EXPECT_EQ(mDevice->sys_upg_status.load(), UPG_IDLE);
        EXPECT_EQ(mDevice->mMcuImage, nullptr);
        EXPECT_EQ(mDevice->mDspImage, nullptr);
        mDevice->CloseHIDDevice(false);
        // Faults are cleared before the replug, so that an unplug still armed by the test cannot
        // hit the new link.
        mVp.ClearFaults();
        mVp.Replug();
        mDevice->OpenHIDDevice();
        ASSERT_TRUE(mDevice->IsOpen());
        EXPECT_TRUE(mDevice->SendImmediate(MCMD_MCU, MCU_SUB_HANDSHAKE, OP_SET, nullptr, 0, READ_TIMEOUT_DEFAULT));
    }
    // Returns copies in the order of arrival, counted from the last ClearRecording. A test that
    // wants the frames of one update alone has to clear the recording before it.
    std::vector<sim::ReceivedFrame> FramesOf(std::uint8_t group, std::uint8_t sub) const {
        std::vector<sim::ReceivedFrame> out;
        for (const auto& f : mVp.ReceivedFrames())
            if (f.group == group && f.subCommand == sub) out.push_back(f);
        return out;
    }

    // The order of these members matters: mScopedClock keeps the address of mClock, and members
    // are destroyed in reverse order, so the clock outlives its user. The tests measure with
    // GetTickCount, that is in program time, which runs faster than real time here.
    platform::ScaledClock mClock{200.0};
    platform::ScopedClock mScopedClock{&mClock};
    sim::VirtualProcessor mVp;
    // Held by pointer so that SetUp can create it after the backend is installed and TearDown can
    // destroy it before the backend goes.
    std::unique_ptr<UpgDevice> mDevice;
    TempFiles mFiles;
};

TEST_F(UpgradeSim, WholeMcuUpdateFromTheEndBackwards) {
    const Bytes data = MakeData(1000, 11);  // 1000 = 31 x 32 + 8
    const std::wstring path = mFiles.Write("VL42.10_MCU_UPG.bin", MakeImage(1, 62, data));
    // Forgets the open and the handshake from SetUp; otherwise HandlesOpened below would count
    // them along with the reopen.
    mVp.ClearRecording();

    const DWORD before = GetTickCount();
    ASSERT_EQ(mDevice->UpgradeStart(path.c_str()), UPG_RESULT_OK);
    EXPECT_GE(GetTickCount() - before, DspDevice::kUpgReopenWaitMs) << "closed, waited and reopened";
    EXPECT_EQ(mVp.HandlesOpened(), 1u) << "opened again once";
    EXPECT_TRUE(mDevice->IsOpen());
    // UpgradeStart has done the enter, the reopen and the start command, but has sent no block
    // yet; the first UpgradeStep sends it.
    EXPECT_EQ(mDevice->sys_upg_status.load(), UPG_SEND_BIN_DATA);

    const StepRun run = RunSteps(*mDevice);
    ASSERT_EQ(run.final, UPG_STEP_DONE);
    EXPECT_EQ(run.Progress().back(), 100);

    const auto blocks = mVp.UpdateBlocks();
    // 31 whole blocks and one for the remaining 8 bytes.
    ASSERT_EQ(blocks.size(), 32u);
    // The odd-sized rest goes first: 1000 - 8 = 992. From there each block lies 32 bytes lower
    // than the one before.
    EXPECT_EQ(blocks[0].offset, 992u);
    // Bytes 992 to 999 of the data fill the first 8 places of the 32-byte block.
    EXPECT_EQ(Bytes(blocks[0].data.begin(), blocks[0].data.begin() + 8), Bytes(data.begin() + 992, data.end()));
    EXPECT_EQ(Bytes(blocks[0].data.begin() + 8, blocks[0].data.end()), Bytes(24, 0)) << "the tail is padded with zeros";
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        // For i = 1 this is 960 and for i = 31 it is 0, so the start of the image is written last.
        const std::uint32_t offset = static_cast<std::uint32_t>(992 - 32 * i);
        ASSERT_EQ(blocks[i].offset, offset) << "block " << i;
        EXPECT_EQ(blocks[i].data, Bytes(data.begin() + offset, data.begin() + offset + 32)) << "block " << i;
        EXPECT_EQ(blocks[i].kind, sim::UpdateKind::Mcu);
    }
    const auto image = mVp.UpdatedImage();
    // The image may be longer than the data, because the padded block reaches up to 992 + 32 =
    // 1024. Only the first 1000 bytes are compared.
    ASSERT_GE(image.size(), data.size());
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 1000), data);
    EXPECT_EQ(mVp.UpdateFailure(), "");

    const auto start = FramesOf(MCMD_MCU, MCU_SUB_UPG_START);
    ASSERT_EQ(start.size(), 1u);
    // The start payload begins with the four header bytes of the file, which hold the sum of the
    // data. The zeros that pad the first block do not change that sum.
    EXPECT_EQ(U32(start[0].payload, 0), test_images::Sum(data)) << "the header goes with the start command";
    EXPECT_EQ(FramesOf(MCMD_MCU, MCU_SUB_UPG_FINISH).size(), 1u) << "finish";
    EXPECT_TRUE(FramesOf(MCMD_MCU, MCU_SUB_REBOOT).empty()) << "no reboot after an MCU update";
    EXPECT_EQ(mDevice->sys_upg_status.load(), UPG_IDLE);
    EXPECT_EQ(mDevice->mMcuImage, nullptr);
}

TEST_F(UpgradeSim, McuProgressFollowsTheBlocks) {
    // 100 bytes: 4 at offset 96, then 32 at 64, 32 and 0.
    const std::wstring path = mFiles.Write("VL42.10_MCU_UPG.bin", MakeImage(1, 62, MakeData(100, 2)));
    // This is the fixture's first update, started in normal mode after the handshake in SetUp.
    ASSERT_EQ(mDevice->UpgradeStart(path.c_str()), UPG_RESULT_OK);
    const StepRun run = RunSteps(*mDevice);
    ASSERT_EQ(run.final, UPG_STEP_DONE);
    // With 100 bytes the percentage equals the bytes sent: 4, then 4 + 32 = 36, 68 and 100.
    EXPECT_EQ(run.Progress(), (std::vector<int>{4, 36, 68, 100}));
    // Each block: send, pause, read its acknowledgement; then the finish and the end.
    EXPECT_EQ(run.results.size(), 4u * 3 + 2);
    std::vector<std::uint32_t> offsets;
    for (const auto& b : mVp.UpdateBlocks()) offsets.push_back(b.offset);
    EXPECT_EQ(offsets, (std::vector<std::uint32_t>{96, 64, 32, 0}));

    // A length that is a multiple of 32 goes in whole blocks only.
    mVp.ClearRecording();
    // The finished update has restarted the processor, so the old link cannot carry a second one.
    // The recording was cleared before, so the blocks read below belong to the second update only.
    ReconnectAfterRestart();
    // 96 = 3 x 32 leaves no rest: the first block starts at 64, and there must be no empty block
    // at offset 96.
    const std::wstring even = mFiles.Write("even_MCU_UPG.bin", MakeImage(1, 62, MakeData(96, 3)));
    ASSERT_EQ(mDevice->UpgradeStart(even.c_str()), UPG_RESULT_OK);
    ASSERT_EQ(RunSteps(*mDevice).final, UPG_STEP_DONE);
    offsets.clear();
    for (const auto& b : mVp.UpdateBlocks()) offsets.push_back(b.offset);
    EXPECT_EQ(offsets, (std::vector<std::uint32_t>{64, 32, 0}));
}

TEST_F(UpgradeSim, WholeFlashUpdateForwardsThenReboot) {
    // 1234 is no multiple of 50, so the last block is a short one.
    const Bytes data = MakeData(1234, 21);
    const std::wstring path = mFiles.Write("VL42.10_FLASH_UPG.bin", MakeImage(2, 62, data));
    mVp.ClearRecording();
    ASSERT_EQ(mDevice->UpgradeStart(path.c_str()), UPG_RESULT_OK);
    const StepRun run = RunSteps(*mDevice);
    ASSERT_EQ(run.final, UPG_STEP_DONE);
    EXPECT_EQ(run.Progress().back(), 100);

    const auto blocks = FramesOf(MCMD_SCENE, SCENE_SUB_FLASH_UPG_DATA);
    ASSERT_EQ(blocks.size(), 25u);  // 24 x 50 + 34
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto& p = blocks[i].payload;
        // Every block carries 50 bytes except the last, which has 1234 - 24 x 50 = 34.
        const std::size_t count = i + 1 < blocks.size() ? 50 : 34;
        // The payload of a flash block is the offset in four bytes, high byte first, then the
        // count in p[4], then the data from p[5]. Unlike the MCU blocks, the offsets rise from 0.
        ASSERT_EQ(U32(p, 0), 50 * i);
        ASSERT_EQ(p[4], count);
        EXPECT_EQ(Bytes(p.begin() + 5, p.begin() + 5 + static_cast<std::ptrdiff_t>(count)),
                  Bytes(data.begin() + static_cast<std::ptrdiff_t>(50 * i),
                        data.begin() + static_cast<std::ptrdiff_t>(50 * i + count)));
    }
    // Compared whole, unlike the MCU image: the count byte tells the processor where the short
    // last block ends, so no padding gets into the flash image.
    EXPECT_EQ(mVp.UpdatedImage(), data);
    EXPECT_EQ(mVp.UpdateFailure(), "");

    // Finish, then the restart that runs the new flash; the restart comes last.
    const auto frames = mVp.ReceivedFrames();
    // Guards the index below; with fewer than two frames the unsigned size() - 2 would wrap round.
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[frames.size() - 2].group, MCMD_SCENE);
    EXPECT_EQ(frames[frames.size() - 2].subCommand, SCENE_SUB_FLASH_UPG_FINISH);
    EXPECT_EQ(frames.back().group, MCMD_MCU);
    EXPECT_EQ(frames.back().subCommand, MCU_SUB_REBOOT);
    EXPECT_EQ(mDevice->mDspImage, nullptr);
}

TEST_F(UpgradeSim, FlashBlocksOf50) {
    const std::wstring path = mFiles.Write("VL42.10_FLASH_UPG.bin", MakeImage(2, 62, MakeData(120, 4)));
    ASSERT_EQ(mDevice->UpgradeStart(path.c_str()), UPG_RESULT_OK);
    const StepRun run = RunSteps(*mDevice);
    ASSERT_EQ(run.final, UPG_STEP_DONE);
    std::vector<std::pair<std::uint32_t, std::size_t>> blocks;
    for (const auto& f : FramesOf(MCMD_SCENE, SCENE_SUB_FLASH_UPG_DATA))
        blocks.emplace_back(U32(f.payload, 0), f.payload[4]);
    // Offset and count of each block: 120 = 50 + 50 + 20.
    EXPECT_EQ(blocks, (std::vector<std::pair<std::uint32_t, std::size_t>>{{0, 50}, {50, 50}, {100, 20}}));
    // The percentage is cut, not rounded: 50 of 120 is 41.67 and shows as 41, 100 of 120 is 83.33
    // and shows as 83.
    EXPECT_EQ(run.Progress(), (std::vector<int>{41, 83, 100}));
}

TEST_F(UpgradeSim, BootloaderUpdateKeepsTheDeviceOpen) {
    const Bytes data = MakeData(200, 8);
    const std::wstring path = mFiles.Write("VL42.10_BL_UPG.bin", MakeImage(1, 62, data));
    // Removes the open made by SetUp from the count, so that the expected number of handles is 0
    // and not 1.
    mVp.ClearRecording();
    ASSERT_EQ(mDevice->UpgradeStart(path.c_str()), UPG_RESULT_OK);
    EXPECT_EQ(mVp.HandlesOpened(), 0u) << "no close and reopen";
    EXPECT_TRUE(mDevice->IsOpen());
    ASSERT_EQ(RunSteps(*mDevice).final, UPG_STEP_DONE);
    EXPECT_EQ(FramesOf(MCMD_MCU, MCU_SUB_BL_ENTER_UPG_MODE).size(), 1u);
    EXPECT_EQ(FramesOf(MCMD_MCU, MCU_SUB_BL_UPG_START).size(), 1u);
    // 200 = 6 x 32 + 8, which makes seven blocks as in an MCU update, but under the boot loader's
    // own command.
    EXPECT_EQ(FramesOf(MCMD_MCU, MCU_SUB_BL_UPG_DATA).size(), 7u);
    EXPECT_EQ(FramesOf(MCMD_MCU, MCU_SUB_BL_UPG_FINISH).size(), 1u);
    // The boot-loader update has its own enter, start, data and finish commands; the enter command
    // of the MCU update must not appear.
    EXPECT_TRUE(FramesOf(MCMD_MCU, MCU_SUB_ENTER_UPG_MODE).empty());
    const auto image = mVp.UpdatedImage();
    ASSERT_GE(image.size(), 200u);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 200), data);
}

TEST_F(UpgradeSim, NotReadyOnABlockPausesAndTheBlockIsTakenLater) {
    const std::wstring path = mFiles.Write("VL42.10_MCU_UPG.bin", MakeImage(1, 62, MakeData(100, 2)));
    ASSERT_EQ(mDevice->UpgradeStart(path.c_str()), UPG_RESULT_OK);
    // Armed only after UpgradeStart, because the enter command also waits for an acknowledgement
    // and would use up the single NOT_READY.
    mVp.ReplyNotReady(1);  // the first block: NOT_READY, then READY once the loader has it
    // The progress counts a block when it is sent, not when it is acknowledged: 4 of 100 bytes are
    // 4 percent already here.
    EXPECT_EQ(mDevice->UpgradeStep(), 4);  // send
    // After the send mUpgStep is 1, the pause; after the pause it is 2, the read of the
    // acknowledgement.
    EXPECT_EQ(mDevice->mUpgStep.load(), 1);
    mDevice->UpgradeStep();  // pause
    EXPECT_EQ(mDevice->mUpgStep.load(), 2);
    mDevice->UpgradeStep();  // NOT_READY
    EXPECT_EQ(mDevice->mUpgStep.load(), 1) << "pause again, then read without resending";
    EXPECT_EQ(mDevice->sys_upg_status.load(), UPG_WAITING_BIN_DATA_ACK);
    ASSERT_EQ(RunSteps(*mDevice).final, UPG_STEP_DONE);
    std::vector<std::uint32_t> offsets;
    for (const auto& b : mVp.UpdateBlocks()) offsets.push_back(b.offset);
    // A block sent again after the NOT_READY would put 96 into this list twice.
    EXPECT_EQ(offsets, (std::vector<std::uint32_t>{96, 64, 32, 0})) << "no block sent twice";
    EXPECT_EQ(mVp.UpdateFailure(), "");
}

TEST_F(UpgradeSim, AcknowledgementSplitOverTwoReportsIsReadOnTheNextStep) {
    const std::wstring path = mFiles.Write("VL42.10_FLASH_UPG.bin", MakeImage(2, 62, MakeData(100, 6)));
    ASSERT_EQ(mDevice->UpgradeStart(path.c_str()), UPG_RESULT_OK);
    // Set after the start, so that the reply to the first block is the one split and not that of
    // the enter or start command.
    mVp.SplitNextReply();
    mDevice->UpgradeStep();  // send
    mDevice->UpgradeStep();  // pause
    mDevice->UpgradeStep();  // the first part: no acknowledgement yet
    // The step stays at 2, without going back to the pause. The part already received has to be
    // kept between the steps, or the second part alone would make no acknowledgement.
    EXPECT_EQ(mDevice->mUpgStep.load(), 2) << "read again without sending";
    EXPECT_EQ(mDevice->sys_upg_status.load(), UPG_WAITING_BIN_DATA_ACK);
    mDevice->UpgradeStep();  // the rest
    // The joined parts make a READY, so the next block may go.
    EXPECT_EQ(mDevice->sys_upg_status.load(), UPG_SEND_BIN_DATA);
    ASSERT_EQ(RunSteps(*mDevice).final, UPG_STEP_DONE);
    // 100 bytes are two blocks of 50; a third frame would mean that one was sent again.
    EXPECT_EQ(FramesOf(MCMD_SCENE, SCENE_SUB_FLASH_UPG_DATA).size(), 2u);
    EXPECT_EQ(mVp.UpdateFailure(), "");
}

// Unplugged while the blocks go: the update fails, through UPG_FAIL, and the link is
// usable again once the device is back.
TEST_F(UpgradeSim, UnplugAtFirstMiddleAndLastBlock) {
    struct Case {
        const char* what;
        const char* name;
        std::size_t dataBytes;
        int reports;  // the unplug follows this many more output reports
    };
    // The counts follow from the block sizes: 1000 bytes are 32 MCU blocks (31 x 32 + 8) or 20
    // flash blocks (20 x 50), and each block takes one output report.
    const Case cases[] = {
        {"MCU, first block", "VL42.10_MCU_UPG.bin", 1000, 1},
        {"MCU, middle block", "VL42.10_MCU_UPG.bin", 1000, 16},
        {"MCU, last block", "VL42.10_MCU_UPG.bin", 1000, 32},
        {"flash, first block", "VL42.10_FLASH_UPG.bin", 1000, 1},
        {"flash, middle block", "VL42.10_FLASH_UPG.bin", 1000, 10},
        {"flash, last block", "VL42.10_FLASH_UPG.bin", 1000, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool flash = std::string(c.name).find("FLASH") != std::string::npos;
        const std::wstring path = mFiles.Write(c.name, MakeImage(flash ? 2 : 1, 62, MakeData(c.dataBytes, 5)));
        ASSERT_EQ(mDevice->UpgradeStart(path.c_str()), UPG_RESULT_OK);
        // Armed after the start, so that the enter and start commands are not counted and report n
        // is block n.
        mVp.UnplugAfterReports(c.reports);
        const StepRun run = RunSteps(*mDevice, 10000);
        EXPECT_EQ(run.final, UPG_STEP_FAILED);
        // The failing step sets UPG_FAIL and only the step after it cleans up and returns the end
        // code.
        EXPECT_EQ(run.StateBeforeEnd(), UPG_FAIL);
        // The last report still arrives before the link goes. A larger count would mean that the
        // engine went on sending without an acknowledgement.
        EXPECT_EQ(
            flash ? FramesOf(MCMD_SCENE, SCENE_SUB_FLASH_UPG_DATA).size() : FramesOf(MCMD_MCU, MCU_SUB_UPG_DATA).size(),
            static_cast<std::size_t>(c.reports));
        // Also prepares the next case: it leaves the device plugged in, open and in answer to a
        // handshake.
        ExpectLinkUsable();
        // The frame counts above are per case, so the blocks of this one must not carry over.
        mVp.ClearRecording();
    }
}

TEST_F(UpgradeSim, UnplugBeforeTheFinishIsWritten) {
    const std::wstring path = mFiles.Write("VL42.10_MCU_UPG.bin", MakeImage(1, 62, MakeData(64, 1)));
    ASSERT_EQ(mDevice->UpgradeStart(path.c_str()), UPG_RESULT_OK);
    int steps = 0;
    // Steps up to the point where both blocks are acknowledged and only the finish is left. The
    // state alone would not do, because UpgradeStart already leaves UPG_SEND_BIN_DATA and the loop
    // would end before the first step. The count of 100 keeps it from running for ever.
    while (!(mDevice->mMcuRemaining == 0 && mDevice->sys_upg_status.load() == UPG_SEND_BIN_DATA) && steps++ < 100)
        mDevice->UpgradeStep();
    mVp.UnplugNow();
    const StepRun run = RunSteps(*mDevice, 100);
    EXPECT_EQ(run.final, UPG_STEP_FAILED) << "an unwritten finish is no success";
    EXPECT_EQ(run.StateBeforeEnd(), UPG_FAIL);
    ExpectLinkUsable();
}

TEST_F(UpgradeSim, DeviceGoneDuringTheReopen) {
    mVp.SetRestartMs(60000);  // it restarts into its boot loader and does not come back in time
    const std::wstring path = mFiles.Write("VL42.10_MCU_UPG.bin", MakeImage(1, 62, MakeData(300, 1)));
    const DWORD before = GetTickCount();
    EXPECT_EQ(mDevice->UpgradeStart(path.c_str()), UPG_RESULT_NO_DEVICE);
    // The first wait plus nine pauses: the engine must have kept trying to open the device and not
    // given up at the first failure.
    EXPECT_GE(GetTickCount() - before, DspDevice::kUpgReopenWaitMs + 9 * DspDevice::kUpgReopenPauseMs);
    EXPECT_FALSE(mDevice->IsOpen());
    // The helper starts by closing a device that is closed already, then replugs it, which brings
    // it back before the long restart time has passed.
    ExpectLinkUsable();
}

TEST_F(UpgradeSim, RefusedBeforeAnythingIsSent) {
    Bytes corrupt = MakeImage(1, 62, MakeData(500, 1));
    // Byte 100 of the file is byte 94 of the data, after the 6 bytes of kind, model and header.
    // Flipping this one bit changes the sum by 16, so neither the header nor the file checksum
    // fits any more.
    corrupt[100] ^= 0x10;
    struct Case {
        const char* what;
        const char* name;
        Bytes file;
        // The cases hold the plain number, so renumbering the result codes would also show here.
        std::int32_t result;
    };
    // The name decides which checks apply: kind 2 is refused under an MCU name. The smallest
    // complete file has 2 + 4 + 4 + 4 = 14 bytes around empty data, so 13 bytes are one too few.
    const Case cases[] = {
        {"corrupt MCU image", "VL42.10_MCU_UPG.bin", corrupt, 2},
        {"MCU image for model 61", "VL42.10_MCU_UPG.bin", MakeImage(1, 61, MakeData(500, 1)), 2},
        {"flash image for model 61", "VL42.10_FLASH_UPG.bin", MakeImage(2, 61, MakeData(500, 1)), 2},
        {"MCU image of kind 2", "VL42.10_MCU_UPG.bin", MakeImage(2, 62, MakeData(500, 1)), 2},
        {"valid image, unknown name", "firmware.bin", MakeImage(1, 62, MakeData(500, 1)), 2},
        {"13-byte file", "VL42.10_FLASH_UPG.bin", Bytes(13, 1), 2},
    };
    for (const Case& c : cases) {
        mVp.ClearRecording();
        const std::wstring path = mFiles.Write(c.name, c.file);
        EXPECT_EQ(mDevice->UpgradeStart(path.c_str()), c.result) << c.what;
        // Looks at reports and not only at known commands: not even the enter command may go out
        // before the image is accepted.
        EXPECT_TRUE(mVp.ReceivedReports().empty()) << c.what;
        EXPECT_EQ(mDevice->sys_upg_status.load(), UPG_IDLE) << c.what;
        EXPECT_EQ(mDevice->mMcuImage, nullptr) << c.what;
        EXPECT_EQ(mDevice->mDspImage, nullptr) << c.what;
    }
    mVp.ClearRecording();
    // The name has a valid ending, so the result comes from the absent file and not from the name.
    EXPECT_EQ(mDevice->UpgradeStart((platform::Utf8ToWide(mFiles.Dir()) + L"/none_MCU_UPG.bin").c_str()),
              UPG_RESULT_NO_FILE);
    // A null or empty path counts as a bad image, not as a missing file.
    EXPECT_EQ(mDevice->UpgradeStart(nullptr), UPG_RESULT_BAD_IMAGE);
    EXPECT_EQ(mDevice->UpgradeStart(L""), UPG_RESULT_BAD_IMAGE);
    EXPECT_TRUE(mVp.ReceivedReports().empty());

    const std::wstring valid = mFiles.Write("VL42.10_MCU_UPG.bin", MakeImage(1, 62, MakeData(64, 1)));
    // With the device closed a valid image gets past the image checks, and the refusal comes from
    // the link. The image must be released on this way out as well.
    mDevice->CloseHIDDevice(false);
    EXPECT_EQ(mDevice->UpgradeStart(valid.c_str()), UPG_RESULT_NO_DEVICE);
    EXPECT_EQ(mDevice->sys_upg_status.load(), UPG_IDLE);
    EXPECT_EQ(mDevice->mMcuImage, nullptr);
}

TEST_F(UpgradeSim, NotReadyToEnterFailsTheStart) {
    // All three kinds of update begin with an enter command that has to be acknowledged. The
    // images are of kind 1 throughout; under the flash name this passes because the kind is not
    // tested there.
    for (const char* name : {"VL42.10_MCU_UPG.bin", "VL42.10_FLASH_UPG.bin", "VL42.10_BL_UPG.bin"}) {
        SCOPED_TRACE(name);
        const std::wstring path = mFiles.Write(name, MakeImage(1, 62, MakeData(64, 1)));
        mVp.ClearRecording();
        // Armed right before the start, so that it meets the first acknowledgement, that of the
        // enter command.
        mVp.ReplyNotReady(1);
        EXPECT_EQ(mDevice->UpgradeStart(path.c_str()), UPG_RESULT_NOT_READY);
        EXPECT_EQ(mDevice->sys_upg_status.load(), UPG_IDLE);
        EXPECT_EQ(mVp.ReceivedFrames().size(), 1u) << "nothing after the refused enter";
        EXPECT_EQ(mDevice->mMcuImage, nullptr);
        EXPECT_EQ(mDevice->mDspImage, nullptr);
        // The refusal comes before an MCU update would close the device, so the link is still the
        // same and answers the handshake below. The next case relies on that.
        EXPECT_TRUE(mDevice->IsOpen());
        EXPECT_TRUE(mDevice->SendImmediate(MCMD_MCU, MCU_SUB_HANDSHAKE, OP_SET, nullptr, 0, READ_TIMEOUT_DEFAULT));
    }
}

// The images the build embeds for this test program, made by vl42_make_test_image.
TEST_F(UpgradeSim, EmbeddedImagesFlashTheDevice) {
    const auto mcu = platform::FindResource("BIN", "IDR_MCU_BIN");
    const auto flash = platform::FindResource("BIN", "IDR_FLASH_BIN");
    ASSERT_FALSE(mcu.empty());
    ASSERT_FALSE(flash.empty());
    std::string file;
    ASSERT_TRUE(platform::ReadWholeFile(VL42_TEST_MCU_IMAGE, file));
    // The embedded bytes must equal the image file the build made; the file is read into a string,
    // hence the conversion.
    EXPECT_EQ(std::string(mcu.begin(), mcu.end()), file);

    // As the forced update does: write them out under their names, then update.
    const std::wstring mcuPath = mFiles.Write("MCU_UPG.bin", Bytes(mcu.begin(), mcu.end()));
    const std::wstring flashPath = mFiles.Write("FLASH_UPG.bin", Bytes(flash.begin(), flash.end()));
    ASSERT_EQ(mDevice->UpgradeStart(mcuPath.c_str()), UPG_RESULT_OK);
    ASSERT_EQ(RunSteps(*mDevice).final, UPG_STEP_DONE);
    // The flash update needs a fresh link, because the MCU update has restarted the processor.
    ReconnectAfterRestart();
    ASSERT_EQ(mDevice->UpgradeStart(flashPath.c_str()), UPG_RESULT_OK);
    ASSERT_EQ(RunSteps(*mDevice).final, UPG_STEP_DONE);
    // Takes the data out of the file: 6 bytes of kind, model and header in front, 4 bytes of
    // trailer and 4 of checksum behind. The result is the flash image alone, not the MCU image
    // sent before it.
    EXPECT_EQ(mVp.UpdatedImage(), Bytes(flash.begin() + 6, flash.end() - 8));
    EXPECT_EQ(mVp.UpdateFailure(), "");
}

// ---------------------------------------------------------------------------------------
// Against a scripted device that answers each command as the test says.

// The fixture's fast clock, which the test can also move forward at once: a worker that
// was descheduled for a while, as a loaded machine does to it, comes back to find the
// program time gone on.
class JumpingClock : public platform::Clock {
public:
    explicit JumpingClock(double factor) : mBase(factor) {}
    // The unsigned sum may wrap round; differences between two readings stay right, and the tests
    // and time-outs work with differences.
    DWORD TickCount() override { return mBase.TickCount() + mAhead.load(); }
    // Sleeps go by the base clock: a jump moves the readings forward but does not cut short a
    // sleep that is already running.
    void Sleep(DWORD ms) override { mBase.Sleep(ms); }
    std::chrono::steady_clock::duration RealDuration(DWORD ms) override { return mBase.RealDuration(ms); }
    // Jumps add up and are not taken back. The reply rule calls this as well as the test body, so
    // the offset is atomic.
    void Jump(DWORD ms) { mAhead.fetch_add(ms); }

private:
    platform::ScaledClock mBase;
    std::atomic<DWORD> mAhead{0};
};

class UpgradeScripted : public ::testing::Test {
protected:
    // ReadySplit: a READY acknowledgement split over two reports.
    enum class Answer { Ready, ReadySplit, NotReady, Silent };

    void SetUp() override {
        hid::SetBackend(&mHid);
        mDevice = std::make_unique<UpgDevice>();
        mDevice->SetModelConfig(62, 8, 6, 0, false);
        // Runs for each report the device writes and returns the input reports that answer it. It
        // captures the fixture; TearDown destroys the device while the rule's lock and maps still
        // exist.
        mHid.SetReplyRule([this](const Bytes& report) -> std::vector<Bytes> {
            const std::uint8_t group = report[4];
            const std::uint8_t sub = report[5];
            Answer answer = Answer::Ready;
            bool jump = false;
            {
                // The lock covers only the two maps. The clock jump and the building of the answer
                // come after it is released.
                std::lock_guard g(mRuleLock);
                // erase returns how many keys it removed, so a jump armed by LateReadAfter happens
                // once, at the first matching write.
                jump = mJumpAfter.erase((group << 8) | sub) > 0;
                // The key holds the group in the high byte and the sub-command in the low byte, as
                // in Answers and LateReadAfter. A command without an entry is answered READY.
                auto it = mAnswers.find((group << 8) | sub);
                if (it != mAnswers.end() && !it->second.empty()) {
                    answer = it->second.front();
                    // The last answer is left in the list and so repeats: with {Ready, Silent} the
                    // first write is acknowledged and every later one is not.
                    if (it->second.size() > 1) it->second.erase(it->second.begin());
                }
            }
            // One millisecond past the time-out. It stands before the test for Silent, so that a
            // command without an answer can run out of time in the same way.
            if (jump) mClock.Jump(DspDevice::kUpgAckTimeoutMs + 1);
            if (answer == Answer::Silent) return {};
            Bytes ack =
                testing_hid::MakeFrame(group, {sub, OP_ACK, answer == Answer::NotReady ? ACK_NOT_READY : ACK_READY});
            // The two parts are not filled up to the report size: zeros after the first 3 bytes
            // would lie in the middle of the frame.
            if (answer == Answer::ReadySplit)
                return {Bytes(ack.begin(), ack.begin() + 3), Bytes(ack.begin() + 3, ack.end())};
            // A whole acknowledgement fills the input report, with zeros after the frame.
            ack.resize(frame::kInReportSize, 0);
            return {ack};
        });
        mDevice->OpenHIDDevice();
        ASSERT_TRUE(mDevice->IsOpen());
        // No handshake: the device counts as in boot mode, so nothing is reopened.
    }
    void TearDown() override {
        mDevice->CloseHIDDevice(false);
        mDevice.reset();
        hid::SetBackend(nullptr);
    }
    // The answers to (group, sub) in turn; the last one repeats.
    void Answers(std::uint8_t group, std::uint8_t sub, std::vector<Answer> answers) {
        // Replaces what is left of an earlier list, which is how a test returns a command to
        // READY.
        std::lock_guard g(mRuleLock);
        mAnswers[(group << 8) | sub] = std::move(answers);
    }
    // After the next write of (group, sub), its answer already queued, the program time
    // moves on past the acknowledgement's time-out before the engine reads the rest.
    void LateReadAfter(std::uint8_t group, std::uint8_t sub) {
        std::lock_guard g(mRuleLock);
        mJumpAfter.insert((group << 8) | sub);
    }
    // Counts from the start of the test, as the recorded writes are not cleared in between; a test
    // with several updates has to take differences.
    std::size_t WritesOf(std::uint8_t group, std::uint8_t sub) const {
        std::size_t n = 0;
        for (const Bytes& w : mHid.Writes())
            if (w[4] == group && w[5] == sub) ++n;
        return n;
    }

    // Declared before mScopedClock, which keeps its address, and before the device, so that it is
    // destroyed after both.
    JumpingClock mClock{200.0};
    platform::ScopedClock mScopedClock{&mClock};
    testing_hid::ScriptedHid mHid;
    std::unique_ptr<UpgDevice> mDevice;
    std::mutex mRuleLock;
    std::map<int, std::vector<Answer>> mAnswers;
    std::set<int> mJumpAfter;
    TempFiles mFiles;
};

TEST_F(UpgradeScripted, StartRefusedOrNeverAnswered) {
    struct Case {
        const char* name;
        std::uint8_t group;
        std::uint8_t startSub;
        Answer answer;
    };
    const Case cases[] = {
        {"VL42.10_MCU_UPG.bin", MCMD_MCU, MCU_SUB_UPG_START, Answer::NotReady},
        {"VL42.10_MCU_UPG.bin", MCMD_MCU, MCU_SUB_UPG_START, Answer::Silent},
        {"VL42.10_FLASH_UPG.bin", MCMD_SCENE, SCENE_SUB_FLASH_UPG_START, Answer::NotReady},
        {"VL42.10_FLASH_UPG.bin", MCMD_SCENE, SCENE_SUB_FLASH_UPG_START, Answer::Silent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.answer == Answer::Silent ? " silent" : " NOT_READY"));
        // The enter command has no entry and is answered READY, so the update gets as far as its
        // start command.
        Answers(c.group, c.startSub, {c.answer});
        const std::wstring path = mFiles.Write(c.name, MakeImage(1, 62, MakeData(64, 1)));
        const DWORD before = GetTickCount();
        EXPECT_EQ(mDevice->UpgradeStart(path.c_str()), UPG_RESULT_NOT_READY);
        // Only silence has to last the whole time-out; a NOT_READY to the start command ends the
        // attempt without that wait.
        if (c.answer == Answer::Silent) {
            EXPECT_GE(GetTickCount() - before, DspDevice::kUpgAckTimeoutMs);
        }
        EXPECT_EQ(mDevice->sys_upg_status.load(), UPG_IDLE);
        EXPECT_EQ(mDevice->mMcuImage, nullptr);
        EXPECT_EQ(mDevice->mDspImage, nullptr);
        EXPECT_EQ(WritesOf(c.group, c.startSub == MCU_SUB_UPG_START ? MCU_SUB_UPG_DATA : SCENE_SUB_FLASH_UPG_DATA), 0u)
            << "no block sent";
    }
}

TEST_F(UpgradeScripted, BootloaderStartRefusedFailsAtTheFirstStep) {
    Answers(MCMD_MCU, MCU_SUB_BL_UPG_START, {Answer::NotReady});
    const std::wstring path = mFiles.Write("VL42.10_BL_UPG.bin", MakeImage(1, 62, MakeData(64, 1)));
    // Unlike the MCU and flash updates, where a refused start makes UpgradeStart fail, the
    // boot-loader update reports success here and the refusal shows in the first step.
    EXPECT_EQ(mDevice->UpgradeStart(path.c_str()), UPG_RESULT_OK);
    EXPECT_EQ(mDevice->UpgradeStep(), UPG_STEP_FAILED);
    EXPECT_EQ(WritesOf(MCMD_MCU, MCU_SUB_BL_UPG_DATA), 0u);
    EXPECT_EQ(mDevice->mMcuImage, nullptr);
}

TEST_F(UpgradeScripted, EnterNeverAnswered) {
    Answers(MCMD_MCU, MCU_SUB_ENTER_UPG_MODE, {Answer::Silent});
    const std::wstring mcu = mFiles.Write("VL42.10_MCU_UPG.bin", MakeImage(1, 62, MakeData(64, 1)));
    EXPECT_EQ(mDevice->UpgradeStart(mcu.c_str()), UPG_RESULT_NOT_READY);
    EXPECT_EQ(WritesOf(MCMD_MCU, MCU_SUB_UPG_START), 0u);
    EXPECT_EQ(mDevice->sys_upg_status.load(), UPG_IDLE);
    // Counts all reads of this test. Each read has to wait by itself for a good part of the
    // time-out; a loop of short reads would go far beyond 3.
    EXPECT_LE(mHid.ReadCalls(), 3) << "waits in reads, not in a loop";
}

TEST_F(UpgradeScripted, BlockNeverAcknowledgedFailsAfterItsTimeOut) {
    const std::wstring path = mFiles.Write("VL42.10_FLASH_UPG.bin", MakeImage(2, 62, MakeData(120, 1)));
    ASSERT_EQ(mDevice->UpgradeStart(path.c_str()), UPG_RESULT_OK);
    // Set after the start. The 120 bytes would make three blocks, so the silence falls in the
    // middle of the update.
    Answers(MCMD_SCENE, SCENE_SUB_FLASH_UPG_DATA, {Answer::Ready, Answer::Silent});  // the second block goes unanswered
    const int readsBefore = mHid.ReadCalls();
    const DWORD before = GetTickCount();
    const StepRun run = RunSteps(*mDevice, 1000);
    EXPECT_EQ(run.final, UPG_STEP_FAILED);
    EXPECT_EQ(run.StateBeforeEnd(), UPG_FAIL);
    EXPECT_GE(GetTickCount() - before, DspDevice::kUpgAckTimeoutMs);
    // The first block takes three steps; the second takes send, pause, a few reads and the end. A
    // step that returned at once without an answer would make many more.
    EXPECT_LE(run.results.size(), 12u) << "no busy stepping while the acknowledgement is awaited";
    EXPECT_LE(mHid.ReadCalls() - readsBefore, 6);
    // The third block must not go while the second is unacknowledged, and the second is not sent
    // again.
    EXPECT_EQ(WritesOf(MCMD_SCENE, SCENE_SUB_FLASH_UPG_DATA), 2u);
    EXPECT_EQ(WritesOf(MCMD_SCENE, SCENE_SUB_FLASH_UPG_FINISH), 0u) << "no finish";
    EXPECT_EQ(WritesOf(MCMD_MCU, MCU_SUB_REBOOT), 1u) << "a failed flash update restarts the device too";
    EXPECT_EQ(mDevice->mDspImage, nullptr);
}

TEST_F(UpgradeScripted, NotReadyRestartsTheBlockWait) {
    // NOT_READY, then silence: the wait for the block begins again at the NOT_READY.
    const std::wstring path = mFiles.Write("VL42.10_MCU_UPG.bin", MakeImage(1, 62, MakeData(32, 1)));
    ASSERT_EQ(mDevice->UpgradeStart(path.c_str()), UPG_RESULT_OK);
    // The last answer repeats per write, not per read: one write brings one NOT_READY, and after
    // that the device is silent.
    Answers(MCMD_MCU, MCU_SUB_UPG_DATA, {Answer::NotReady});
    mDevice->UpgradeStep();  // send
    mDevice->UpgradeStep();  // pause
    mDevice->UpgradeStep();  // NOT_READY
    ASSERT_EQ(mDevice->mUpgStep.load(), 1);
    // From here there are only pauses and reads, until the wait for the block has run out.
    const StepRun run = RunSteps(*mDevice, 1000);
    EXPECT_EQ(run.final, UPG_STEP_FAILED);
    EXPECT_EQ(WritesOf(MCMD_MCU, MCU_SUB_UPG_DATA), 1u) << "the block is never sent again";
}

// An answer that came in time counts even when the engine reads it only after the time-out
// has run out: the enter-mode and start commands' own reads take the first part of their
// answer and the rest is found waiting; a block's answer waits whole or in two parts while
// the time runs out between the block's write and its read.
TEST_F(UpgradeScripted, AnswerWaitingWhenTheTimeOutHasRunOutIsTaken) {
    struct Case {
        const char* what;
        const char* name;
        int kind;  // image kind
        std::uint8_t group;
        std::uint8_t sub;  // the command after whose write the time runs out
        Answer answer;
        bool block;  // the first block; else a command sent by UpgradeStart
        std::uint8_t blockSub;
        std::size_t blocks;
    };
    // 96 bytes are three blocks of 32 or two flash blocks (50 + 46). The command cases split the
    // answer, so that the command's own read gets an incomplete part and the rest is read after
    // the jump.
    const Case cases[] = {
        {"MCU enter", "VL42.10_MCU_UPG.bin", 1, MCMD_MCU, MCU_SUB_ENTER_UPG_MODE, Answer::ReadySplit, false,
         MCU_SUB_UPG_DATA, 3},
        {"boot loader enter", "VL42.10_BL_UPG.bin", 1, MCMD_MCU, MCU_SUB_BL_ENTER_UPG_MODE, Answer::ReadySplit, false,
         MCU_SUB_BL_UPG_DATA, 3},
        {"MCU start", "VL42.10_MCU_UPG.bin", 1, MCMD_MCU, MCU_SUB_UPG_START, Answer::ReadySplit, false,
         MCU_SUB_UPG_DATA, 3},
        {"boot loader start", "VL42.10_BL_UPG.bin", 1, MCMD_MCU, MCU_SUB_BL_UPG_START, Answer::ReadySplit, false,
         MCU_SUB_BL_UPG_DATA, 3},
        {"flash start", "VL42.10_FLASH_UPG.bin", 2, MCMD_SCENE, SCENE_SUB_FLASH_UPG_START, Answer::ReadySplit, false,
         SCENE_SUB_FLASH_UPG_DATA, 2},
        {"MCU block", "VL42.10_MCU_UPG.bin", 1, MCMD_MCU, MCU_SUB_UPG_DATA, Answer::Ready, true, MCU_SUB_UPG_DATA, 3},
        {"MCU block in two parts", "VL42.10_MCU_UPG.bin", 1, MCMD_MCU, MCU_SUB_UPG_DATA, Answer::ReadySplit, true,
         MCU_SUB_UPG_DATA, 3},
        {"flash block", "VL42.10_FLASH_UPG.bin", 2, MCMD_SCENE, SCENE_SUB_FLASH_UPG_DATA, Answer::Ready, true,
         SCENE_SUB_FLASH_UPG_DATA, 2},
        {"flash block in two parts", "VL42.10_FLASH_UPG.bin", 2, MCMD_SCENE, SCENE_SUB_FLASH_UPG_DATA,
         Answer::ReadySplit, true, SCENE_SUB_FLASH_UPG_DATA, 2},
    };
    // The finish commands are not read: their answers would wait for the next case.
    Answers(MCMD_MCU, MCU_SUB_UPG_FINISH, {Answer::Silent});
    Answers(MCMD_MCU, MCU_SUB_BL_UPG_FINISH, {Answer::Silent});
    Answers(MCMD_SCENE, SCENE_SUB_FLASH_UPG_FINISH, {Answer::Silent});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint8_t blockGroup = c.kind == 2 ? MCMD_SCENE : MCMD_MCU;
        // Several cases use the same data command, so each compares with the count it started
        // from.
        const std::size_t before = WritesOf(blockGroup, c.blockSub);
        const std::wstring path = mFiles.Write(c.name, MakeImage(c.kind, 62, MakeData(96, 1)));
        // Drops what an earlier case left unread, which could otherwise be taken for an answer in
        // this one.
        mHid.DiscardInput();
        Answers(c.group, c.sub, {c.answer});
        // The enter and start commands are written and read inside one UpgradeStart call, where
        // the test cannot step in, so the reply rule moves the clock. For a block the test does it
        // itself between two steps.
        if (!c.block) LateReadAfter(c.group, c.sub);
        ASSERT_EQ(mDevice->UpgradeStart(path.c_str()), UPG_RESULT_OK);
        EXPECT_EQ(mDevice->sys_upg_status.load(), UPG_SEND_BIN_DATA);
        if (c.block) {
            mDevice->UpgradeStep();  // send
            // The block is written and its answer queued, but the pause and the read are still to
            // come; the jump has to fall exactly here.
            ASSERT_EQ(mDevice->mUpgStep.load(), 1);
            mClock.Jump(DspDevice::kUpgAckTimeoutMs + 1);
        }
        const StepRun run = RunSteps(*mDevice, 1000);
        EXPECT_EQ(run.final, UPG_STEP_DONE);
        EXPECT_EQ(WritesOf(blockGroup, c.blockSub) - before, c.blocks) << "every block sent once";
        // The last answer would go on repeating, and later cases send the same command, so it goes
        // back to READY.
        Answers(c.group, c.sub, {Answer::Ready});
    }
}

// With the time-out run out and nothing waiting, the wait ends at the first read that finds
// nothing, without waiting again.
TEST_F(UpgradeScripted, NothingWaitingWhenTheTimeOutHasRunOutFails) {
    const std::wstring path = mFiles.Write("VL42.10_MCU_UPG.bin", MakeImage(1, 62, MakeData(64, 1)));
    ASSERT_EQ(mDevice->UpgradeStart(path.c_str()), UPG_RESULT_OK);
    // Set after the start, so that the enter and start commands have been answered and only the
    // block is not.
    Answers(MCMD_MCU, MCU_SUB_UPG_DATA, {Answer::Silent});
    mDevice->UpgradeStep();  // send
    mClock.Jump(DspDevice::kUpgAckTimeoutMs + 1);
    mDevice->UpgradeStep();  // pause
    const int readsBefore = mHid.ReadCalls();
    const StepRun run = RunSteps(*mDevice, 100);
    EXPECT_EQ(run.final, UPG_STEP_FAILED);
    EXPECT_EQ(run.StateBeforeEnd(), UPG_FAIL);
    // The time is already up at the first read, so that step fails the update and the next one
    // ends it; another wait would add a step.
    EXPECT_EQ(run.results.size(), 2u) << "the read that found nothing, then the end";
    EXPECT_EQ(mHid.ReadCalls() - readsBefore, 1);

    Answers(MCMD_MCU, MCU_SUB_UPG_START, {Answer::Silent});
    // Arms the jump for the start command, which is silent here: the time runs out with no answer
    // queued.
    LateReadAfter(MCMD_MCU, MCU_SUB_UPG_START);
    const int startReads = mHid.ReadCalls();
    EXPECT_EQ(mDevice->UpgradeStart(path.c_str()), UPG_RESULT_NOT_READY);
    // One from the first update and one from this attempt: the start command is not repeated after
    // its time-out.
    EXPECT_EQ(WritesOf(MCMD_MCU, MCU_SUB_UPG_START), 2u);
    EXPECT_EQ(mHid.ReadCalls() - startReads, 3) << "the enter's answer, the start's own read, then one look";
}

TEST_F(UpgradeScripted, FailedBlockWriteFailsTheUpdate) {
    const std::wstring path = mFiles.Write("VL42.10_MCU_UPG.bin", MakeImage(1, 62, MakeData(100, 1)));
    ASSERT_EQ(mDevice->UpgradeStart(path.c_str()), UPG_RESULT_OK);
    // Turned on after the start, so that the first write to fail is that of a block.
    mHid.SetFailWrites(true);
    const StepRun run = RunSteps(*mDevice, 100);
    EXPECT_EQ(run.final, UPG_STEP_FAILED);
    // The update must not go on to the pause and wait for an acknowledgement of a block that was
    // not written.
    EXPECT_EQ(run.results.size(), 2u) << "the failed write, then the end";
    EXPECT_EQ(run.StateBeforeEnd(), UPG_FAIL);
}

TEST_F(UpgradeScripted, StepWithoutAnUpdateRests) {
    const DWORD before = GetTickCount();
    for (int i = 0; i < 5; ++i) mDevice->UpgradeStep();
    // Each step without an update sleeps at least kUpgIdleStepMs, so a caller that steps in a loop
    // does not spin.
    EXPECT_GE(GetTickCount() - before, 5 * DspDevice::kUpgIdleStepMs);
    // This fixture makes no handshake, so any write recorded here would come from the idle steps.
    EXPECT_TRUE(mHid.Writes().empty());
}

}  // namespace
