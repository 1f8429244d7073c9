// The virtual processor's USB side: opening, strings, frames in and out, time-outs, fault
// injection and recording, driven through the HID seam with raw reports.
#include "sim/virtual_processor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "tests/sim/sim_test_util.h"

namespace {

using simtest::Frame;
using simtest::FramesIn;
using simtest::Link;

constexpr std::uint8_t kSet = 0xBB;
constexpr std::uint8_t kGet = 0x66;

// The processor starts closed here, and each test opens it itself, mostly through a Link. Faults
// can thus be set before the first Open. A Link local to the test is destroyed before the fixture,
// so its handle is closed while the processor still exists.
class VirtualProcessorTest : public ::testing::Test {
protected:
    // The clock must stand before the processor in this list, so that it is installed when the
    // processor is built and removed only after it is gone.
    platform::ScaledClock clock{100.0};
    platform::ScopedClock scoped{&clock};
    sim::VirtualProcessor proc;
};

TEST_F(VirtualProcessorTest, OpensOnlyWithTheProcessorsIds) {
    // One id is wrong at a time, first the product and then the vendor, so a check of just one of
    // them would be caught.
    EXPECT_EQ(proc.Open(0x0483, 0x5751), nullptr);
    EXPECT_EQ(proc.Open(0x0484, 0x5750), nullptr);
    // A failed Open yields no handle, so its error text is asked for with a null one.
    EXPECT_STRNE(proc.Error(nullptr), L"");
    hid::Device* dev = proc.Open(0x0483, 0x5750);
    ASSERT_NE(dev, nullptr);
    EXPECT_TRUE(proc.IsOpenNow());
    EXPECT_EQ(proc.Open(0x0483, 0x5750), nullptr);  // one handle at a time
    proc.Close(dev);
    EXPECT_FALSE(proc.IsOpenNow());
}

TEST_F(VirtualProcessorTest, StringsAreReadAndBoundedByTheBuffer) {
    Link link(proc);
    wchar_t buf[256];
    ASSERT_EQ(proc.GetManufacturerString(link.dev, buf, 256), 0);
    EXPECT_STREQ(buf, L"Pelcor");
    ASSERT_EQ(proc.GetProductString(link.dev, buf, 256), 0);
    EXPECT_STREQ(buf, L"VL42.10 DSP");
    ASSERT_EQ(proc.GetSerialNumberString(link.dev, buf, 256), 0);
    EXPECT_NE(buf[0], 0);
    ASSERT_EQ(proc.GetIndexedString(link.dev, 1, buf, 256), 0);
    EXPECT_NE(buf[0], 0);
    // Four characters leave room for three and the terminator, so the product string is cut to its
    // first three and still ends properly.
    wchar_t small[4];
    ASSERT_EQ(proc.GetProductString(link.dev, small, 4), 0);
    EXPECT_STREQ(small, L"VL4");
}

TEST_F(VirtualProcessorTest, AnswersTheHandshakeInNormalMode) {
    Link link(proc);
    // A write counts 65 bytes because the report id leads the output report; the input report read
    // back has 64 and starts directly with the frame.
    ASSERT_EQ(link.Send(3, 0x08, kSet), 65);
    auto report = link.Read();
    ASSERT_EQ(report.size(), 64u);
    // AA 55 L=7 group 3, body 08 DD 00 62 1 6, checksum.
    const std::vector<std::uint8_t> expected{0xAA, 0x55, 0x07, 0x03, 0x08, 0xDD, 0x00, 62, 1, 6};
    // The ten expected bytes stop short of the checksum at index 10, which FramesIn verifies.
    ASSERT_TRUE(std::equal(expected.begin(), expected.end(), report.begin()));
    auto frames = FramesIn(report);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].checksumOk);
    // Length 7 counts the group and six body bytes. With the two marker bytes, the length byte and
    // the checksum the frame fills indexes 0 to 10, and the rest of the report must be zero.
    for (std::size_t i = 11; i < 64; ++i) EXPECT_EQ(report[i], 0) << i;
}

