// DspDevice against a scripted HID backend: opening, closing, sending, reading, the
// receive path, the queue and worker, and the link's one-request-at-a-time rule.
#include "device/dsp_device.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "device/thread.h"
#include "link_test_support.h"
#include "platform/clock.h"
#include "scripted_hid.h"

namespace {

using link_test::Contains;
using link_test::CountOf;
using link_test::LogCapture;
using link_test::TestDevice;
using testing_hid::Bytes;
using testing_hid::MakeFrame;
using testing_hid::ScriptedHid;

constexpr double kSpeed = 50.0;      // 10 s of program time pass in 200 ms
constexpr DWORD kLongWaitMs = 60000; // upper bound for waits that should end much sooner

class Link : public ::testing::Test {
protected:
    Link() : clock(kSpeed), scopedClock(&clock) { hid::SetBackend(&fake); }
    ~Link() override {
        device.reset();
        hid::SetBackend(nullptr);
    }
    void SetUp() override { device = std::make_unique<TestDevice>(); }

    void openDevice() {
        device->OpenHIDDevice();
        ASSERT_TRUE(device->IsOpen());
    }
    std::uint8_t* in() { return device->mInReport.get(); }

    platform::ScaledClock clock;
    platform::ScopedClock scopedClock;
    ScriptedHid fake;
    std::unique_ptr<TestDevice> device;
};

// --- opening and closing ---

TEST_F(Link, ClosedAtFirstAndClosingAClosedDeviceDoesNothing) {
    LogCapture log;
    EXPECT_FALSE(device->IsOpen());
    device->CloseHIDDevice(true);
    EXPECT_TRUE(fake.Events().empty());
    std::wstring text = log.Text();
    EXPECT_FALSE(Contains(text, L"PC_Connect"));
    EXPECT_FALSE(Contains(text, L"CloseHIDDevice!"));
}

TEST_F(Link, OpenIsRefusedWhenThreeOrMoreStringsFail) {
    const struct {
        int failing;
        bool opens;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        LogCapture log;
        fake.SetFailingStrings(c.failing);
        device->OpenHIDDevice();
        EXPECT_EQ(device->IsOpen(), c.opens);
        EXPECT_EQ(fake.IsOpenNow(), c.opens);  // a refused device is closed again
        device->CloseHIDDevice(false);
        std::wstring text = log.Text();
        EXPECT_EQ(Contains(text, L"read HID info error, unable open device correctly\n"), !c.opens);
        EXPECT_EQ(Contains(text, L"Unable to read manufacturer string\n"), c.failing >= 1);
        EXPECT_EQ(Contains(text, L"Unable to read indexed string 1\n"), c.failing >= 4);
        EXPECT_TRUE(Contains(text, L"Product String: "));
    }
    EXPECT_EQ(fake.Misuses(), 0);
}

TEST_F(Link, OpenLogsTheStrings) {
    LogCapture log;
    openDevice();
    // The serial number's line is written in two pieces.
    std::wstring text = link_test::WithoutWorkerStart(log.Text());
    EXPECT_TRUE(Contains(text, L"Product String: VL42.10\n"));
    EXPECT_TRUE(Contains(text, L"Serial Number String: (48) 0042\n"));
    EXPECT_TRUE(Contains(text, L"Indexed String 1: index\n"));
    EXPECT_FALSE(Contains(text, L"Manufacturer String"));  // standard output only
}

TEST_F(Link, OpenFailsWithoutDevice) {
    LogCapture log;
    fake.SetRefuseOpen(true);
    device->OpenHIDDevice();
    EXPECT_FALSE(device->IsOpen());
    EXPECT_TRUE(Contains(log.Text(), L"unable to open device\n"));
    EXPECT_TRUE(Contains(log.Text(), L"open error: scripted failure\n"));  // the backend's reason
}

TEST_F(Link, CloseWithGoodbyeTellsTheDeviceThatThePcLeaves) {
    openDevice();
    LogCapture log;
    device->CloseHIDDevice(true);
    EXPECT_FALSE(device->IsOpen());
    EXPECT_FALSE(fake.IsOpenNow());
    auto writes = fake.Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(Bytes(writes[0].begin(), writes[0].begin() + 9),
              (Bytes{0x00, 0xAA, 0x55, 0x04, 0x03, 0x1F, 0xBB, 0x00, 0x1F}));
    EXPECT_EQ(fake.ReadCalls(), 0);  // the goodbye reads no reply
    std::wstring text = log.Text();
    EXPECT_TRUE(Contains(text, L"PC_Connect = 0\n"));
    EXPECT_TRUE(Contains(text, L"CloseHIDDevice!\n"));

    openDevice();
    device->CloseHIDDevice(false);
    EXPECT_EQ(fake.Writes().size(), 1u);
    EXPECT_FALSE(device->IsOpen());
}

// --- sending ---

TEST_F(Link, SendWritesTheWholeReport) {
    EXPECT_FALSE(device->SendCtrlCommand(1, 0x00, 0x66, nullptr, 0));  // no device
    openDevice();
    ASSERT_TRUE(device->SendCtrlCommand(1, 0x00, 0x66, nullptr, 0));
    const std::uint8_t eq[] = {0x00, 0x00, 0x02, 0x05, 0x03, 0xE8, 0x05, 0x08, 0x0E, 0x05};
    ASSERT_TRUE(device->SendCtrlCommand(1, 0x06, 0xBB, eq, sizeof eq));
    auto writes = fake.Writes();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].size(), 65u);
    EXPECT_EQ(Bytes(writes[0].begin(), writes[0].begin() + 8), (Bytes{0x00, 0xAA, 0x55, 0x03, 0x01, 0x00, 0x66, 0x96}));
    EXPECT_EQ(writes[1][3], 13);
    EXPECT_EQ(Bytes(writes[1].begin() + 7, writes[1].begin() + 17), Bytes(eq, eq + sizeof eq));
    unsigned sum = 0;
    for (std::size_t i = 3; i <= 17; ++i) sum += writes[1][i];
    EXPECT_EQ(sum % 256, 0u);
    EXPECT_EQ(device->WRITE_ROPRT.load(), 0);
}

