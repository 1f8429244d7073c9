// The processor's state behind the commands: what is set reads back equal, queries answer
// from the state, scenes, factory reset and the calibration run.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/clock.h"
#include "sim/virtual_processor.h"
#include "tests/sim/sim_test_util.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using simtest::Link;

constexpr std::uint8_t kSet = 0xBB;
constexpr std::uint8_t kGet = 0x66;
const Bytes kReady{0xEE, 0x0A};

class ProcessorStateTest : public ::testing::Test {
protected:
    platform::ScaledClock clock{100.0};
    platform::ScopedClock scoped{&clock};
    sim::VirtualProcessor proc;
    Link link{proc};

    // The values of a reply (after sub-command and operation type), checked to be OP_DATA.
    Bytes Query(std::uint8_t group, std::uint8_t sub, const Bytes& payload = {}) {
        Bytes body = link.Reply(group, sub, kGet, payload);
        if (body.size() < 2 || body[0] != sub || body[1] != 0xDD) return {0xBA, 0xD0};
        return Bytes(body.begin() + 2, body.end());
    }

    // The acknowledgement of a setting, without the sub-command.
    Bytes Set(std::uint8_t group, std::uint8_t sub, const Bytes& payload) {
        Bytes body = link.Reply(group, sub, kSet, payload);
        if (body.empty() || body[0] != sub) return {0xBA, 0xD0};
        return Bytes(body.begin() + 1, body.end());
    }
};

struct RoundTrip {
    const char* what;
    std::uint8_t group, sub;
    Bytes set, get, reply;
};

TEST_F(ProcessorStateTest, WhatIsSetReadsBackInTheReplyLayout) {
    const RoundTrip cases[] = {
        // Levels come back in dB: the main level is 6 minus the command's value, a trim
        // the negated attenuation it was sent.
        {"main volume 1 dB", 1, 0x02, {5}, {}, {1}},
        {"main volume off", 1, 0x02, {66}, {}, {0xC4}},
        {"main volume +6 dB", 1, 0x02, {0}, {}, {6}},
        {"source", 1, 0x01, {0x53}, {}, {0x53}},
        // Q 5.8 and gain -3.5 dB go out in tenths and come back with Q in hundredths.
        {"equaliser band", 1, 0x06, {0, 0, 2, 5, 0x03, 0xE8, 5, 8, 14, 5}, {0, 0, 2, 5, 5},
         {0, 0, 2, 5, 5, 0x03, 0xE8, 5, 80, 14, 5}},
        {"delay 2.345 ms", 1, 0x07, {0, 0, 1, 1, 2, 0x01, 0x59}, {0, 0, 1, 1}, {0, 0, 1, 1, 2, 0x01, 0x59}},
        {"trims -60 and -20 dB", 1, 0x08, {0, 0, 0, 1, 60, 20}, {0, 0, 0, 1}, {0, 0, 0, 1, 0xC4, 0xEC}},
        {"trim 0 dB", 1, 0x08, {0, 0, 2, 2, 0}, {0, 0, 2, 2}, {0, 0, 2, 2, 0}},
        {"high-pass", 1, 0x05, {0, 0, 3, 2, 2, 0x01, 0xF4, 4}, {0, 0, 3, 3},
         {0, 0, 3, 3, 2, 0x01, 0xF4, 4, 1, 0x4E, 0x20, 0}},
        {"mix of source 4", 1, 0x0B, {0, 4, 0, 1, 5, 6}, {0, 4, 0, 1}, {0, 4, 0, 1, 5, 6}},
        {"link pairs", 1, 0x0E, {0, 1, 2, 0, 1, 2, 3}, {0}, {0, 1, 0x01, 0x23, 0, 0}},
        {"lock", 1, 0x0F, {0, 1}, {0}, {0, 1}},
        {"input mix levels", 1, 0x24, {0, 4, 1, 2, 3, 50, 60}, {0, 4, 1, 2, 3}, {0, 4, 1, 2, 3, 50, 60}},
        {"noise threshold", 1, 0x26, {0xC4}, {0, 0}, {0xC4}},
        {"compressor", 1, 0x3E, {0, 0, 1, 0, 77, 5, 4, 2, 6, 1, 0x03, 0xE8, 0x75, 0x30}, {0, 0, 1, 1},
         {0, 0, 1, 1, 0, 77, 5, 4, 2, 6, 1, 0x03, 0xE8, 0x75, 0x30}},
        {"power-off delay", 3, 0x91, {0x03, 0xE8}, {}, {0x03, 0xE8}},
        {"echo delay", 7, 0x05, {0x01, 0x2C}, {}, {0x01, 0x2C}},
        {"bass gain", 7, 0x09, {0xFD}, {}, {0xFD}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Set(c.group, c.sub, c.set), kReady) << c.what;
        EXPECT_EQ(Query(c.group, c.sub, c.get), c.reply) << c.what;
    }
}