TEST_F(VirtualProcessorTest, AcknowledgesASetAndSkipsCommandsWithoutReply) {
    Link link(proc);
    EXPECT_EQ(link.Reply(1, 0x04, kSet, {1}), (std::vector<std::uint8_t>{0x04, 0xEE, 0x0A}));
    // The PC's announcement gets no answer.
    link.Send(3, 0x1F, kSet, {1});
    EXPECT_TRUE(link.Read(200).empty());
    // A result of 0 means time-out, while a failed handle would give -1; an empty vector alone
    // does not tell them apart.
    EXPECT_EQ(link.rc, 0);
}

TEST_F(VirtualProcessorTest, IgnoresFramesWithAWrongChecksumAndRecordsTheGoodOnes) {
    Link link(proc);
    auto bad = simtest::CommandReport(3, 0x08, kSet);
    // With an empty payload the checksum sits at index 7, so only the checksum is wrong. The write
    // still succeeds, since the frame is judged after the report has been taken.
    bad[7] ^= 0x01;
    ASSERT_EQ(proc.Write(link.dev, bad.data(), bad.size()), 65);
    EXPECT_TRUE(link.Read(200).empty());
    link.Send(1, 0x02, kSet, {0xFB});
    EXPECT_FALSE(link.Read().empty());

    auto reports = proc.ReceivedReports();
    // Raw reports are recorded whether or not their frame is good, so both are here, while the
    // frame list holds only the second.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0], std::vector<std::uint8_t>(bad.begin(), bad.end()));
    auto frames = proc.ReceivedFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].group, 1);
    EXPECT_EQ(frames[0].subCommand, 0x02);
    EXPECT_EQ(frames[0].opType, kSet);
    EXPECT_EQ(frames[0].payload, std::vector<std::uint8_t>{0xFB});
    EXPECT_EQ(proc.RepliesSent(), 1u);
    proc.ClearRecording();
    EXPECT_TRUE(proc.ReceivedReports().empty());
    EXPECT_TRUE(proc.ReceivedFrames().empty());
}

TEST_F(VirtualProcessorTest, RefusesReportsThatAreNotOutputReports) {
    Link link(proc);
    auto r = simtest::CommandReport(3, 0x08, kSet);
    r[0] = 1;  // wrong report id
    EXPECT_EQ(proc.Write(link.dev, r.data(), r.size()), -1);
    // One byte over the report size. The buffer is all zeros, so its report id is right and only
    // the length can be refused.
    std::vector<unsigned char> tooLong(66, 0);
    EXPECT_EQ(proc.Write(link.dev, tooLong.data(), tooLong.size()), -1);
    EXPECT_STRNE(proc.Error(link.dev), L"");
}

TEST_F(VirtualProcessorTest, ReadTimesOutInProgramTime) {
    Link link(proc);
    const DWORD start = GetTickCount();
    EXPECT_TRUE(link.Read(5000).empty());
    EXPECT_EQ(link.rc, 0);
    // Unsigned subtraction keeps the elapsed time right even if the tick count wraps between the
    // two calls.
    EXPECT_GE(GetTickCount() - start, 5000u);
    // Non-blocking mode makes a read without time-out return at once.
    ASSERT_EQ(proc.SetNonblocking(link.dev, 1), 0);
    // A time-out of -1 would wait without limit in blocking mode, so a return with 0 shows that
    // the mode has changed.
    EXPECT_TRUE(link.Read(-1).empty());
    EXPECT_EQ(link.rc, 0);
}

TEST_F(VirtualProcessorTest, ShortReadBufferTakesThePartThatFits) {
    Link link(proc);
    link.Send(3, 0x08, kSet);
    // Five bytes reach just as far as the sub-command: AA 55 07 03 08.
    unsigned char buf[5] = {};
    ASSERT_EQ(proc.ReadTimeout(link.dev, buf, sizeof buf, 1000), 5);
    EXPECT_EQ(buf[0], 0xAA);
    EXPECT_EQ(buf[4], 0x08);
}