TEST_F(Link, PayloadLongerThanAReportIsRefused) {
    openDevice();
    Bytes big(58, 0x42);
    EXPECT_FALSE(device->SendCtrlCommand(1, 0x3D, 0xBB, big.data(), 58));
    EXPECT_TRUE(fake.Writes().empty());
    EXPECT_TRUE(device->SendCtrlCommand(1, 0x3D, 0xBB, big.data(), 57));
}

TEST_F(Link, WriteErrorIsReportedAndClearsTheBusyFlag) {
    openDevice();
    LogCapture log;
    fake.SetFailWrites(true);
    EXPECT_FALSE(device->SendCtrlCommand(3, 0x08, 0xBB, nullptr, 0));
    EXPECT_EQ(device->WRITE_ROPRT.load(), 0);
    std::wstring text = log.Text();
    EXPECT_TRUE(Contains(text, L"errot = scripted failure\n"));
    // The send path stamps the time: year.month.day hour:minute:second:millisecond.
    EXPECT_TRUE(std::regex_search(
        text, std::wregex(L"(^|\\n)\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d+:\\d+:\\d+\\nSendCtrlCommand\\n")));
    fake.SetFailWrites(false);
    EXPECT_TRUE(device->SendCtrlCommand(3, 0x08, 0xBB, nullptr, 0));
}

// --- reading and the receive path ---

TEST_F(Link, ReadOnASilentDeviceTimesOut) {
    openDevice();
    const DWORD t0 = GetTickCount();
    EXPECT_FALSE(device->ReadHIDData(in(), 500));
    EXPECT_GE(GetTickCount() - t0, 500u);
    // One read given the whole 500 ms ran out (not the time taken, which a loaded machine adds to).
    EXPECT_EQ(fake.ExpiredReadTimeouts(), std::vector<int>{500});
    EXPECT_EQ(fake.ReadCalls(), 1);
    EXPECT_EQ(device->mBytesRead.load(), 0);
    EXPECT_EQ(device->mReadBusy.load(), 0);
}

