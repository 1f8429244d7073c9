// DspDevice against the virtual processor: what reaches the device, what comes back, and
// the device's faults (lost, late, split, corrupt replies, unplugging).
#include <gtest/gtest.h>

#include <thread>

#include "device/dsp_device.h"
#include "link_test_support.h"
#include "platform/clock.h"
#include "sim/virtual_processor.h"
#include "tests/support/device_on_sim.h"
#include "tests/support/wait.h"

namespace {

using link_test::TestDevice;

constexpr DWORD kLongWaitMs = 60000;

class SimLink : public testsupport::DeviceOnSim<TestDevice> {
protected:
    bool handshake() {
        return device->SendImmediate(MCMD_MCU, MCU_SUB_HANDSHAKE, OP_SET, nullptr, 0, READ_TIMEOUT_DEFAULT);
    }
    std::uint32_t dispatched() const { return device->RxStatistics().dispatched; }
};

TEST_F(SimLink, StringRuleDecidesTheOpen) {
    vp.SetFailingStrings(2);
    Open();
    device->CloseHIDDevice(false);
    vp.SetFailingStrings(3);
    device->OpenHIDDevice();
    EXPECT_FALSE(device->IsOpen());
    EXPECT_FALSE(vp.IsOpenNow());
    vp.SetFailingStrings(0);
    vp.SetRefuseOpen(true);
    device->OpenHIDDevice();
    EXPECT_FALSE(device->IsOpen());
}

TEST_F(SimLink, ImmediateRequestReadsItsReplyOnTheCallersThread) {
    Open();
    ASSERT_TRUE(handshake());
    auto frames = vp.ReceivedFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].group, MCMD_MCU);
    EXPECT_EQ(frames[0].subCommand, MCU_SUB_HANDSHAKE);
    EXPECT_EQ(frames[0].opType, OP_SET);
    EXPECT_TRUE(frames[0].payload.empty());
    EXPECT_EQ(vp.RepliesSent(), 1u);
    EXPECT_EQ(dispatched(), 1u);
    EXPECT_EQ(device->RxStatistics().badChecksum, 0u);
}

TEST_F(SimLink, ReplyFaultsCostOnlyTheirFrame) {
    Open();
    vp.CorruptNextReply();
    EXPECT_TRUE(handshake());  // bytes came, the frame was dropped
    EXPECT_EQ(dispatched(), 0u);
    EXPECT_EQ(device->RxStatistics().badChecksum, 1u);

    vp.PrefixNextReply({0x12, 0xAA, 0x34});
    EXPECT_TRUE(handshake());
    EXPECT_EQ(dispatched(), 1u);

    // A frame that runs over the end of a report: 61 stray bytes put its L at the report's
    // last byte. (The processor's input reports are always 64 bytes, so a frame is split
    // only at a report's end.)
    vp.PrefixNextReply(std::vector<std::uint8_t>(61, 0x00));
    EXPECT_TRUE(handshake());
    EXPECT_EQ(dispatched(), 1u);  // only the first part has been read
    EXPECT_TRUE(device->ReadHIDData(device->mInReport.get(), 500));
    EXPECT_EQ(dispatched(), 2u);
    EXPECT_EQ(device->RxStatistics().badChecksum, 1u);
}

TEST_F(SimLink, SplitReplyAfterLongStrayBytesIsCompletedByTheNextRead) {
    Open();
    // 70 stray bytes fill the first report and part of the second; the frame still breaks
    // only at a report's end, after its length byte.
    vp.PrefixNextReply(std::vector<std::uint8_t>(70, 0x00));
    vp.SplitNextReply();
    EXPECT_TRUE(handshake());
    int reads = 1;
    while (dispatched() == 0 && reads < 4 && device->ReadHIDData(device->mInReport.get(), 500)) ++reads;
    EXPECT_EQ(reads, 3);  // stray bytes, stray bytes and the frame's head, the frame's rest
    EXPECT_EQ(dispatched(), 1u);
    EXPECT_EQ(device->RxStatistics().badChecksum, 0u);
}

TEST_F(SimLink, LostReplyCostsTheWholeTimeOut) {
    Open();
    vp.ClearRecording();
    vp.DropNextReplies(1);
    const DWORD t0 = GetTickCount();
    EXPECT_FALSE(handshake());
    EXPECT_GE(GetTickCount() - t0, READ_TIMEOUT_DEFAULT);
    // The one read ran out at the request's time-out, and no second was waited for (the
    // reads that ran out, not the time taken, which a loaded machine adds to).
    EXPECT_EQ(vp.ExpiredReadTimeouts(), std::vector<int>{static_cast<int>(READ_TIMEOUT_DEFAULT)});
    EXPECT_TRUE(handshake());  // the link goes on with the next request
    EXPECT_EQ(vp.ExpiredReadTimeouts().size(), 1u);
}