// --- faults, each acting once ---

TEST_F(VirtualProcessorTest, RefuseOpenLastsWhileSet) {
    // Unlike the faults that use themselves up, this one stays until it is cleared, so the second
    // Open must fail too.
    proc.SetRefuseOpen(true);
    EXPECT_EQ(proc.Open(0x0483, 0x5750), nullptr);
    EXPECT_EQ(proc.Open(0x0483, 0x5750), nullptr);
    proc.SetRefuseOpen(false);
    Link link(proc);
    EXPECT_NE(link.dev, nullptr);
}

TEST_F(VirtualProcessorTest, FailingStringsFailOnceInTheirOrder) {
    // The count is spent in the order of the calls below: manufacturer, product and serial number
    // fail, and the indexed string is the first to succeed.
    proc.SetFailingStrings(3);
    Link link(proc);
    wchar_t buf[64];
    EXPECT_EQ(proc.GetManufacturerString(link.dev, buf, 64), -1);
    // The buffer was never initialised, so this zero must have been written by the failing call.
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(proc.GetProductString(link.dev, buf, 64), -1);
    EXPECT_EQ(proc.GetSerialNumberString(link.dev, buf, 64), -1);
    EXPECT_EQ(proc.GetIndexedString(link.dev, 1, buf, 64), 0);
    // Once acted, the strings read again.
    EXPECT_EQ(proc.GetManufacturerString(link.dev, buf, 64), 0);
    EXPECT_EQ(proc.GetProductString(link.dev, buf, 64), 0);
}

TEST_F(VirtualProcessorTest, DroppedRepliesAreNeverSent) {
    Link link(proc);
    proc.DropNextReplies(2);
    link.Send(3, 0x08, kSet);
    EXPECT_TRUE(link.Read(100).empty());
    link.Send(3, 0x08, kSet);
    EXPECT_TRUE(link.Read(100).empty());
    // The count of two is used up, so the third request is answered.
    EXPECT_FALSE(link.Reply(3, 0x08, kSet).empty());
}

TEST_F(VirtualProcessorTest, DelayedReplyBecomesReadableLate) {
    Link link(proc);
    proc.DelayNextReply(20000);
    const DWORD start = GetTickCount();
    link.Send(3, 0x08, kSet);
    // This read gives up after 1000 ms of the 20000 ms delay. The reply must survive that
    // time-out, and the next read waits long enough to get it.
    EXPECT_TRUE(link.Read(1000).empty());
    auto report = link.Read(30000);
    EXPECT_FALSE(report.empty());
    EXPECT_GE(GetTickCount() - start, 20000u);
    // The next reply comes at once again.
    EXPECT_FALSE(link.Reply(3, 0x08, kSet).empty());
}

TEST_F(VirtualProcessorTest, SplitReplySpansTwoReports) {
    Link link(proc);
    proc.SplitNextReply();
    link.Send(3, 0x08, kSet);
    auto first = link.Read();
    auto second = link.Read();
    ASSERT_EQ(first.size(), 64u);
    ASSERT_EQ(second.size(), 64u);
    // The first part ends the first report: the frame's length byte is its last byte.
    EXPECT_EQ(first[61], 0xAA);
    EXPECT_EQ(first[62], 0x55);
    EXPECT_EQ(first[63], 0x07);
    for (std::size_t i = 0; i < 61; ++i) EXPECT_EQ(first[i], 0) << i;
    EXPECT_TRUE(FramesIn(first).empty()) << "no whole frame in the first report";
    // The two reports read one after the other hold exactly one good frame.
    std::vector<std::uint8_t> joined(first);
    // Joined, the 11-byte frame lies at indexes 61 to 71 and crosses the report boundary at 64.
    joined.insert(joined.end(), second.begin(), second.end());
    auto frames = FramesIn(joined);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].checksumOk);
    EXPECT_EQ(frames[0].body[0], 0x08);
    EXPECT_FALSE(link.Reply(3, 0x08, kSet).empty());
}