TEST_F(Link, ReadWithoutDeviceReturnsAtOnce) {
    EXPECT_FALSE(device->SendImmediate(MCMD_DSP, DSP_SUB_MAIN_VOLUME, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT));
    EXPECT_EQ(fake.ReadCalls(), 0);  // nothing to wait on
    EXPECT_TRUE(fake.Events().empty());
}

TEST_F(Link, FrameSplitOverTwoReadsIsDispatchedOnceAfterTheSecond) {
    openDevice();
    fake.QueueInput({0x00, 0xAA, 0x55, 0x03});
    fake.QueueInput({0x01, 0x00, 0x66, 0x96, 0x00, 0x00});
    ASSERT_TRUE(device->ReadHIDData(in(), 500));
    EXPECT_EQ(device->mBytesRead.load(), 4);
    EXPECT_EQ(device->RxStatistics().dispatched, 0u);
    ASSERT_TRUE(device->ReadHIDData(in(), 500));
    EXPECT_EQ(device->RxStatistics().dispatched, 1u);
    ASSERT_FALSE(device->ReadHIDData(in(), 500));
    EXPECT_EQ(device->RxStatistics().dispatched, 1u);
}

TEST_F(Link, BadChecksumCostsOnlyItsFrame) {
    openDevice();
    Bytes bad = MakeFrame(1, {0x02, 0xDD, 0x10});
    bad.back() ^= 0x04;
    Bytes report = bad;
    Bytes good = MakeFrame(1, {0x02, 0xDD, 0x10});
    report.insert(report.end(), good.begin(), good.end());
    fake.QueueInput(report);
    EXPECT_TRUE(device->ReadHIDData(in(), 500));  // bytes were read
    auto stats = device->RxStatistics();
    EXPECT_EQ(stats.badChecksum, 1u);
    EXPECT_EQ(stats.dispatched, 1u);
}

TEST_F(Link, FramesWithoutSubCommandAndOperationTypeAreDropped) {
    openDevice();
    Bytes report = {0xAA, 0x55, 0x01, 0x01, 0xFE,         // L = 1
                    0xAA, 0x55, 0x02, 0x01, 0x05, 0xF8};  // L = 2
    Bytes good = MakeFrame(3, {0x08, 0xEE, 0x0A});
    report.insert(report.end(), good.begin(), good.end());
    fake.QueueInput(report);
    ASSERT_TRUE(device->ReadHIDData(in(), 500));
    auto stats = device->RxStatistics();
    EXPECT_EQ(stats.tooShort, 2u);
    EXPECT_EQ(stats.dispatched, 1u);
}

TEST_F(Link, GroupsWithoutDecoderAreParsedAndIgnored) {
    openDevice();
    Bytes report = MakeFrame(4, {0x01, 0xDD, 0x07});
    Bytes good = MakeFrame(7, {0x01, 0xDD, 0x07});
    report.insert(report.end(), good.begin(), good.end());
    fake.QueueInput(report);
    ASSERT_TRUE(device->ReadHIDData(in(), 500));
    EXPECT_EQ(device->RxStatistics().dispatched, 2u);
    EXPECT_EQ(device->RxStatistics().badChecksum, 0u);
}

TEST_F(Link, FrameCutOffByAnUnplugDoesNotSwallowTheNextConnectionsReply) {
    openDevice();
    fake.QueueInput({0xAA, 0x55, 0x28, 0x03, 0x08, 0xDD});  // a long frame, then the device goes
    ASSERT_TRUE(device->ReadHIDData(in(), 500));
    device->CloseHIDDevice(false);
    openDevice();
    fake.QueueInput(MakeFrame(3, {0x08, 0xEE, 0x0A}));
    ASSERT_TRUE(device->ReadHIDData(in(), 500));
    EXPECT_EQ(device->RxStatistics().dispatched, 1u);
}

TEST_F(Link, RingKeepsUnreadBytesWhenFull) {
    for (int i = 0; i < 1030; ++i) device->PushRxByte(static_cast<std::uint8_t>(i));
    EXPECT_EQ(device->RxStatistics().ringOverflow, 7u);
    EXPECT_EQ(device->mRxWriteIndex, 1023u);
    EXPECT_EQ(device->mRxRing[1022], static_cast<std::uint8_t>(1022));
}

