// Speaker roles, link, lock, equaliser bypass, mode and resets of the main window against
// the virtual processor, with every question answered on the real boxes.
#include <algorithm>
#include <cmath>

#include "tests/e2e/edits_fixture.h"

using namespace DuiLib;

namespace e2e {
namespace {

// Indexed by 0-based output, with the role number as value, so output 0 holds role 6 and output 7
// holds role 23. The same numbers name the speaker controls, which is how the reset test works out
// which of speaker_1 to speaker_24 must be visible.
constexpr int kDefaultRoles[kOutputCount] = {6, 12, 15, 18, 19, 20, 22, 23};

Cmd Lock(int on) { return Cmd{DSP_SUB_CH_LOCK, {0, static_cast<std::uint8_t>(on)}}; }
// The pairs are a flat list of source, receiver, source, receiver, and the third byte counts
// pairs, not bytes. {0, 1, 2, 3, 6, 7} gives the payload 0, on, 3, 0, 1, 2, 3, 6, 7, and an empty
// list gives the three bytes 0, on, 0. An odd number of entries would make the count disagree with
// the data.
Cmd Link(int on, std::vector<std::uint8_t> pairs) {
    std::vector<std::uint8_t> p{0, static_cast<std::uint8_t>(on), static_cast<std::uint8_t>(pairs.size() / 2)};
    p.insert(p.end(), pairs.begin(), pairs.end());
    return Cmd{DSP_SUB_CH_LINK, p};
}
// The level goes out as a positive attenuation, so a model gain of -15 dB is expected here as 15.
// The channel appears twice because the command names a first and a last output; the role reset
// uses the same layout with 0, 7 and eight values.
Cmd Trim(int ch, int attenuationDb) {
    const auto c = static_cast<std::uint8_t>(ch);
    return Cmd{DSP_SUB_TRIM, {0, 0, c, c, static_cast<std::uint8_t>(attenuationDb)}};
}
Cmd Bypass(int ch, int on) {
    const auto c = static_cast<std::uint8_t>(ch);
    return Cmd{DSP_SUB_PEQ_BYPASS, {0, 0, c, c, static_cast<std::uint8_t>(on)}};
}
// The argument order is not the byte order: the type goes before the frequency and the slope comes
// last. The frequency is split high byte first, so 300 Hz would become 1 and 44, while 50 Hz
// becomes 0 and 50.
Cmd Filter(int ch, std::uint8_t filter, int freq, int slope, int type) {
    return Cmd{DSP_SUB_FILTER,
               {0, 0, static_cast<std::uint8_t>(ch), filter, static_cast<std::uint8_t>(type),
                static_cast<std::uint8_t>(freq >> 8), static_cast<std::uint8_t>(freq & 0xFF),
                static_cast<std::uint8_t>(slope)}};
}

// Compares three views of an output: the model from Live(), the state the simulated processor
// reached from the commands, and the text or position of the window's controls. The tests drain
// the recorded commands with Sent() before the step under test, so that the next Sent() can be
// compared exactly.
class RolesTest : public EditsTest {
protected:
    // Output ch's settings as the processor should hold them after they were sent from the
    // model's output `from`: every band, both halves, trim and bypass.
    void ExpectProcessorHolds(int ch, int from) {
        SCOPED_TRACE("processor output " + std::to_string(ch) + " against model output " + std::to_string(from));
        // Copied once, so that all the checks below read the same snapshot of the processor.
        const sim::OutputState o = mSim.State().live.outputs[ch];
        const OutputChannel& m = Live().channels[from];
        for (int b = 0; b < m.eqSize; ++b) {
            const EqBand& band = m.bands[b];
            // A disabled band has to reach the processor as 0 dB, while the model keeps its stored
            // gain. Such a band is therefore expected as 180 below, whatever its gain.
            const float gain = band.enable ? band.gain : 0.0f;
            EXPECT_EQ(o.bands[b].freqHz, band.freq) << b;
            // The processor counts gain in tenths of a dB above -18 dB: -4.5 dB is 135, 0 dB is
            // 180 and 3 dB is 210. Rounding keeps a float just under a tenth from being expected
            // one step too low.
            EXPECT_EQ(o.bands[b].gain18Tenths, static_cast<int>(std::lround((gain + 18.0f) * 10.0f))) << b;
            // Q is cut to one decimal before it is scaled to hundredths, so 5.8 is expected as 580
            // and a second decimal would be dropped, not rounded.
            EXPECT_EQ(o.bands[b].qHundredths, static_cast<int>(band.q * 10.0f) * 10) << b;
        }
        EXPECT_EQ(o.hp.freqHz, m.crossover.getHPFs());
        EXPECT_EQ(o.hp.slope, m.crossover.getHPSlope());
        EXPECT_EQ(o.hp.type, m.crossover.getHPType());
        EXPECT_EQ(o.lp.freqHz, m.crossover.getLPFs());
        EXPECT_EQ(o.lp.slope, m.crossover.getLPSlope());
        EXPECT_EQ(o.lp.type, m.crossover.getLPType());
        // Both sides are cut to whole dB, so a difference in the fraction goes unnoticed here.
        // Tests that need the exact value read trimHundredths themselves.
        EXPECT_EQ(o.trimHundredths / 100, static_cast<int>(m.gain));
        EXPECT_EQ(o.peqBypass, m.bypass);
    }
    void ExpectSameModelOutputs(int a, int b) {
        const OutputChannel& x = Live().channels[a];
        const OutputChannel& y = Live().channels[b];
        // The sizes must agree before the loop uses one of them to index both outputs. A failure
        // here leaves only this helper; the calling test goes on.
        ASSERT_EQ(x.eqSize, y.eqSize);
        for (int i = 0; i < x.eqSize; ++i) {
            EXPECT_EQ(x.bands[i].freq, y.bands[i].freq) << i;
            EXPECT_FLOAT_EQ(x.bands[i].gain, y.bands[i].gain) << i;
            EXPECT_FLOAT_EQ(x.bands[i].q, y.bands[i].q) << i;
            EXPECT_EQ(x.bands[i].enable, y.bands[i].enable) << i;
        }
        // Of the crossover only the high-pass frequency and the low-pass slope are compared
        // between the model outputs. The remaining filter values are checked between model and
        // processor in ExpectProcessorHolds.
        EXPECT_EQ(x.crossover.getHPFs(), y.crossover.getHPFs());
        EXPECT_EQ(x.crossover.getLPSlope(), y.crossover.getLPSlope());
        EXPECT_FLOAT_EQ(x.gain, y.gain);
        EXPECT_EQ(x.bypass, y.bypass);
    }
    std::vector<int> Roles() { return std::vector<int>(Live().outputs, Live().outputs + kOutputCount); }
    std::vector<int> Partners() { return std::vector<int>(Live().linkOutputs, Live().linkOutputs + kOutputCount); }
    // True only when all the buttons are in the state asked for. With a mixture, both
    // RoleButtonsEnabled(true) and RoleButtonsEnabled(false) are false, so expecting one of them
    // to be true is stricter than expecting the other to be false.
    bool RoleButtonsEnabled(bool enabled) {
        bool all = true;
        for (int n = 0; n < kOutputCount; ++n) all = all && C(Nth(L"ch_output_btn_", n))->IsEnabled() == enabled;
        return all;
    }
    CSButtonUI* SB(const std::wstring& name) { return Find<CSButtonUI>(name); }
    void LinkDefaultRoles(int direction, const std::vector<std::uint8_t>& pairs);
};

// Outputs 1 and 8 edited through the window, then linked in a direction: the pairs sent
// last, each receiving output equal to its source in the model, on the processor and in
// its trim controls and curve.
void RolesTest::LinkDefaultRoles(int direction, const std::vector<std::uint8_t>& pairs) {
    // Outputs 1 and 8 sit at opposite ends of their pairs, 1 on the left and 8 on the right.
    // Whichever direction is linked, one edit must spread to the partner and the other must be
    // overwritten.
    Main().Type(L"eq_gain_3", QStringLiteral("-4.5"), Qt::Key_Tab);
    Main().Type(L"edit_ch_volume_0", QStringLiteral("-12"), Qt::Key_Tab);
    Main().Type(L"hp_freq", QStringLiteral("150"), Qt::Key_Tab);
    Click(L"ch_enable_7");
    Main().Type(L"eq_gain_2", QStringLiteral("3"), Qt::Key_Tab);
    // Goes back to output 1, so that linking starts with the same output selected in both
    // directions.
    Click(L"ch_enable_0");
    // Drains the commands of the edits above; otherwise they would be counted among those sent by
    // linking.
    Sent();

    LinkOutputs(direction);
    EXPECT_EQ(Live().linkMode, 1);
    EXPECT_EQ(Live().lockMode, 1);
    // The partner table is the same for both directions; only the order inside the sent pairs
    // tells source from receiver. Outputs 5 and 6, with roles 19 and 20, have no partner and stay
    // at -1.
    EXPECT_EQ(Partners(), (std::vector<int>{1, 0, 3, 2, -1, -1, 7, 6}));
    EXPECT_TRUE(SB(L"btn_link_output")->IsSelected());
    EXPECT_TRUE(SB(L"btn_lock_output")->IsSelected());
    EXPECT_TRUE(RoleButtonsEnabled(false));

    const std::vector<Cmd> sent = Sent();
    const std::vector<Cmd> links = Only(sent, DSP_SUB_CH_LINK);
    EXPECT_EQ(Only(sent, DSP_SUB_CH_LOCK), std::vector<Cmd>{Lock(1)});
    // This must stop the helper on a mismatch, because links.back() below needs a list that is not
    // empty.
    ASSERT_EQ(links, std::vector<Cmd>{Link(1, pairs)}) << Describe(sent);
    EXPECT_EQ(sent.back(), links.back()) << "the link goes last";

    // Steps over two entries at a time, the source first and the receiver second.
    for (std::size_t k = 0; k < pairs.size(); k += 2) {
        const int from = pairs[k];
        const int to = pairs[k + 1];
        ExpectSameModelOutputs(from, to);
        // Checks the receiver against its own model. Together with the model comparison above,
        // this shows that the processor's receiving output has the source's settings too.
        ExpectProcessorHolds(to, to);
        // The slider counts tenths of a dB, so a gain of -12 dB has to stand at -120.
        EXPECT_EQ(Find<CSliderUI>(Nth(L"slider_ch_volume_", to))->GetValue(),
                  static_cast<int>(Live().channels[from].gain * 10.0f));
        EXPECT_EQ(Find<CEditUI>(Nth(L"edit_ch_volume_", to))->GetText(),
                  Find<CEditUI>(Nth(L"edit_ch_volume_", from))->GetText());
        // Samples every 37th curve point, which spreads the check over the whole curve without
        // comparing each point.
        for (int i = 0; i < kCurvePoints; i += 37)
            EXPECT_NEAR(Live().curveGain[to][i], Live().curveGain[from][i], 1e-9) << i;
    }
    const sim::ProcessorState s = mSim.State();
    EXPECT_EQ(s.live.lock, 1);
    EXPECT_EQ(s.live.link.on, 1);
    EXPECT_EQ(s.live.link.pairCount, 3);
}

TEST_F(RolesTest, LinkingLeftToRightCopiesOutputs1To2And3To4And7To8) {
    LinkDefaultRoles(1, {0, 1, 2, 3, 6, 7});
    const sim::ProcessorState s = mSim.State();
    // Output 2 was never edited, so these values can only come from output 1: -12 dB is -1200
    // hundredths, and the -4.5 dB band is (-4.5 + 18) * 10 = 135. The bypass is 0 because output
    // 1's band edit had cleared it, and that flag is copied too.
    EXPECT_EQ(s.live.outputs[1].trimHundredths, -1200);
    EXPECT_EQ(s.live.outputs[1].hp.freqHz, 150);
    EXPECT_EQ(s.live.outputs[1].bands[3].gain18Tenths, 135);
    EXPECT_EQ(s.live.outputs[1].peqBypass, 0);
    EXPECT_EQ(s.live.outputs[7].bands[2].gain18Tenths, 180);  // output 8's edit is gone
    EXPECT_EQ(Find<CEditUI>(L"edit_ch_volume_1")->GetText(), L"-12dB");
}

TEST_F(RolesTest, LinkingRightToLeftCopiesOutputs2To1And4To3And8To7) {
    LinkDefaultRoles(2, {1, 0, 3, 2, 7, 6});
    const sim::ProcessorState s = mSim.State();
    // The unedited output 2 overwrites output 1, so the trim, the 150 Hz high-pass and the -4.5 dB
    // band are all back at their starting values. The bypass returns to 1 as well, since output 2
    // had no band edit to cancel it.
    EXPECT_EQ(s.live.outputs[0].trimHundredths, 0);
    EXPECT_EQ(s.live.outputs[0].hp.freqHz, 20);
    EXPECT_EQ(s.live.outputs[0].bands[3].gain18Tenths, 180);
    EXPECT_EQ(s.live.outputs[0].peqBypass, 1);
    EXPECT_EQ(s.live.outputs[6].bands[2].gain18Tenths, 210);  // output 8's edit reaches output 7
    EXPECT_EQ(Find<CEditUI>(L"edit_ch_volume_0")->GetText(), L"0dB");
}

TEST_F(RolesTest, RolesWithoutPartnersInOneBankAreNotLinkable) {
    // Roles 6 and 12 form a pair when they sit on outputs 1 and 2, but here they are on outputs 1
    // and 7 and everything else is empty, so no pair can be found.
    const int roles[kOutputCount] = {6, 0, 0, 0, 0, 0, 12, 0};
    // Written straight into the model, so the role changes themselves send no commands and the
    // exact comparison below sees only what the click sent.
    for (int n = 0; n < kOutputCount; ++n) Live().outputs[n] = roles[n];
    const Box box = Answer(L"MsgWnd", {L"confirm_btn"}, [&] { Click(L"btn_link_output"); });
    EXPECT_EQ(box.textKey, L"${not_linkable_tips}");
    EXPECT_EQ(box.buttons, std::vector<std::wstring>{L"${confirm}"});
    // Even the refused link is sent, as link off with no pairs.
    EXPECT_EQ(Sent(), std::vector<Cmd>{Link(0, {})});
    EXPECT_EQ(Live().linkMode, 0);
    EXPECT_FALSE(SB(L"btn_link_output")->IsSelected());
}

TEST_F(RolesTest, ACancelledCopyDirectionChangesNothing) {
    // The direction is asked in its own kind of box, MsgCheckBoxWnd, and not in the MsgWnd used
    // for messages. Cancelling must leave the lock off too, since linking would have switched it
    // on.
    const Box box = Answer(L"MsgCheckBoxWnd", {L"cancel_btn"}, [&] { Click(L"btn_link_output"); });
    EXPECT_EQ(box.cls, L"MsgCheckBoxWnd");
    EXPECT_EQ(Live().linkMode, 0);
    EXPECT_EQ(Live().lockMode, 0);
    EXPECT_FALSE(SB(L"btn_link_output")->IsSelected());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(RolesTest, UnlockingUnlinksAndUnlinkingUnlocks) {
    LinkOutputs(1);
    Sent();
    // Unlock: asked, the link goes with it.
    const Box unlock = AnswerQuestion(true, [&] { Click(L"btn_lock_output"); });
    EXPECT_EQ(unlock.textKey, L"${unlock_output_tips}");
    EXPECT_EQ(Live().lockMode, 0);
    EXPECT_EQ(Live().linkMode, 0);
    // Unlinking must clear the partners as well as the mode, or later edits could still find an
    // output to copy to.
    EXPECT_EQ(Partners(), std::vector<int>(kOutputCount, -1));
    EXPECT_FALSE(SB(L"btn_lock_output")->IsSelected());
    EXPECT_FALSE(SB(L"btn_link_output")->IsSelected());
    EXPECT_TRUE(RoleButtonsEnabled(true));
    std::vector<Cmd> sent = Sent();
    EXPECT_EQ(Only(sent, DSP_SUB_CH_LINK), std::vector<Cmd>{Link(0, {})});
    EXPECT_EQ(Only(sent, DSP_SUB_CH_LOCK), std::vector<Cmd>{Lock(0)});
    EXPECT_EQ(mSim.State().live.link.on, 0);
    EXPECT_EQ(mSim.State().live.lock, 0);

    // Unlink through the link button: no question, the lock goes with it.
    LinkOutputs(2);
    Sent();
    ExpectNoBox([&] { Click(L"btn_link_output"); });
    EXPECT_EQ(Live().linkMode, 0);
    EXPECT_EQ(Live().lockMode, 0);
    sent = Sent();
    EXPECT_EQ(Only(sent, DSP_SUB_CH_LOCK), std::vector<Cmd>{Lock(0)});
    EXPECT_EQ(Only(sent, DSP_SUB_CH_LINK), std::vector<Cmd>{Link(0, {})});
}

// The steps form one sequence, each starting from the lock state the previous one left: off,
// refused, confirmed on, refused, confirmed off. The question depends on the state before the
// click.
TEST_F(RolesTest, TheLockIsAskedAndSentAfterEveryClick) {
    struct Step {
        bool confirm;
        int lockAfter;
        const wchar_t* question;
    };
    const Step steps[] = {
        {false, 0, L"${lock_output_tips}"},
        {true, 1, L"${lock_output_tips}"},
        {false, 1, L"${unlock_output_tips}"},
        {true, 0, L"${unlock_output_tips}"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(Narrow(s.question));
        const Box box = AnswerQuestion(s.confirm, [&] { Click(L"btn_lock_output"); });
        EXPECT_EQ(box.textKey, s.question);
        EXPECT_EQ(Live().lockMode, s.lockAfter);
        EXPECT_EQ(SB(L"btn_lock_output")->IsSelected(), s.lockAfter == 1);
        EXPECT_TRUE(RoleButtonsEnabled(s.lockAfter == 0));
        // The state is sent after a refusal too. The first step is refused and still sends
        // Lock(0), and the third sends Lock(1) although nothing changed.
        EXPECT_EQ(Only(Sent(), DSP_SUB_CH_LOCK), std::vector<Cmd>{Lock(s.lockAfter)});
    }
}

TEST_F(RolesTest, ASubwooferRoleBesideTheOtherOneTakesItsTrim) {
    // Output 7 already has the left subwoofer role by default, so it is emptied first to make the
    // later assignment a real change.
    Manager().SetOutputValue(6, L"output_item_empty");
    Main().Type(L"edit_ch_volume_6", QStringLiteral("-15"), Qt::Key_Tab);
    // While output 7 has no role its trim must not reach output 8; otherwise the check after the
    // assignment would prove nothing.
    ASSERT_EQ(Find<CSliderUI>(L"slider_ch_volume_7")->GetValue(), 0);
    Sent();

    Manager().SetOutputValue(6, L"output_menu_subwoof_left");
    EXPECT_EQ(Live().outputs[6], 22);
    EXPECT_EQ(C(L"ch_output_btn_6")->GetRawText(), L"${left_subwoofer_freq}");
    EXPECT_EQ(Live().currChannel, 6);
    EXPECT_EQ(Find<CSliderUI>(L"slider_ch_volume_7")->GetValue(), -150);
    EXPECT_EQ(Find<CEditUI>(L"edit_ch_volume_7")->GetText(), L"-15dB");
    EXPECT_FLOAT_EQ(Live().channels[7].gain, -15.0f);
    const std::vector<Cmd> sent = Sent();
    // The whole list is compared, so the order counts: the role, its two filters, the output's own
    // trim and last the neighbour's. The -15 dB appears as 15 in the commands and as -1500
    // hundredths in the processor.
    EXPECT_EQ(sent, (std::vector<Cmd>{{DSP_SUB_CH_TYPE, {0, 0, 6, 6, 22}},
                                      Filter(6, 2, 30, 4, 1),
                                      Filter(6, 1, 50, 2, 1),
                                      Trim(6, 15),
                                      Trim(7, 15)}))
        << Describe(sent);
    EXPECT_EQ(mSim.State().live.outputs[6].type, 22);
    EXPECT_EQ(mSim.State().live.outputs[7].trimHundredths, -1500);

    // An item that names no role (a group) changes nothing.
    Manager().SetOutputValue(6, L"output_menu_front");
    EXPECT_EQ(Live().outputs[6], 22);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(RolesTest, TheRoleResetEmptiesOrRestoresEveryOutput) {
    // Cancel changes nothing.
    const Box cancel = Answer(L"MsgWnd", {L"cancel_btn"}, [&] { Click(L"btn_reset_output"); });
    EXPECT_EQ(cancel.textKey, L"${empty_output_tips}");
    EXPECT_EQ(cancel.buttons, (std::vector<std::wstring>{L"${default}", L"${cancel}", L"${emptied}"}));
    EXPECT_EQ(Roles(), std::vector<int>(kDefaultRoles, kDefaultRoles + kOutputCount));
    EXPECT_TRUE(Sent().empty());

    // Links first, so that emptying the roles has a link and a lock to undo.
    LinkOutputs(1);
    Sent();
    // The third button empties the roles and confirm_btn, used further down, restores the
    // defaults.
    Answer(L"MsgWnd", {L"third_btn"}, [&] { Click(L"btn_reset_output"); });
    EXPECT_EQ(Roles(), std::vector<int>(kOutputCount, 0));
    for (int n = 0; n < kOutputCount; ++n) EXPECT_EQ(C(Nth(L"ch_output_btn_", n))->GetRawText(), L"${empty}") << n;
    for (int r = 1; r <= 24; ++r) EXPECT_FALSE(C(Nth(L"speaker_", r))->IsVisible()) << r;
    EXPECT_EQ(Live().linkMode, 0);
    EXPECT_EQ(Live().lockMode, 0);
    EXPECT_TRUE(RoleButtonsEnabled(true));
    EXPECT_EQ(Live().currChannel, 0);
    std::vector<Cmd> sent = Sent();
    EXPECT_EQ(Only(sent, DSP_SUB_CH_TYPE).size(), 8u);
    EXPECT_EQ(Only(sent, DSP_SUB_CH_LOCK), std::vector<Cmd>{Lock(0)});
    EXPECT_EQ(Only(sent, DSP_SUB_CH_LINK), std::vector<Cmd>{Link(0, {})});
    ASSERT_FALSE(Only(sent, DSP_SUB_TRIM).empty());
    // The last trim command covers outputs 0 to 7 at once and carries eight attenuations of 0, one
    // for each output.
    EXPECT_EQ(Only(sent, DSP_SUB_TRIM).back(), (Cmd{DSP_SUB_TRIM, {0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0}}));
    for (int n = 0; n < kOutputCount; ++n) EXPECT_EQ(mSim.State().live.outputs[n].type, 0) << n;

    Answer(L"MsgWnd", {L"confirm_btn"}, [&] { Click(L"btn_reset_output"); });
    EXPECT_EQ(Roles(), std::vector<int>(kDefaultRoles, kDefaultRoles + kOutputCount));
    EXPECT_EQ(C(L"ch_output_btn_0")->GetRawText(), L"${front_left_full}");
    for (int r = 1; r <= 24; ++r) {
        const bool used = std::find(std::begin(kDefaultRoles), std::end(kDefaultRoles), r) != std::end(kDefaultRoles);
        EXPECT_EQ(C(Nth(L"speaker_", r))->IsVisible(), used) << r;
    }
    EXPECT_EQ(Live().channels[6].crossover.getHPFs(), 30);
    sent = Sent();
    EXPECT_EQ(Only(sent, DSP_SUB_CH_TYPE).back(), (Cmd{DSP_SUB_CH_TYPE, {0, 0, 7, 7, 23}}));
    for (int n = 0; n < kOutputCount; ++n) EXPECT_EQ(mSim.State().live.outputs[n].type, kDefaultRoles[n]) << n;
}

TEST_F(RolesTest, TheBypassButtonAsksByWhatIsShownAndWhatIsStored) {
    // Sliders at 0 (bypassed) over stored gains of 0.5 dB: restore.
    for (int b = 0; b < 31; ++b) Live().channels[0].bands[b].gain = 0.5f;
    Live().channels[0].bypass = 1;
    Click(L"ch_enable_0");
    ASSERT_EQ(Find<CSliderUI>(L"eq_slider_4")->GetValue(), 0);
    Sent();
    const Box restore = AnswerQuestion(true, [&] { Click(L"btn_bypass"); });
    EXPECT_EQ(restore.textKey, L"${restore_all_eq_tips}");
    EXPECT_EQ(Live().channels[0].bypass, 0);
    // The slider counts tenths of a dB, so the stored 0.5 dB appears as 5 once the bypass is
    // lifted.
    EXPECT_EQ(Find<CSliderUI>(L"eq_slider_4")->GetValue(), 5);
    EXPECT_EQ(C(L"btn_bypass")->GetRawText(), L"${bypass_eq}");
    EXPECT_EQ(Sent(), std::vector<Cmd>{Bypass(0, 0)});
    EXPECT_EQ(mSim.State().live.outputs[0].peqBypass, 0);

    // Now shown: asked to bypass; refused, nothing happens.
    const Box refused = AnswerQuestion(false, [&] { Click(L"btn_bypass"); });
    EXPECT_EQ(refused.textKey, L"${bypass_all_eq_tips}");
    EXPECT_EQ(Live().channels[0].bypass, 0);
    EXPECT_TRUE(Sent().empty());

    // Linked: the partner takes the byte.
    Live().linkMode = 1;
    Live().UpdateLinkOutputs();
    AnswerQuestion(true, [&] { Click(L"btn_bypass"); });
    EXPECT_EQ(Live().channels[0].bypass, 1);
    EXPECT_EQ(Live().channels[1].bypass, 1);
    EXPECT_EQ(Find<CSliderUI>(L"eq_slider_4")->GetValue(), 0);
    EXPECT_EQ(C(L"btn_bypass")->GetRawText(), L"${restore_eq}");
    EXPECT_EQ(Sent(), (std::vector<Cmd>{Bypass(0, 1), Bypass(1, 1)}));

    // Every stored gain 0: nothing is asked and nothing changes.
    Click(L"ch_enable_4");
    Sent();
    ExpectNoBox([&] { Click(L"btn_bypass"); });
    EXPECT_EQ(Live().channels[4].bypass, 1);
    EXPECT_EQ(Sent(), std::vector<Cmd>{Bypass(4, 1)});
}

TEST_F(RolesTest, TheEqResetOfALinkedPairLeavesTheProcessorUnbypassed) {
    LinkOutputs(1);
    Click(L"ch_enable_6");
    Main().Type(L"eq_gain_2", QStringLiteral("4"), Qt::Key_Tab);
    Main().Type(L"eq_gain_9", QStringLiteral("-2"), Qt::Key_Tab);
    // The edits on output 7 must have cleared the bypass on both linked outputs, because the test
    // is about a reset that starts from unbypassed outputs.
    ASSERT_EQ(Live().channels[6].bypass, 0);
    ASSERT_EQ(Live().channels[7].bypass, 0);
    Sent();

    // Refused: nothing.
    AnswerQuestion(false, [&] { Click(L"btn_reset_eq"); });
    EXPECT_FLOAT_EQ(Live().channels[6].bands[2].gain, 4.0f);
    EXPECT_TRUE(Sent().empty());

    const Box box = AnswerQuestion(true, [&] { Click(L"btn_reset_eq"); });
    EXPECT_EQ(box.textKey, L"${reset_all_eq_tips}");
    for (int ch : {6, 7}) {
        for (int b = 0; b < 11; ++b) {
            const EqBand& band = Live().channels[ch].bands[b];
            EXPECT_EQ(band.freq, g_IsoBandFreqs[b]) << ch << " " << b;
            EXPECT_FLOAT_EQ(band.gain, 0.0f);
            EXPECT_FLOAT_EQ(band.q, 5.8f);
            EXPECT_EQ(band.enable, 1);
        }
        EXPECT_EQ(Live().channels[ch].bypass, 0);  // the flags stay
    }
    EXPECT_EQ(Find<CEditUI>(L"eq_gain_2")->GetText(), L"0.0");
    EXPECT_EQ(C(L"btn_bypass")->GetRawText(), L"${bypass_eq}");
    // One reset command covers both outputs. The two bypass commands must follow it, because the
    // reset leaves the processor bypassed while the model's flags are still 0.
    EXPECT_EQ(Sent(), (std::vector<Cmd>{{DSP_SUB_PEQ_RESET, {0, 0, 2, 6, 7}}, Bypass(6, 0), Bypass(7, 0)}));

    // A band edit now is heard: the processor is not left bypassed by its reset.
    Main().Type(L"eq_gain_5", QStringLiteral("6"), Qt::Key_Tab);
    Sent();
    const sim::ProcessorState s = mSim.State();
    for (int ch : {6, 7}) {
        EXPECT_EQ(s.live.outputs[ch].peqBypass, 0) << ch;
        // 6 dB is expected as (6 + 18) * 10 = 240, on the linked partner as well.
        EXPECT_EQ(s.live.outputs[ch].bands[5].gain18Tenths, 240) << ch;
    }
}

TEST_F(RolesTest, TheModeButtonAsksAndSwitchesTheEditsSendingNothing) {
    // Refusing must keep the graphic mode, in which the frequency fields cannot be edited.
    AnswerQuestion(false, [&] { Click(L"btn_arg_eq"); });
    EXPECT_FALSE(SB(L"btn_arg_eq")->IsSelected());
    EXPECT_FALSE(C(L"eq_freq_0")->IsEnabled());

    const Box toParametric = AnswerQuestion(true, [&] { Click(L"btn_arg_eq"); });
    EXPECT_EQ(toParametric.textKey, L"${peq_mode_tips}");
    EXPECT_TRUE(SB(L"btn_arg_eq")->IsSelected());
    EXPECT_EQ(C(L"btn_arg_eq")->GetRawText(), L"${peq_mode}");
    EXPECT_TRUE(C(L"eq_freq_0")->IsEnabled());
    EXPECT_TRUE(C(L"eq_q_30")->IsEnabled());
    EXPECT_TRUE(Find<UIEqualizer>(L"equalizer")->GetDragAllDirection());

    const Box toGraphic = AnswerQuestion(true, [&] { Click(L"btn_arg_eq"); });
    EXPECT_EQ(toGraphic.textKey, L"${geq_mode_tips}");
    EXPECT_FALSE(SB(L"btn_arg_eq")->IsSelected());
    EXPECT_EQ(C(L"btn_arg_eq")->GetRawText(), L"${geq_mode}");
    EXPECT_FALSE(C(L"eq_q_0")->IsEnabled());
    EXPECT_FALSE(Find<UIEqualizer>(L"equalizer")->GetDragAllDirection());
    // Nothing was drained since the start of the test, so this covers the refused click and both
    // switches.
    EXPECT_TRUE(Sent().empty());
}

TEST_F(RolesTest, ASpeakerSelectsItsOutputsOrOnlyItself) {
    // Role 12 is on output 2 by default, so its speaker selects channel index 1.
    Click(L"speaker_12");
    EXPECT_EQ(Live().currChannel, 1);
    EXPECT_TRUE(SB(L"speaker_12")->IsSelected());
    EXPECT_FALSE(SB(L"speaker_6")->IsSelected());

    // A role that no output has: its speaker (shown for the test) only gets selected.
    C(L"speaker_1")->SetVisible(true);
    Click(L"speaker_1");
    EXPECT_TRUE(SB(L"speaker_1")->IsSelected());
    EXPECT_EQ(Live().currChannel, 1);
    EXPECT_TRUE(SB(L"ch_enable_1")->IsSelected());
    EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace e2e