TEST_F(VirtualProcessorTest, CorruptedReplyCarriesAWrongChecksumOnce) {
    Link link(proc);
    proc.CorruptNextReply();
    // Ask is needed here because Reply returns nothing for a frame with a bad checksum, which
    // would look like no answer at all.
    auto frames = link.Ask(3, 0x08, kSet);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FALSE(frames[0].checksumOk);
    EXPECT_EQ(frames[0].body[0], 0x08);
    // The fault has acted once, so this reply must be good again.
    EXPECT_FALSE(link.Reply(3, 0x08, kSet).empty());
}

TEST_F(VirtualProcessorTest, StrayBytesComeBeforeTheFrame) {
    Link link(proc);
    // The stray 0xAA is followed by 0x34 and not 0x55, so a reader that takes a single 0xAA for
    // the start of a frame would go wrong here.
    proc.PrefixNextReply({0x12, 0xAA, 0x34});
    link.Send(3, 0x08, kSet);
    auto report = link.Read();
    ASSERT_GE(report.size(), 5u);
    EXPECT_EQ(report[0], 0x12);
    EXPECT_EQ(report[1], 0xAA);
    EXPECT_EQ(report[2], 0x34);
    EXPECT_EQ(report[3], 0xAA);
    EXPECT_EQ(report[4], 0x55);
    auto frames = FramesIn(report);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].checksumOk);
    EXPECT_EQ(link.Reply(3, 0x08, kSet).size(), 6u);
}

TEST_F(VirtualProcessorTest, UnaskedReportIsReadableAtOnce) {
    Link link(proc);
    proc.SendUnasked(3, {0x60, 0xDD});
    // With a time-out of 0 the read cannot wait, so the report must already be queued.
    auto frames = FramesIn(link.Read(0));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].checksumOk);
    EXPECT_EQ(frames[0].group, 3);
    EXPECT_EQ(frames[0].body, (std::vector<std::uint8_t>{0x60, 0xDD}));
    // It waits ahead of the answer to the next request.
    proc.SendUnasked(7, {0x01, 0xDD, 5});
    // Ask reads one report only. It gets the queued group 7 report, and the handshake's own answer
    // stays behind it.
    auto next = link.Ask(3, 0x08, kSet);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].group, 7);
}

TEST_F(VirtualProcessorTest, UnplugMakesTheHandleFailUntilReplug) {
    Link link(proc);
    proc.UnplugNow();
    EXPECT_FALSE(proc.IsPluggedIn());
    EXPECT_EQ(link.Send(3, 0x08, kSet), -1);
    EXPECT_TRUE(link.Read(100).empty());
    // The read must fail with -1 and not end as a time-out, which would give 0.
    EXPECT_EQ(link.rc, -1);
    EXPECT_EQ(proc.Open(0x0483, 0x5750), nullptr);
    proc.Replug();
    EXPECT_TRUE(proc.IsPluggedIn());
    // The first link still holds its dead handle here, and that must not keep a new one from
    // opening.
    Link again(proc);
    ASSERT_NE(again.dev, nullptr);
    EXPECT_FALSE(again.Reply(3, 0x08, kSet).empty());
}

TEST_F(VirtualProcessorTest, UnplugAfterReportsTakesThatManyReports) {
    Link link(proc);
    // The count includes the report that triggers the unplugging: the first is answered, the
    // second is taken and recorded but gets no answer, and the third is refused.
    proc.UnplugAfterReports(2);
    EXPECT_FALSE(link.Reply(3, 0x08, kSet).empty());
    EXPECT_EQ(link.Send(1, 0x04, kSet, {1}), 65);  // taken, but its answer never leaves
    EXPECT_TRUE(link.Read(100).empty());
    EXPECT_EQ(link.rc, -1);
    EXPECT_EQ(link.Send(3, 0x08, kSet), -1);
    // The refused third write is not recorded.
    EXPECT_EQ(proc.ReceivedReports().size(), 2u);
}