TEST_F(Link, ReadErrorEndsTheReadAtOnce) {
    openDevice();
    fake.Unplug();
    EXPECT_FALSE(device->ReadHIDData(in(), READ_TIMEOUT_DEFAULT));
    EXPECT_EQ(fake.ReadCalls(), 1);  // no retry loop
    EXPECT_EQ(fake.ExpiredReadTimeouts(), std::vector<int>{});  // ended by the error, not a time-out
    EXPECT_EQ(device->mBytesRead.load(), 0);
    EXPECT_EQ(device->mReadBusy.load(), 0);
}

TEST_F(Link, UnplugDuringARequestEndsItAsFailed) {
    openDevice();
    bool result = true;
    std::thread requester([&] {
        result = device->SendImmediate(MCMD_DSP, DSP_SUB_MAIN_VOLUME, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
    });
    ASSERT_TRUE(fake.WaitForReads(1, kLongWaitMs));
    fake.Unplug();
    requester.join();
    EXPECT_FALSE(result);
    // The read was ended by the unplug, not by its time-out, and not read again.
    EXPECT_EQ(fake.ExpiredReadTimeouts(), std::vector<int>{});
    EXPECT_EQ(fake.ReadCalls(), 1);
    device->CloseHIDDevice(true);  // the goodbye fails quietly; the handle is closed
    EXPECT_FALSE(device->IsOpen());
    EXPECT_EQ(fake.Misuses(), 0);
}

TEST_F(Link, PasswordNeverReachesTheLog) {
    openDevice();
    fake.SetReplyRule([](const Bytes& report) {
        Bytes reply = MakeFrame(3, {0x0D, 0xDD, 'h', 'u', 'n', 't', 'e', 'r', '2'});
        return report[5] == 0x0D ? std::vector<Bytes>{reply} : testing_hid::AckEverything(report);
    });
    LogCapture log;
    const std::uint8_t pwd[] = {7, 'h', 'u', 'n', 't', 'e', 'r', '2'};
    device->SendImmediate(MCMD_MCU, MCU_SUB_PASSWORD, OP_SET, pwd, sizeof pwd, READ_TIMEOUT_DEFAULT);
    device->EnableCmdQueue();
    auto p = TestDevice::MakePayload(sizeof pwd);
    std::copy(pwd, pwd + sizeof pwd, p.get());
    device->Enqueue(MCMD_MCU, MCU_SUB_PASSWORD, OP_SET, std::move(p), sizeof pwd);
    ASSERT_TRUE(fake.WaitForWrites(2, kLongWaitMs));
    ASSERT_TRUE(fake.WaitForReads(2, kLongWaitMs));
    device->DisableCmdQueue();
    device->CloseHIDDevice(false);  // waits for the worker's request
    std::wstring text = log.Text();
    EXPECT_FALSE(Contains(text, L"68 75 6e 74"));
    EXPECT_FALSE(Contains(text, L"(0x68)"));
    EXPECT_TRUE(Contains(text, L"aa 55 0b 03 0d bb ** ** ** ** ** ** ** ** ** 00"));  // values and checksum
    EXPECT_TRUE(Contains(text, L"aa 55 0a 03 0d dd ** ** ** ** ** ** ** **"));
    EXPECT_TRUE(Contains(text, L"cmd_data[0](0x**) "));
}

// --- the queue and the worker ---

TEST_F(Link, QueuedModeOffDropsCommandsForGood) {
    openDevice();
    fake.SetReplyRule(testing_hid::AckEverything);
    for (std::uint8_t sub = 1; sub <= 3; ++sub)
        device->Submit(MCMD_DSP, sub, OP_SET, TestDevice::MakePayload(1), 1, false, 500);
    EXPECT_EQ(device->mCmdQueue.size_approx(), 0u);
    device->EnableCmdQueue();
    device->Submit(MCMD_DSP, DSP_SUB_MUTE_CH, OP_SET, TestDevice::MakePayload(1), 1, false, 500);
    ASSERT_TRUE(fake.WaitForWrites(1, kLongWaitMs));
    ASSERT_TRUE(fake.WaitForReads(1, kLongWaitMs));
    Sleep(100);  // the worker would have sent anything else by now
    auto writes = fake.Writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0][5], 0x09);
}