TEST_F(SimLink, LateReplyWithinTheTimeOutIsRead) {
    Open();
    vp.DelayNextReply(3000);
    EXPECT_TRUE(handshake());
    EXPECT_EQ(dispatched(), 1u);
}

TEST_F(SimLink, QueuedCommandsReachTheDeviceInOrder) {
    Open();
    device->EnableCmdQueue();
    for (std::uint8_t ch = 0; ch < 20; ++ch) {
        auto p = TestDevice::MakePayload(5);
        p[2] = ch;  // scene, source, ch_x, ch_y, mute
        p[3] = ch;
        device->Enqueue(MCMD_DSP, DSP_SUB_MUTE_CH, OP_SET, std::move(p), 5);
    }
    ASSERT_TRUE(testsupport::WaitUntil([&] { return vp.RepliesSent() >= 20; }, kLongWaitMs));
    auto frames = vp.ReceivedFrames();
    ASSERT_EQ(frames.size(), 20u);
    for (std::uint8_t ch = 0; ch < 20; ++ch) {
        EXPECT_EQ(frames[ch].subCommand, DSP_SUB_MUTE_CH);
        ASSERT_EQ(frames[ch].payload.size(), 5u);
        EXPECT_EQ(frames[ch].payload[2], ch);
    }
    EXPECT_TRUE(testsupport::WaitUntil([&] { return dispatched() == 20; }, kLongWaitMs));
}

TEST_F(SimLink, QueuedModeOffSendsNothing) {
    Open();
    for (int i = 0; i < 3; ++i)
        device->Submit(MCMD_DSP, DSP_SUB_MUTE, OP_SET, TestDevice::MakePayload(1), 1, false, 500);
    device->EnableCmdQueue();
    // A command queued now goes after anything the three had left in the queue: once it
    // has arrived, so would have they.
    device->Enqueue(MCMD_DSP, DSP_SUB_MUTE_CH, OP_SET, TestDevice::MakePayload(5), 5);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return vp.RepliesSent() >= 1; }, kLongWaitMs));
    const auto frames = vp.ReceivedFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].subCommand, DSP_SUB_MUTE_CH);
}

TEST_F(SimLink, UnplugDuringARequestEndsItWithoutWaiting) {
    Open();
    vp.UnplugAfterReports(1);  // the request is taken, its answer never leaves
    vp.ClearRecording();
    EXPECT_FALSE(handshake());
    EXPECT_EQ(vp.ExpiredReadTimeouts(), std::vector<int>{}) << "ended by the unplug, not a time-out";
    EXPECT_EQ(device->mBytesRead.load(), 0);
    device->CloseHIDDevice(true);
    EXPECT_FALSE(device->IsOpen());
    EXPECT_FALSE(vp.IsOpenNow());
    vp.Replug();
    Open();
    EXPECT_TRUE(handshake());
}

TEST_F(SimLink, CloseFromAnotherThreadLetsTheReadRunToItsTimeOut) {
    Open();
    vp.DropNextReplies(1);
    bool result = true;
    DWORD readTook = 0;
    std::thread requester([&] {
        const DWORD t0 = GetTickCount();
        result = handshake();
        readTook = GetTickCount() - t0;
    });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return vp.WaitingReads() == 1; }, kLongWaitMs));
    device->CloseHIDDevice(true);
    requester.join();
    EXPECT_FALSE(result);
    EXPECT_GE(readTook, READ_TIMEOUT_DEFAULT);  // the handle was not closed under the read
    EXPECT_FALSE(device->IsOpen());
    EXPECT_FALSE(vp.IsOpenNow());
    auto frames = vp.ReceivedFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].group, MCMD_MCU);
    EXPECT_EQ(frames[1].subCommand, MCU_SUB_PC_CONNECT);
    EXPECT_EQ(frames[1].payload, std::vector<std::uint8_t>{0});
}

TEST_F(SimLink, DestroyingTheDeviceWhileTheWorkerWaitsJoinsWithinOneTimeOut) {
    Open();
    vp.DropNextReplies(10);
    device->EnableCmdQueue();
    for (int i = 0; i < 3; ++i) device->Enqueue(MCMD_DSP, DSP_SUB_MUTE, OP_SET, TestDevice::MakePayload(1), 1);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return vp.WaitingReads() == 1; }, kLongWaitMs));
    device.reset();  // the worker ends its read, frees the other two and stops
    // The one read's time-out, not the three commands': the reads that ran out, not the
    // time taken (a loaded machine adds to that).
    EXPECT_EQ(vp.ExpiredReadTimeouts(), std::vector<int>{static_cast<int>(DspDevice::kQueuedReadTimeoutMs)});
    EXPECT_EQ(vp.ReceivedFrames().size(), 1u);
}

}  // namespace