TEST_F(ProcessorStateTest, SetsForAStoredSceneChangeThatSceneOnly) {
    EXPECT_EQ(Set(1, 0x09, {4, 0, 2, 2, 1}), kReady);
    EXPECT_EQ(Query(1, 0x09, {4, 0, 2, 2}), (Bytes{4, 0, 2, 2, 1}));
    EXPECT_EQ(Query(1, 0x09, {0, 0, 2, 2}), (Bytes{0, 0, 2, 2, 0}));
    EXPECT_EQ(proc.State().scenes[3].outputs[2].mute, 1);
}

TEST_F(ProcessorStateTest, LevelsOfSeveralInputsIntoOneOutputReadBackPerInput) {
    EXPECT_EQ(Set(1, 0x28, {0, 4, 1, 2, 3, 70, 80}), kReady);  // inputs 1 and 2 into output 3
    EXPECT_EQ(Query(1, 0x24, {0, 4, 1, 3, 3}), (Bytes{0, 4, 1, 3, 3, 70}));
    EXPECT_EQ(Query(1, 0x24, {0, 4, 2, 2, 3}), (Bytes{0, 4, 2, 2, 3, 100, 80}));
}

TEST_F(ProcessorStateTest, QueriesAnswerFromTheState) {
    proc.EditState([](sim::ProcessorState& s) {
        s.model = 61;
        s.mcuMainVersion = 1;
        s.mcuSlaveVersion = 5;
        s.inputNoiseTenths[0] = -595;
        s.live.outputs[7].type = 23;
    });
    EXPECT_EQ(link.Reply(3, 0x08, kSet), (Bytes{0x08, 0xDD, 0x00, 61, 1, 5}));
    const Bytes noise = Query(1, 0x27, {0, 1});
    ASSERT_EQ(noise.size(), 6u);
    EXPECT_EQ(noise[2], 40);  // -59.5 dBu: 40.5 above -100
    EXPECT_EQ(noise[3], 5);
    EXPECT_EQ(Query(1, 0x0D, {0, 0, 6, 7}), (Bytes{0, 0, 6, 7, 22, 23}));
}

TEST_F(ProcessorStateTest, AReplyTooLongForOneFrameNamesTheEntriesItCarries) {
    // Eight crossovers need 64 bytes; the reply stops at what fits and says so.
    const Bytes r = Query(1, 0x05, {0, 0, 0, 7});
    ASSERT_GE(r.size(), 4u);
    const int count = r[3] - r[2] + 1;
    EXPECT_LT(count, 8);
    EXPECT_EQ(r.size(), 4u + 8u * static_cast<std::size_t>(count));
}

TEST_F(ProcessorStateTest, NotReadyLeavesTheSettingAlone) {
    proc.ReplyNotReady(1);
    EXPECT_EQ(Set(1, 0x04, {1}), (Bytes{0xEE, 0x60}));
    EXPECT_EQ(Query(1, 0x04), Bytes{0});
}