TEST_F(Link, QueueKeepsOrderPastItsCapacity) {
    openDevice();
    fake.SetReplyRule(testing_hid::AckEverything);
    device->EnableCmdQueue();
    constexpr int kCount = 300;
    {
        auto busy = device->LockLink();  // a slow device: the worker cannot send meanwhile
        for (int i = 0; i < kCount; ++i) {
            auto p = TestDevice::MakePayload(2);
            p[0] = static_cast<std::uint8_t>(i >> 8);
            p[1] = static_cast<std::uint8_t>(i);
            device->Enqueue(MCMD_DSP, DSP_SUB_EQ, OP_SET, std::move(p), 2);
        }
        EXPECT_GE(device->mCmdQueue.size_approx(), static_cast<std::size_t>(kCount - 1));  // past 256
    }
    ASSERT_TRUE(fake.WaitForWrites(kCount, kLongWaitMs * 10));
    auto writes = fake.Writes();
    ASSERT_EQ(writes.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) ASSERT_EQ((writes[i][7] << 8) | writes[i][8], i) << i;
}

TEST_F(Link, QueuedCommandWithoutReplyCostsOneTimeOut) {
    openDevice();
    int seen = 0;
    fake.SetReplyRule([&seen](const Bytes& report) {
        return ++seen == 1 ? std::vector<Bytes>{} : testing_hid::AckEverything(report);
    });
    device->EnableCmdQueue();
    // Built with a direct time-out of 500 ms: queued, the reply is awaited for 10 s.
    device->Submit(MCMD_DSP, DSP_SUB_SOURCE, OP_SET, TestDevice::MakePayload(1), 1, false, READ_TIMEOUT_SHORT);
    device->Submit(MCMD_DSP, DSP_SUB_MAIN_VOLUME, OP_SET, TestDevice::MakePayload(1), 1, false, READ_TIMEOUT_SHORT);
    ASSERT_TRUE(fake.WaitForWrites(2, kLongWaitMs));
    auto events = fake.Events();
    std::vector<ScriptedHid::Event> writes;
    for (auto& e : events)
        if (e.kind == 'W') writes.push_back(e);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].data[5], 0x02);
    EXPECT_GE(writes[1].tick - writes[0].tick, DspDevice::kQueuedReadTimeoutMs);
    // The first command's one read ran out at the queue's time-out, not the 500 ms it was
    // built with, and not twice.
    EXPECT_EQ(fake.ExpiredReadTimeouts(), std::vector<int>{static_cast<int>(DspDevice::kQueuedReadTimeoutMs)});
}

TEST_F(Link, DestroyingTheDeviceStopsTheWorkerWithinOneTimeOut) {
    openDevice();  // a silent device: no reply ever comes
    LogCapture log;
    device->EnableCmdQueue();
    for (std::uint8_t sub = 1; sub <= 3; ++sub) device->Enqueue(MCMD_DSP, sub, OP_SET, TestDevice::MakePayload(1), 1);
    ASSERT_TRUE(fake.WaitForReads(1, kLongWaitMs));  // the first is sent, its reply awaited
    device.reset();
    // The worker stopped after the one read in progress ran out, reading no more.
    EXPECT_EQ(fake.ExpiredReadTimeouts(), std::vector<int>{static_cast<int>(DspDevice::kQueuedReadTimeoutMs)});
    EXPECT_EQ(fake.ReadCalls(), 1);
    EXPECT_EQ(fake.Writes().size(), 1u);  // the other two were freed unsent
    std::wstring text = log.Text();
    EXPECT_EQ(CountOf(text, L"get mcmd 0x01 subcmd "), 3u);
    // Each command left over is logged as the worker logs the ones it sends: one line.
    EXPECT_TRUE(Contains(text, L"len 0x01 cmd_data[0](0x00) \nget mcmd 0x01 subcmd 0x03 optype 0xbb len 0x01 "
                               L"cmd_data[0](0x00) \nMcuCmdThread end\n"));
}

