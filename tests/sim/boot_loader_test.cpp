// The processor's firmware update through the wire: update mode, the restart into the boot
// loader, start, blocks, finish and the restart into the new version; wrong blocks and
// wrong checksums end in a failed state.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/clock.h"
#include "sim/virtual_processor.h"
#include "tests/sim/sim_test_util.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using simtest::FramesIn;
using simtest::Link;

// Every command in this file is sent with this operation type, the handshake included.
constexpr std::uint8_t kSet = 0xBB;
// Both acknowledgements are written as Set returns them, without the leading sub-command. A test
// that looks at a whole frame body has to put that byte back in front, as the busy-block test does
// with 0x03.
const Bytes kReady{0xEE, 0x0A};
const Bytes kNotReady{0xEE, 0x60};

// Byte i is i * 7 + 3 cut to eight bits: 3, 10, 17 and so on, with byte 36 giving 255 and byte 37
// wrapping to 6. As 7 is odd, the pattern repeats only after 256 bytes, so in the short images
// used here no two bytes are equal and data stored at a wrong offset shows up in a comparison.
Bytes TestImage(std::size_t n) {
    Bytes data(n);
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return data;
}

// The header the boot loader checks: the sum of the data bytes, high byte first.
Bytes SumHeader(const Bytes& data) {
    // Summing in 32 bits keeps the carry out of the low byte: 1 + 2 + 3 + 250 is 256 and gives 00
    // 00 01 00.
    std::uint32_t sum = 0;
    for (auto b : data) sum += b;
    return {static_cast<std::uint8_t>(sum >> 24), static_cast<std::uint8_t>(sum >> 16),
            static_cast<std::uint8_t>(sum >> 8), static_cast<std::uint8_t>(sum)};
}

// Block offsets travel as four bytes, high byte first, so 96 becomes 00 00 00 60.
Bytes Offset(std::uint32_t offset) {
    return {static_cast<std::uint8_t>(offset >> 24), static_cast<std::uint8_t>(offset >> 16),
            static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset)};
}

// An MCU block packet: offset, then 32 bytes (zeros after the image's end).
Bytes McuBlock(const Bytes& data, std::uint32_t offset) {
    Bytes p = Offset(offset);
    // The packet is 36 bytes long whatever the image size. With a 100-byte image, the block at
    // offset 96 carries bytes 96 to 99 and then 28 zeros.
    for (std::uint32_t i = 0; i < 32; ++i) p.push_back(offset + i < data.size() ? data[offset + i] : 0);
    return p;
}

// Gives each test an open processor with a known old version and a fixed restart time, on a fast
// program clock. The link is already open when the constructor body runs, because member
// initialisers come first.
class BootLoaderTest : public ::testing::Test {
protected:
    BootLoaderTest() {
        proc.SetRestartMs(10000);
        // The old version, 1 and 3, must differ from the one an update installs. The last two
        // bytes of the handshake then tell whether the update took effect: 1, 6 after a good one
        // and still 1, 3 after a failed one.
        proc.EditState([](sim::ProcessorState& s) {
            s.mcuMainVersion = 1;
            s.mcuSlaveVersion = 3;
        });
    }

    // Returns the acknowledgement without its sub-command. When no good reply came, or it names
    // another sub-command, the result is BA D0, which equals neither kReady nor kNotReady, so the
    // caller's comparison fails.
    Bytes Set(std::uint8_t group, std::uint8_t sub, const Bytes& payload) {
        Bytes body = link->Reply(group, sub, kSet, payload);
        if (body.empty() || body[0] != sub) return {0xBA, 0xD0};
        return Bytes(body.begin() + 1, body.end());
    }

    // Returns the whole reply body, so the mode is byte 2: 0x00 in normal mode and 0xF0 in the
    // boot loader.
    Bytes Handshake() { return link->Reply(3, 0x08, kSet); }

    // Waits out a restart and opens the processor again.
    void Reconnect() {
        // This is 100 ms more than the restart time set in the constructor; change the two
        // together.
        Sleep(10100);
        // The new Link opens its handle before the assignment destroys the old Link, whose
        // destructor then closes the dead handle. A handle lost in a restart must therefore not
        // block a new Open.
        link = std::make_unique<Link>(proc);
        // A fatal assertion leaves only this function, so the calling test goes on after it.
        ASSERT_NE(link->dev, nullptr);
    }

    // From normal mode into the boot loader.
    void EnterBootLoader() {
        // The acknowledgement still arrives before the processor leaves the bus.
        EXPECT_EQ(Set(3, 0x01, {}), kReady);
        EXPECT_FALSE(proc.IsPluggedIn());
        EXPECT_EQ(link->Send(3, 0x08, kSet), -1);  // the open handle fails
        Reconnect();
        EXPECT_EQ(Handshake()[2], 0xF0);
    }