TEST_F(VirtualProcessorTest, NotReadyAcknowledgementsActForTheirCount) {
    Link link(proc);
    proc.ReplyNotReady(1);
    EXPECT_EQ(link.Reply(1, 0x04, kSet, {1}), (std::vector<std::uint8_t>{0x04, 0xEE, 0x60}));
    EXPECT_EQ(link.Reply(1, 0x04, kSet, {1}), (std::vector<std::uint8_t>{0x04, 0xEE, 0x0A}));
}

TEST_F(VirtualProcessorTest, ClearFaultsEndsEveryWaitingFault) {
    Link link(proc);
    // Three kinds of fault wait at once. If ClearFaults left any of them, the single request below
    // would get no reply, a bad checksum or a not-ready answer.
    proc.DropNextReplies(3);
    proc.CorruptNextReply();
    proc.ReplyNotReady(2);
    proc.ClearFaults();
    EXPECT_EQ(link.Reply(1, 0x04, kSet, {1}), (std::vector<std::uint8_t>{0x04, 0xEE, 0x0A}));
}

TEST_F(VirtualProcessorTest, UsbIntervalDelaysEachReport) {
    Link link(proc);
    proc.SetUsbIntervalMs(400);
    // Taken before the request is sent, so the whole interval falls inside the measured time.
    const DWORD start = GetTickCount();
    EXPECT_FALSE(link.Reply(3, 0x08, kSet).empty());
    EXPECT_GE(GetTickCount() - start, 400u);
}

// --- threads ---

TEST_F(VirtualProcessorTest, CloseWakesABlockedRead) {
    // Opened without a Link because the test closes the handle itself, and a Link would close it a
    // second time in its destructor.
    hid::Device* dev = proc.Open(0x0483, 0x5750);
    ASSERT_NE(dev, nullptr);
    // Starts at 1 so that the -1 checked at the end must have come from the reader thread.
    std::atomic<int> rc{1};
    std::thread reader([&] {
        unsigned char buf[64];
        // Without a time-out only the Close can end this read; if it did not, the join below would
        // hang.
        rc = proc.ReadTimeout(dev, buf, sizeof buf, -1);
    });
    while (proc.WaitingReads() == 0) std::this_thread::yield();
    // Closing must wait until the read is counted as waiting. An earlier Close could make the read
    // fail at its start, and no wake-up would be tested.
    proc.Close(dev);
    reader.join();
    EXPECT_EQ(rc.load(), -1);
}

TEST_F(VirtualProcessorTest, UnplugWakesABlockedRead) {
    Link link(proc);
    std::atomic<int> rc{1};
    std::thread reader([&] {
        unsigned char buf[64];
        // A read that ran into its time-out would return 0, so -1 shows that the unplugging ended
        // it.
        rc = proc.ReadTimeout(link.dev, buf, sizeof buf, 60000);
    });
    while (proc.WaitingReads() == 0) std::this_thread::yield();
    proc.UnplugNow();
    reader.join();
    EXPECT_EQ(rc.load(), -1);
}

TEST_F(VirtualProcessorTest, AReplyWakesAReadBlockedOnAnotherThread) {
    Link link(proc);
    // Written by the reader thread and looked at only after the join, so it needs no lock.
    std::vector<std::uint8_t> got;
    std::thread reader([&] {
        unsigned char buf[64];
        int n = proc.ReadTimeout(link.dev, buf, sizeof buf, 60000);
        if (n > 0) got.assign(buf, buf + n);
    });
    while (proc.WaitingReads() == 0) std::this_thread::yield();
    // Sent while the other thread is blocked in its read, so the processor has to take a write
    // during a waiting read and then wake that read.
    link.Send(3, 0x08, kSet);
    reader.join();
    ASSERT_EQ(got.size(), 64u);
    EXPECT_EQ(got[4], 0x08);
}

}  // namespace
