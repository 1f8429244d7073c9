// The input source and the routing options of the main window against the virtual
// processor: what a routing option sends, what a source change shows and sends, and that
// nothing goes while disconnected.
#include "manager/output_types.h"
#include "tests/e2e/edits_fixture.h"

using namespace DuiLib;

namespace e2e {
namespace {

// These numbers index the model's inputs and mixTrim tables, and the source command sends them as
// 0x51 plus the number.
constexpr int kOptical = 0;
constexpr int kLowLevel = 4;
constexpr int kHighLevel = 5;

// Inputs count from 1 and outputs from 0, so input 6 of output 8 is option_ch_in6_7.
std::wstring Option(int input, int output) {
    return L"option_ch_in" + std::to_wstring(input) + L"_" + std::to_wstring(output);
}

// Most tests write masks and levels directly into the model, call ShowInputRouting so that the
// options show them, drain the commands with Sent() and only then click.
class RoutingTest : public EditsTest {
protected:
    void SetUp() override {
        EditsTest::SetUp();
        Manager().SetConnectLook(EqualizerManager::ConnectLook::Connected);
    }
    COptionUI* Opt(int input, int output) { return Find<COptionUI>(Option(input, output)); }
    // The source chosen in the list; its routing shown.
    void ChooseSource(int source) {
        Choose(L"btn_input_source", source);
        // A failure here leaves only this helper, so the calling test goes on with the wrong
        // source.
        ASSERT_EQ(Live().source, source);
    }
};

// The masks have one bit for each input, input 1 being bit 0. The levels belong to the clicked
// input alone.
struct RoutingCase {
    const char* label;
    int source;
    int output;     // 0-based
    int input;      // 1 to 6
    int maskBefore;
    int levelBefore;
    std::vector<Cmd> sent;  // in order
    int maskAfter;
    int levelAfter;
};

TEST_F(RoutingTest, AnOptionSendsTheOutputsMaskAndAFirstLevel) {
    const RoutingCase cases[] = {
        {"high level, input 2 of output 3 at level 0", kHighLevel, 2, 2, 0x01, 0,
         {MixMask(kHighLevel, 2, 0x03), MixLevel(kHighLevel, 1, 2, 100)}, 0x03, 100},
        {"the level kept when above 0", kHighLevel, 2, 2, 0x01, 40, {MixMask(kHighLevel, 2, 0x03)}, 0x03, 40},
        {"input 6 of output 8, low level", kLowLevel, 7, 6, 0x00, 0,
         {MixMask(kLowLevel, 7, 0x20), MixLevel(kLowLevel, 5, 7, 100)}, 0x20, 100},
        {"optical, input 1 of output 1", kOptical, 0, 1, 0x02, 0,
         {MixMask(kOptical, 0, 0x03), MixLevel(kOptical, 0, 0, 100)}, 0x03, 100},
        {"clearing sends the mask alone", kHighLevel, 3, 1, 0x03, 0, {MixMask(kHighLevel, 3, 0x02)}, 0x02, 0},
        {"clearing the last input", kLowLevel, 5, 4, 0x08, 70, {MixMask(kLowLevel, 5, 0x00)}, 0x00, 70},
    };
    for (const RoutingCase& c : cases) {
        SCOPED_TRACE(c.label);
        ChooseSource(c.source);
        // The model is indexed from 0 while the case counts inputs from 1, hence the input - 1
        // below. Input 6 is bit 5, mask 0x20, and level row 5.
        Live().inputs[c.source][c.output] = static_cast<std::uint32_t>(c.maskBefore);
        Live().mixTrim[c.source][c.input - 1][c.output] = c.levelBefore;
        Manager().ShowInputRouting(c.source);
        ASSERT_EQ(Opt(c.input, c.output)->IsSelected(), ((c.maskBefore >> (c.input - 1)) & 1) != 0);
        Sent();

        Click(Option(c.input, c.output));
        // A level of 100 follows the mask only when the click sets the bit and the stored level is
        // 0. Input 2 on mask 0x01 gives 0x03 and then the level; with 40 stored, the mask goes
        // alone. Clearing input 1 of 0x03 gives 0x02 and leaves the level at 0.
        EXPECT_EQ(Sent(), c.sent) << Describe(c.sent);
        EXPECT_EQ(Live().inputs[c.source][c.output], static_cast<std::uint32_t>(c.maskAfter));
        EXPECT_EQ(Live().mixTrim[c.source][c.input - 1][c.output], c.levelAfter);
        // Only that output's mask changed.
        for (int k = 0; k < kOutputCount; ++k) {
            if (k != c.output) {
                EXPECT_EQ(Opt(1, k)->IsSelected(), (Live().inputs[c.source][k] & 1u) != 0) << k;
            }
        }
    }
}

// Each input channel's option tests and sets its own level.
TEST_F(RoutingTest, EachInputSetsItsOwnFirstLevel) {
    ChooseSource(kHighLevel);
    Live().inputs[kHighLevel][4] = 0;
    for (int i = 0; i < kMixInputCount; ++i) Live().mixTrim[kHighLevel][i][4] = 0;
    Manager().ShowInputRouting(kHighLevel);
    Sent();
    int mask = 0;
    // The clicks add up, so the expected mask grows as 1, 3, 7 and so on. After each click the
    // inputs up to the clicked one have level 100 and the later ones still 0, which would expose a
    // click that tests or sets another input's level.
    for (int in = 1; in <= EqualizerManager::kRoutingInputs; ++in) {
        SCOPED_TRACE(in);
        Click(Option(in, 4));
        mask |= 1 << (in - 1);
        EXPECT_EQ(Sent(), (std::vector<Cmd>{MixMask(kHighLevel, 4, mask), MixLevel(kHighLevel, in - 1, 4, 100)}));
        for (int i = 0; i < EqualizerManager::kRoutingInputs; ++i)
            EXPECT_EQ(Live().mixTrim[kHighLevel][i][4], i <= in - 1 ? 100 : 0) << i;
    }
}

TEST_F(RoutingTest, ASourceShowsItsInputsAndStoredStates) {
    // Alternating patterns: 0x15 selects inputs 1, 3 and 5 on even output indexes, and shifted to
    // 0x2A it selects 2, 4 and 6 on odd ones. An option showing its neighbour's state would
    // therefore fail.
    for (int k = 0; k < kOutputCount; ++k) Live().inputs[kLowLevel][k] = static_cast<std::uint32_t>(0x15 << (k % 2));
    ChooseSource(kOptical);
    for (int k = 0; k < kOutputCount; ++k) {
        for (int in = 3; in <= 6; ++in) EXPECT_FALSE(Opt(in, k)->IsVisible()) << in << " of " << k;
        EXPECT_FALSE(Opt(3, k)->IsEnabled());
        EXPECT_FALSE(Opt(4, k)->IsEnabled());
        EXPECT_TRUE(Opt(1, k)->IsVisible());
        EXPECT_EQ(Opt(1, k)->IsSelected(), (Live().inputs[kOptical][k] & 1u) != 0);
    }
    ChooseSource(kLowLevel);
    for (int k = 0; k < kOutputCount; ++k) {
        for (int in = 1; in <= 6; ++in) {
            EXPECT_TRUE(Opt(in, k)->IsVisible()) << in << " of " << k;
            EXPECT_TRUE(Opt(in, k)->IsEnabled()) << in << " of " << k;
            EXPECT_EQ(Opt(in, k)->IsSelected(), ((Live().inputs[kLowLevel][k] >> (in - 1)) & 1u) != 0)
                << in << " of " << k;
        }
    }
}

// Every source offered in the list is sent as its device code.
TEST_F(RoutingTest, ASourceChangeSendsItsCode) {
    for (int source : {0, 1, 2, 4, 5, 6}) {
        SCOPED_TRACE(source);
        // Moves to a different source first, because choosing the one already shown sends nothing.
        // Source 4, for example, is reached from 0 and must send 0x55.
        ChooseSource(source == 0 ? 1 : 0);
        Sent();
        ChooseSource(source);
        EXPECT_EQ(Sent(), (std::vector<Cmd>{Cmd{DSP_SUB_SOURCE, {static_cast<std::uint8_t>(0x51 + source)}}}));
    }
    // Choosing the source shown already sends nothing.
    Sent();
    // 6 was the last source in the loop, so it is already shown.
    ChooseSource(6);
    EXPECT_TRUE(Sent().empty());
}

// The list without a selection gives no source: nothing changes and nothing is sent.
TEST_F(RoutingTest, NoSelectionChangesNothing) {
    ChooseSource(kLowLevel);
    Sent();
    auto* list = Find<CComboUI>(L"btn_input_source");
    list->SelectItem(-1);
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_EQ(Live().source, kLowLevel);
    // Input 5 is visible for the low level source and hidden for the optical one, so it shows that
    // the old routing is still displayed.
    EXPECT_TRUE(Opt(5, 0)->IsVisible());
    EXPECT_TRUE(Sent().empty());
    // A source outside the table shows nothing either.
    Manager().ShowInputRouting(-1);
    Manager().ShowInputRouting(kSourceCount);
    EXPECT_TRUE(Opt(5, 0)->IsVisible());
}

TEST_F(RoutingTest, DisconnectedNothingIsSent) {
    Manager().Disconnect();
    testsupport::Pump(50);
    // Cleared after the disconnection has had time to run, so that its own traffic is not counted.
    mSim.ClearRecording();
    ChooseSource(kOptical);
    Live().inputs[kOptical][1] = 0;
    Live().mixTrim[kOptical][0][1] = 0;
    Manager().ShowInputRouting(kOptical);
    Click(Option(1, 1));
    // The model still takes the click, with the mask going from 0 to 1 and the level from 0 to
    // 100; only the sending stops.
    EXPECT_EQ(Live().inputs[kOptical][1], 1u);
    EXPECT_EQ(Live().mixTrim[kOptical][0][1], 100);
    EXPECT_FALSE(Opt(3, 1)->IsVisible());
    // Waits before looking, so that a frame sent with a delay would still be caught.
    Settle(200);
    EXPECT_TRUE(mSim.ReceivedFrames().empty());
}

}  // namespace
}  // namespace e2e