    // Member order matters: the clock is in place before the processor is built and the link
    // opened. Destruction runs the other way, so the link closes its handle while the processor
    // still exists.
    platform::ScaledClock clock{100.0};
    platform::ScopedClock scoped{&clock};
    sim::VirtualProcessor proc;
    std::unique_ptr<Link> link = std::make_unique<Link>(proc);
};

TEST_F(BootLoaderTest, McuUpdateRestartsIntoTheNewVersion) {
    const Bytes data = TestImage(100);
    EnterBootLoader();
    EXPECT_EQ(Set(3, 0x02, SumHeader(data)), kReady);
    // MCU blocks go from the highest offset down. An image of 100 bytes takes four blocks of 32,
    // and the first one sent is the padded tail at 96.
    for (std::uint32_t offset : {96u, 64u, 32u, 0u}) EXPECT_EQ(Set(3, 0x03, McuBlock(data, offset)), kReady) << offset;
    link->Send(3, 0x04, kSet);  // finish: no answer, the processor restarts
    EXPECT_EQ(proc.UpdateStatus(), sim::LoaderStatus::Finished);
    EXPECT_FALSE(proc.IsPluggedIn());

    const auto blocks = proc.UpdateBlocks();
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].offset, 96u);
    const Bytes tail = McuBlock(data, 96);
    // The recorded block holds only data, so the four offset bytes are cut off the packet before
    // comparing.
    EXPECT_EQ(blocks[0].data, Bytes(tail.begin() + 4, tail.end()));
    EXPECT_EQ(blocks[3].offset, 0u);
    const Bytes image = proc.UpdatedImage();
    // Four blocks cover 128 bytes, so the stored image may be longer than the 100 bytes sent; only
    // those 100 are compared.
    ASSERT_GE(image.size(), data.size());
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 100), data);

    Reconnect();
    EXPECT_EQ(Handshake(), (Bytes{0x08, 0xDD, 0x00, 62, 1, 6}));
}

TEST_F(BootLoaderTest, ABlockOutOfTurnFailsTheUpdate) {
    const Bytes data = TestImage(100);
    EnterBootLoader();
    EXPECT_EQ(Set(3, 0x02, SumHeader(data)), kReady);
    EXPECT_EQ(Set(3, 0x03, McuBlock(data, 96)), kReady);
    EXPECT_EQ(Set(3, 0x03, McuBlock(data, 32)), kNotReady);  // 64 was due
    EXPECT_EQ(proc.UpdateStatus(), sim::LoaderStatus::Failed);
    // After a failure a block is refused whatever its offset.
    EXPECT_EQ(Set(3, 0x03, McuBlock(data, 0)), kNotReady);
    link->Send(3, 0x04, kSet);
    EXPECT_TRUE(link->Read(200).empty());
    // Still in the boot loader, with the old version.
    EXPECT_TRUE(proc.IsPluggedIn());
    EXPECT_EQ(Handshake(), (Bytes{0x08, 0xDD, 0xF0, 62, 1, 3}));
    EXPECT_FALSE(proc.UpdateFailure().empty());
}

TEST_F(BootLoaderTest, AWrongChecksumFailsAtTheFinish) {
    const Bytes data = TestImage(64);
    EnterBootLoader();
    Bytes header = SumHeader(data);
    // Changes the announced sum by one. The start and both blocks are still accepted, since the
    // sum is compared only at the finish.
    header[3] ^= 0x01;
    EXPECT_EQ(Set(3, 0x02, header), kReady);
    EXPECT_EQ(Set(3, 0x03, McuBlock(data, 32)), kReady);
    EXPECT_EQ(Set(3, 0x03, McuBlock(data, 0)), kReady);
    link->Send(3, 0x04, kSet);
    EXPECT_EQ(proc.UpdateStatus(), sim::LoaderStatus::Failed);
    EXPECT_TRUE(proc.IsPluggedIn());
    EXPECT_EQ(Handshake()[2], 0xF0);
}

TEST_F(BootLoaderTest, McuStartOutsideTheBootLoaderIsRefused) {
    EXPECT_EQ(Set(3, 0x02, {0, 0, 0, 0}), kNotReady);
    // The refused start must also leave the processor in normal mode.
    EXPECT_EQ(Handshake()[2], 0x00);
}