TEST_F(ProcessorStateTest, SceneSaveLoadAndDelete) {
    Bytes name{'S', 'c', 'e', 'n', 'e', ' ', '3', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes nameCmd{3, 16};
    nameCmd.insert(nameCmd.end(), name.begin(), name.end());
    EXPECT_EQ(Set(2, 0x0B, nameCmd), (Bytes{0xEE, 0x0A, 3}));
    EXPECT_EQ(Set(1, 0x06, {0, 0, 0, 0, 0x00, 0x64, 2, 0, 24, 0}), kReady);  // live band 0: 100 Hz, +6 dB
    EXPECT_EQ(Set(2, 0x08, {3, 0}), (Bytes{0xEE, 0x0A, 3}));

    Bytes stored{3};
    stored.insert(stored.end(), name.begin(), name.end());
    EXPECT_EQ(Query(2, 0x0B, {3}), stored);
    EXPECT_EQ(Query(2, 0x0F), (Bytes{0x00, 0x04}));
    EXPECT_EQ(Query(1, 0x06, {3, 0, 0, 0, 0}), (Bytes{3, 0, 0, 0, 0, 0x00, 0x64, 2, 0, 24, 0}));

    // Change the live band, then load scene 3 back into it.
    EXPECT_EQ(Set(1, 0x06, {0, 0, 0, 0, 0x00, 0x14, 5, 8, 18, 0}), kReady);
    EXPECT_EQ(Set(2, 0x09, {3, 0}), (Bytes{0xEE, 0x0A, 3}));
    EXPECT_EQ(Query(1, 0x06, {0, 0, 0, 0, 0}), (Bytes{0, 0, 0, 0, 0, 0x00, 0x64, 2, 0, 24, 0}));

    // An erased scene is not loaded.
    EXPECT_EQ(Set(2, 0x09, {4, 0}), (Bytes{0xEE, 0x60, 4}));
    EXPECT_EQ(proc.State().currentScene, 3);

    // Deleting erases the scene and its name.
    EXPECT_EQ(Set(2, 0x0A, {3}), (Bytes{0xEE, 0x0A, 3}));
    Bytes erased{3};
    erased.insert(erased.end(), 16, 0xFF);
    EXPECT_EQ(Query(2, 0x0B, {3}), erased);
    EXPECT_EQ(Query(2, 0x0F), (Bytes{0x00, 0x00}));
    EXPECT_FALSE(proc.State().sceneStored[2]);
    // Scene numbers outside 1 to 10 are refused.
    EXPECT_EQ(Set(2, 0x08, {11, 0}), (Bytes{0xEE, 0x60, 11}));
}

TEST_F(ProcessorStateTest, SavingWithImmediatelyKeepsWhatWasSentToTheScene) {
    // A whole-device load writes scene 5 directly, then commits it.
    EXPECT_EQ(Set(1, 0x0A, {5, 0, 0, 0, 1}), kReady);
    EXPECT_EQ(Set(2, 0x08, {5, 1}), (Bytes{0xEE, 0x0A, 5}));
    const sim::ProcessorState s = proc.State();
    EXPECT_TRUE(s.sceneStored[4]);
    EXPECT_EQ(s.scenes[4].outputs[0].phase, 1);
    EXPECT_EQ(s.live.outputs[0].phase, 0);
}

TEST_F(ProcessorStateTest, FactoryResetRestoresDefaultsAndRestarts) {
    proc.SetRestartMs(10000);
    EXPECT_EQ(Set(1, 0x02, {0x10}), kReady);
    EXPECT_EQ(Set(2, 0x08, {1, 0}), (Bytes{0xEE, 0x0A, 1}));
    EXPECT_EQ(Set(3, 0x90, {}), kReady);
    // The processor has left the bus; it comes back after its restart.
    EXPECT_EQ(link.Send(3, 0x08, kSet), -1);
    EXPECT_FALSE(proc.IsPluggedIn());
    Sleep(10100);
    EXPECT_TRUE(proc.IsPluggedIn());
    proc.Close(link.dev);
    link.dev = proc.Open(0x0483, 0x5750);
    ASSERT_NE(link.dev, nullptr);
    const sim::ProcessorState fresh = sim::FactoryState();
    EXPECT_EQ(Query(1, 0x02), Bytes{static_cast<std::uint8_t>(6 - fresh.mainVolume)});
    EXPECT_EQ(Query(2, 0x0F), (Bytes{0x00, 0x00}));
}

TEST_F(ProcessorStateTest, CalibrationStepsThroughItsStatusesWhenPolled) {
    EXPECT_EQ(Set(1, 0x1E, {0x3F}), kReady);
    EXPECT_EQ(Set(1, 0x13, {1, 0x00, 0x03, 0}), kReady);  // outputs 1 and 2
    std::vector<std::pair<int, int>> seen;  // status, output
    for (int i = 0; i < 20; ++i) {
        const Bytes r = Query(1, 0x13);
        ASSERT_EQ(r.size(), 5u);
        seen.emplace_back(r[0], r[1]);
        if (r[0] == 10) break;
    }
    const std::vector<std::pair<int, int>> expected{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0},
                                                    {7, 0}, {8, 0}, {7, 1}, {8, 1}, {9, 0}, {10, 0}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(Query(1, 0x13)[0], 10);  // done stays done
    // The measured response of output 0, points 9 to 17: nine points of five bytes.
    const Bytes spectrum = Query(1, 0x1A, {0, 9, 17});
    EXPECT_EQ(spectrum.size(), 3u + 9u * 5u);
    EXPECT_EQ(Set(1, 0x13, {3, 0, 0, 0}), kReady);
    EXPECT_EQ(Query(1, 0x13)[0], 12);
}

TEST_F(ProcessorStateTest, AFailingCalibrationReportsItsReason) {
    proc.EditState([](sim::ProcessorState& s) {
        s.calibration.failRun = true;
        s.calibration.failWith = 1;  // no microphone
    });
    EXPECT_EQ(Set(1, 0x13, {1, 0x00, 0xFF, 0}), kReady);
    Bytes r;
    for (int i = 0; i < 20; ++i) {
        r = Query(1, 0x13);
        if (r[0] == 11) break;
    }
    EXPECT_EQ(r[0], 11);
    EXPECT_EQ(r[4], 1);
}

TEST_F(ProcessorStateTest, ACalibrationTheDeviceEndsItselfReportsTheExit) {
    proc.EditState([](sim::ProcessorState& s) { s.calibration.exitRun = true; });
    EXPECT_EQ(Set(1, 0x13, {1, 0x00, 0x01, 0}), kReady);  // output 1
    std::vector<int> seen;
    for (int i = 0; i < 20; ++i) {
        const Bytes r = Query(1, 0x13);
        seen.push_back(r[0]);
        if (r[0] == 12) break;
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12}));
    EXPECT_FALSE(proc.State().calibration.running);
    const Bytes again = Query(1, 0x13);  // the run has ended: the status stays
    EXPECT_EQ(again[0], 12);
    EXPECT_EQ(again[3], 100);
}

}  // namespace