TEST_F(Link, CloseFromAnotherThreadWaitsForTheReadInProgress) {
    openDevice();  // silent: the read runs to its time-out
    bool result = true;
    std::thread requester([&] {
        result = device->SendImmediate(MCMD_SCENE, SCENE_SUB_SAVE, OP_SET, nullptr, 0, READ_TIMEOUT_SCENE);
    });
    ASSERT_TRUE(fake.WaitForReads(1, kLongWaitMs));
    device->CloseHIDDevice(true);
    EXPECT_FALSE(device->IsOpen());
    EXPECT_EQ(fake.ExpiredReadTimeouts(), std::vector<int>{READ_TIMEOUT_SCENE});  // the one read, run to its end
    requester.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(fake.Misuses(), 0);  // never closed under the read, never used after the close
    std::string kinds;
    for (auto& e : fake.Events()) kinds += e.kind;
    EXPECT_EQ(kinds, "WTWC");  // request, its time-out, goodbye, close
}

TEST_F(Link, CloseDuringQueuedTrafficWaitsForOneRequestOnly) {
    openDevice();  // silent: every queued command would wait a full time-out
    device->EnableCmdQueue();
    for (std::uint8_t sub = 1; sub <= 4; ++sub) device->Enqueue(MCMD_DSP, sub, OP_SET, TestDevice::MakePayload(1), 1);
    ASSERT_TRUE(fake.WaitForReads(1, kLongWaitMs));
    device->CloseHIDDevice(true);
    EXPECT_FALSE(device->IsOpen());
    // The close waited for the one read in progress, then no other command was read for.
    EXPECT_EQ(fake.ExpiredReadTimeouts(), std::vector<int>{static_cast<int>(DspDevice::kQueuedReadTimeoutMs)});
    EXPECT_EQ(fake.ReadCalls(), 1);
    auto writes = fake.Writes();
    ASSERT_EQ(writes.size(), 2u);  // the first queued command, then the goodbye
    EXPECT_EQ(writes[1][5], 0x1F);
    EXPECT_EQ(fake.Misuses(), 0);
}

TEST_F(Link, OnlyOneRequestIsInFlight) {
    openDevice();
    fake.SetReplyRule(testing_hid::AckEverything);
    device->EnableCmdQueue();
    constexpr int kEach = 40;
    auto direct = [&](std::uint8_t sub) {
        for (int i = 0; i < kEach; ++i) device->SendImmediate(MCMD_DSP, sub, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
    };
    std::thread a(direct, 0x02), b(direct, 0x04);
    for (int i = 0; i < kEach; ++i) device->Enqueue(MCMD_DSP, DSP_SUB_EQ, OP_SET, TestDevice::MakePayload(1), 1);
    a.join();
    b.join();
    ASSERT_TRUE(fake.WaitForWrites(3 * kEach, kLongWaitMs * 10));
    ASSERT_TRUE(fake.WaitForReads(3 * kEach, kLongWaitMs));
    device->CloseHIDDevice(false);
    std::string kinds;
    for (auto& e : fake.Events()) kinds += e.kind;
    std::string expected;
    for (int i = 0; i < 3 * kEach; ++i) expected += "WR";
    EXPECT_EQ(kinds, expected + "C");  // every write is followed by its own read
    EXPECT_EQ(fake.MaxConcurrentCalls(), 1);
    EXPECT_EQ(device->RxStatistics().dispatched, static_cast<std::uint32_t>(3 * kEach));
}

// --- the thread wrapper ---

void setFlag(std::atomic<int>* flag) {
    Sleep(50);
    flag->store(1);
}

TEST(ThreadWrapper, RunsTheFunctionWithItsObjectAndJoins) {
    std::atomic<int> flag{0};
    {
        Thread t(&setFlag, &flag);
        EXPECT_TRUE(t.Started());
        t.Join();
        EXPECT_EQ(flag.load(), 1);
        t.Join();  // a second join does nothing
    }
    std::atomic<int> other{0};
    { Thread t(&setFlag, &other); }  // the destructor joins
    EXPECT_EQ(other.load(), 1);
}

}  // namespace