TEST_F(BootLoaderTest, FlashUpdateRunsFromTheStartAndRebootsOnCommand) {
    proc.EditState([](sim::ProcessorState& s) { s.mode = sim::DeviceMode::Boot; });
    // The four-byte version given here has to appear as the flash version after the restart.
    proc.SetUpdateVersions(1, 6, {2, 0, 1, 9}, 2);
    const Bytes data = TestImage(120);
    EXPECT_EQ(Set(3, 0x01, {}), kReady);  // already in the boot loader: no restart
    EXPECT_TRUE(proc.IsOpenNow());
    EXPECT_EQ(Set(2, 0x03, SumHeader(data)), kReady);
    // Flash blocks run upwards and carry their own length byte, so 120 bytes go out as 50, 50 and
    // 20 without padding. That is why the stored image can be compared whole below.
    for (std::uint32_t offset : {0u, 50u, 100u}) {
        const std::size_t count = std::min<std::size_t>(50, data.size() - offset);
        Bytes p = Offset(offset);
        p.push_back(static_cast<std::uint8_t>(count));
        p.insert(p.end(), data.begin() + offset, data.begin() + static_cast<std::ptrdiff_t>(offset + count));
        EXPECT_EQ(Set(2, 0x04, p), kReady) << offset;
    }
    link->Send(2, 0x05, kSet);
    EXPECT_TRUE(link->Read(200).empty());
    EXPECT_EQ(proc.UpdatedImage(), data);
    // The flash finish does not restart the processor; this separate command does.
    EXPECT_EQ(Set(3, 0x8F, {}), kReady);
    EXPECT_FALSE(proc.IsPluggedIn());
    Reconnect();
    EXPECT_EQ(Handshake()[2], 0x00);
    EXPECT_EQ(proc.State().flashVersion, (std::array<std::uint8_t, 4>{2, 0, 1, 9}));
}

TEST_F(BootLoaderTest, ABusyBlockSaysNotReadyThenReady) {
    const Bytes data = TestImage(32);
    EnterBootLoader();
    EXPECT_EQ(Set(3, 0x02, SumHeader(data)), kReady);
    proc.ReplyNotReady(1);
    // One command gets two reports here, so it is sent without Set, which would read only the
    // first.
    link->Send(3, 0x03, kSet, McuBlock(data, 0));
    auto first = FramesIn(link->Read());
    auto second = FramesIn(link->Read());
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0].body, (Bytes{0x03, 0xEE, 0x60}));
    EXPECT_EQ(second[0].body, (Bytes{0x03, 0xEE, 0x0A}));
    EXPECT_EQ(proc.UpdateBlocks().size(), 1u);  // taken once
}

TEST_F(BootLoaderTest, BootLoaderUpdateRunsWithoutARestart) {
    const Bytes data = TestImage(40);
    EXPECT_EQ(Set(3, 0xA0, {}), kReady);
    EXPECT_TRUE(proc.IsOpenNow());
    EXPECT_EQ(Set(3, 0xA1, SumHeader(data)), kReady);
    // 40 bytes make two blocks, again with the higher offset first.
    EXPECT_EQ(Set(3, 0xA2, McuBlock(data, 32)), kReady);
    EXPECT_EQ(Set(3, 0xA2, McuBlock(data, 0)), kReady);
    link->Send(3, 0xA3, kSet);
    EXPECT_TRUE(link->Read(200).empty());
    EXPECT_EQ(proc.UpdateStatus(), sim::LoaderStatus::Finished);
    EXPECT_EQ(proc.UpdateKindNow(), sim::UpdateKind::Bootloader);
    EXPECT_TRUE(proc.IsOpenNow());
    EXPECT_EQ(proc.State().bootloaderVersion, 2);
}

TEST_F(BootLoaderTest, PlugListenerHearsTheRestartAndTheReturn) {
    std::mutex m;
    std::condition_variable cv;
    std::vector<bool> heard;
    proc.SetPlugListener([&](bool in) {
        std::lock_guard<std::mutex> lock(m);
        heard.push_back(in);
        cv.notify_all();
    });
    EXPECT_EQ(Set(3, 0x01, {}), kReady);
    std::unique_lock<std::mutex> lock(m);
    // The predicate is checked before waiting, so calls that came earlier are not missed. The wait
    // releases the mutex, which the listener needs in order to record a call.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return heard.size() >= 2; }));
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
    // Unlocked before the listener is removed, so that a call still in progress can take the mutex
    // and end.
    lock.unlock();
    // The listener refers to locals of this test, so it must be gone before they are destroyed.
    proc.SetPlugListener(nullptr);
}

TEST(ImageFileTest, MakeImageFileCarriesTheBootLoadersHeaderAndTheFileChecksum) {
    // These bytes add up to 256, so the header's sum reaches into its second-lowest byte.
    const Bytes data{1, 2, 3, 250};
    const Bytes file = sim::MakeImageFile(1, 62, data);
    ASSERT_EQ(file.size(), 14u + data.size());
    EXPECT_EQ(file[0], 1);
    EXPECT_EQ(file[1], 62);
    EXPECT_EQ(Bytes(file.begin() + 2, file.begin() + 6), SumHeader(data));
    std::uint32_t sum = 0;
    // The file checksum covers all that stands before it, header and data alike; only its own last
    // four bytes are left out.
    for (std::size_t i = 0; i + 4 < file.size(); ++i) sum += file[i];
    EXPECT_EQ(Bytes(file.end() - 4, file.end()),
              (Bytes{static_cast<std::uint8_t>(sum >> 24), static_cast<std::uint8_t>(sum >> 16),
                     static_cast<std::uint8_t>(sum >> 8), static_cast<std::uint8_t>(sum)}));
}

}  // namespace
