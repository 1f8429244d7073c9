// The crossover controls of the main window against the virtual processor: typed and
// stepped frequencies, slope and type lists, what the processor receives and keeps.
#include "manager/edit_values.h"
#include "tests/e2e/edits_fixture.h"

using namespace DuiLib;

namespace e2e {
namespace {

// The filter command of one half: scene, source, output, filter, type, frequency, slope.
Cmd Filter(int ch, std::uint8_t filter, int freq, int slope, int type) {
    // The parameters come as slope then type, but the payload holds type before slope. The
    // frequency goes out high byte first: 3000 is 0x0BB8, so the bytes are 0x0B and 0xB8.
    return Cmd{DSP_SUB_FILTER,
               {0, 0, static_cast<std::uint8_t>(ch), filter, static_cast<std::uint8_t>(type),
                static_cast<std::uint8_t>(freq >> 8), static_cast<std::uint8_t>(freq & 0xFF),
                static_cast<std::uint8_t>(slope)}};
}

// Each test puts known values straight into the live model, edits through the window's real
// controls, then compares three places: the model, the commands sent and what the virtual
// processor kept. Sent() hands over what went out since its previous call, so every call also sets
// the starting point for the next check.
class CrossoverTest : public EditsTest {
protected:
    // Output 1's crossover set to hp and lp (type 3 and slope 2 for both) and shown.
    void Crossover(int hp, int lp) {
        // The click first ends an edit in progress (its focus loss takes the edit's text).
        Click(L"ch_enable_0");
        FreqDivider& x = Live().channels[0].crossover;
        x.setHPFs(hp);
        x.setLPFs(lp);
        // Output 2 gets the same slopes, so that a linked edit starts from equal slopes, but its
        // frequencies stay as they were. The type is not set here: the 3 that the tests expect is
        // the value the outputs start with, and a test that changes it does not get it back from
        // this helper.
        for (int ch : {0, 1}) {
            Live().channels[ch].crossover.setHPSlope(2);
            Live().channels[ch].crossover.setLPSlope(2);
        }
        // The values above went into the model behind the window's back; choosing the output again
        // loads them into the controls. Whatever the two clicks sent is then dropped, so that a
        // test sees only the commands of its own edit.
        Click(L"ch_enable_0");
        Sent();
    }
    // Linked outputs 1 and 2 (as a link leaves the model: the rule's partners, link on).
    void LinkFirstPair() {
        // The mode has to be set before the update, which works out the partners from it. Indexes
        // count from 0, so linkOutputs[0] being 1 pairs output 1 with output 2.
        Live().linkMode = 1;
        Live().UpdateLinkOutputs();
        ASSERT_EQ(Live().linkOutputs[0], 1);
    }
    const FreqDivider& X(int ch) { return Live().channels[ch].crossover; }
    // Tells whether the odd orders can be picked in a slope list, where the item index is the
    // slope value and 0 is off. All odd items must agree: shown and hidden are gathered separately
    // because a half-hidden list would make both false, and shown alone would pass that off as
    // hidden. The even items must be visible in either case.
    bool OddSlopesShown(const wchar_t* list) {
        auto* combo = Find<CComboUI>(list);
        bool shown = true;
        for (int i : {1, 3, 5, 7}) shown = shown && combo->GetItemAt(i)->IsVisible();
        bool hidden = true;
        for (int i : {1, 3, 5, 7}) hidden = hidden && !combo->GetItemAt(i)->IsVisible();
        EXPECT_TRUE(shown || hidden) << "odd items partly shown in " << Narrow(list);
        for (int i : {0, 2, 4, 6, 8}) EXPECT_TRUE(combo->GetItemAt(i)->IsVisible()) << i;
        return shown;
    }
};

TEST_F(CrossoverTest, TypedFrequenciesKeepTheHalvesInOrder) {
    struct Case {
        int hp, lp;
        const wchar_t* edit;
        const char* text;
        int wantHp, wantLp;
        const wchar_t* shown;  // the edit afterwards
    };
    // A half that would cross the other stops at it: 5000 typed as high-pass with the low-pass at
    // 3000 gives 3000. A k can stand for the decimal point, so 1k2 is 1200, while 1.2k gives 1000.
    // Empty or unreadable text gives 20, the bottom of the range, and not the previous value;
    // those rows start at 300 to tell the two apart.
    const Case cases[] = {
        {20, 3000, L"hp_freq", "5000", 3000, 3000, L"3000Hz"},
        {500, 20000, L"lp_freq", "100", 500, 500, L"500Hz"},
        {20, 20000, L"hp_freq", "1k2", 1200, 20000, L"1200Hz"},
        {20, 20000, L"hp_freq", "1.2k", 1000, 20000, L"1000Hz"},
        {300, 20000, L"hp_freq", "", 20, 20000, L"20Hz"},
        {300, 20000, L"hp_freq", "abc", 20, 20000, L"20Hz"},
        {300, 20000, L"hp_freq", "nan", 20, 20000, L"20Hz"},
        {20, 20000, L"lp_freq", "50000", 20, 20000, L"20000Hz"},
        {20, 20000, L"lp_freq", "99999999999999999999", 20, 20000, L"20000Hz"},
        {20, 20000, L"lp_freq", "-5", 20, 20, L"20Hz"},
        {20, 20000, L"lp_freq", "2k5Hz", 20, 2500, L"2500Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.edit) + " " + c.text);
        Crossover(c.hp, c.lp);
        Main().Type(c.edit, QString::fromUtf8(c.text), Qt::Key_Tab);
        EXPECT_EQ(X(0).getHPFs(), c.wantHp);
        EXPECT_EQ(X(0).getLPFs(), c.wantLp);
        EXPECT_EQ(C(c.edit)->GetText(), c.shown);
        const bool hp = std::wstring(c.edit) == L"hp_freq";
        // Sent() comes before the processor's state is read below, since that state is only
        // current once the command has arrived. The last filter command is the one compared, as it
        // decides what the processor keeps.
        const std::vector<Cmd> sent = Only(Sent(), DSP_SUB_FILTER);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), hp ? Filter(0, kHighPass, c.wantHp, 2, 3) : Filter(0, kLowPass, c.wantLp, 2, 3))
            << Describe(sent);
        const sim::FilterState kept = hp ? mSim.State().live.outputs[0].hp : mSim.State().live.outputs[0].lp;
        EXPECT_EQ(kept.freqHz, hp ? c.wantHp : c.wantLp);
        EXPECT_EQ(kept.slope, 2);
        EXPECT_EQ(kept.type, 3);
        // The curve must show both halves, including the one that was not edited.
        EXPECT_EQ(Find<UIEqualizer>(L"equalizer")->GetHpFreq(), c.wantHp);
        EXPECT_EQ(Find<UIEqualizer>(L"equalizer")->GetLpFreq(), c.wantLp);
    }
}

TEST_F(CrossoverTest, StepsStopAtTheOtherHalfAndAtTheRangeEnds) {
    struct Case {
        int hp, lp;
        const wchar_t* edit;
        Qt::Key key;
        int want;      // the stepped half afterwards; 0: one free step of the frequency rule
        bool sends;
    };
    // The two kinds of limit differ: a step held back by the other half still sends its command,
    // even when the value stays at 1000, whereas a step against 20 or 20000 sends nothing and
    // leaves the text alone.
    const Case cases[] = {
        {980, 985, L"hp_freq", Qt::Key_Up, 985, true},       // stops at the low-pass
        {1000, 1000, L"hp_freq", Qt::Key_Up, 1000, true},    // already there: sent again
        {1000, 1010, L"lp_freq", Qt::Key_Down, 1000, true},  // stops at the high-pass
        {20, 20000, L"hp_freq", Qt::Key_Down, 20, false},
        {20, 20000, L"lp_freq", Qt::Key_Up, 20000, false},
        {20, 20000, L"hp_freq", Qt::Key_Up, 0, true},
        {1000, 20000, L"hp_freq", Qt::Key_Down, 0, true},
        {20, 1000, L"lp_freq", Qt::Key_Up, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.edit) + " from " + std::to_string(c.hp) + "/" + std::to_string(c.lp));
        Crossover(c.hp, c.lp);
        const bool hp = std::wstring(c.edit) == L"hp_freq";
        // A free step is checked against StepFreqLog itself, so these rows hold no step sizes of
        // their own; true steps up, false steps down.
        const int want = c.want ? c.want : StepFreqLog(hp ? c.hp : c.lp, c.key == Qt::Key_Up);
        const std::wstring before = C(c.edit)->GetText();
        Main().Key(c.edit, c.key);
        EXPECT_EQ(hp ? X(0).getHPFs() : X(0).getLPFs(), want);
        const std::vector<Cmd> sent = Only(Sent(), DSP_SUB_FILTER);
        if (!c.sends) {
            EXPECT_TRUE(sent.empty()) << Describe(sent);
            EXPECT_EQ(C(c.edit)->GetText(), before);
            continue;
        }
        ASSERT_EQ(sent.size(), 1u) << Describe(sent);
        EXPECT_EQ(sent[0], Filter(0, hp ? kHighPass : kLowPass, want, 2, 3));
        EXPECT_EQ(C(c.edit)->GetText(), std::to_wstring(want) + L"Hz");
    }
}

TEST_F(CrossoverTest, EnterInAnUnchangedEditSendsAgainAndAnotherOutputShownSendsNothing) {
    Crossover(200, 5000);
    // The text equals the value already set, yet Enter sends it. The second Enter, with nothing
    // typed in between, sends it once more.
    Main().Type(L"hp_freq", QStringLiteral("200Hz"), Qt::Key_Return);
    EXPECT_EQ(Only(Sent(), DSP_SUB_FILTER), std::vector<Cmd>{Filter(0, kHighPass, 200, 2, 3)});
    Main().Key(L"hp_freq", Qt::Key_Return);
    EXPECT_EQ(Only(Sent(), DSP_SUB_FILTER), std::vector<Cmd>{Filter(0, kHighPass, 200, 2, 3)});

    // Leaving the edit takes its text once more; showing other outputs then sends nothing.
    Click(L"ch_enable_2");
    // The command still names output 1: the edit gives up its text on losing focus, before the
    // click makes output 3 the current one.
    EXPECT_EQ(Only(Sent(), DSP_SUB_FILTER), std::vector<Cmd>{Filter(0, kHighPass, 200, 2, 3)});
    EXPECT_EQ(C(L"hp_freq")->GetText(), L"20Hz");
    Click(L"ch_enable_0");
    EXPECT_EQ(C(L"hp_freq")->GetText(), L"200Hz");
    Click(L"ch_enable_6");
    EXPECT_EQ(C(L"hp_freq")->GetText(), L"30Hz");
    EXPECT_TRUE(Only(Sent(), DSP_SUB_FILTER).empty());
}

TEST_F(CrossoverTest, SlopeAndTypeListsSendOnlyChanges) {
    Crossover(100, 8000);
    Choose(L"hp_slop", 4);
    EXPECT_EQ(X(0).getHPSlope(), 4);
    // Slope and bypass move together: a slope other than 0 clears the bypass, and choosing 0 below
    // sets it.
    EXPECT_EQ(X(0).hp.bypass, 0);
    EXPECT_EQ(Only(Sent(), DSP_SUB_FILTER), std::vector<Cmd>{Filter(0, kHighPass, 100, 4, 3)});
    Choose(L"hp_slop", 4);  // the same item again
    EXPECT_TRUE(Only(Sent(), DSP_SUB_FILTER).empty());

    Choose(L"lp_slop", 0);  // off
    EXPECT_EQ(X(0).getLPSlope(), 0);
    EXPECT_EQ(X(0).lp.bypass, 1);
    EXPECT_EQ(Only(Sent(), DSP_SUB_FILTER), std::vector<Cmd>{Filter(0, kLowPass, 8000, 0, 3)});

    // The low-pass is off by now, but a new type is still sent, with slope 0 and the frequency of
    // 8000 unchanged.
    Choose(L"lp_type", 1);
    EXPECT_EQ(X(0).getLPType(), 1);
    EXPECT_EQ(Only(Sent(), DSP_SUB_FILTER), std::vector<Cmd>{Filter(0, kLowPass, 8000, 0, 1)});
    Choose(L"lp_type", 1);
    EXPECT_TRUE(Only(Sent(), DSP_SUB_FILTER).empty());

    const sim::OutputState kept = mSim.State().live.outputs[0];
    EXPECT_EQ(kept.hp.slope, 4);
    EXPECT_EQ(kept.lp.slope, 0);
    EXPECT_EQ(kept.lp.type, 1);
    EXPECT_EQ(kept.lp.freqHz, 8000);
}

TEST_F(CrossoverTest, LinkwitzRileyHidesOddSlopesOfItsOwnListAndEachOutputShowsItsOwn) {
    Crossover(100, 8000);
    Choose(L"hp_slop", 3);
    // Drops the command of the slope choice, so that the check after the type change finds a
    // single command.
    Sent();
    ASSERT_TRUE(OddSlopesShown(L"hp_slop"));
    Choose(L"hp_type", 2);
    EXPECT_EQ(X(0).getHPType(), 2);
    EXPECT_EQ(X(0).getHPSlope(), 3);  // kept, drawn as order 4 and sent as chosen
    EXPECT_FALSE(OddSlopesShown(L"hp_slop"));
    EXPECT_TRUE(OddSlopesShown(L"lp_slop"));
    EXPECT_EQ(Only(Sent(), DSP_SUB_FILTER), std::vector<Cmd>{Filter(0, kHighPass, 100, 3, 2)});

    // Output 2 keeps Bessel halves: its lists offer every order; back on output 1 the
    // high-pass list hides the odd ones again.
    Click(L"ch_enable_1");
    // The item visibility must be worked out anew for each output shown; if it were left over from
    // output 1, the odd items would still be hidden here.
    EXPECT_TRUE(OddSlopesShown(L"hp_slop"));
    EXPECT_TRUE(OddSlopesShown(L"lp_slop"));
    Click(L"ch_enable_0");
    EXPECT_FALSE(OddSlopesShown(L"hp_slop"));
    EXPECT_TRUE(OddSlopesShown(L"lp_slop"));

    Choose(L"hp_type", 1);
    EXPECT_TRUE(OddSlopesShown(L"hp_slop"));
    // What the processor keeps is read once the command has reached it.
    EXPECT_EQ(Only(Sent(), DSP_SUB_FILTER), std::vector<Cmd>{Filter(0, kHighPass, 100, 3, 1)});
    EXPECT_EQ(mSim.State().live.outputs[0].hp.type, 1);
}

TEST_F(CrossoverTest, TheLinkedPartnerFollowsAfterTheCurrentOutput) {
    // Only output 1 gets 100 and 8000. Output 2 keeps its high-pass at 20, which shows below
    // whether an edit copies just the changed value or the whole filter.
    Crossover(100, 8000);
    LinkFirstPair();
    Main().Type(L"lp_freq", QStringLiteral("6000"), Qt::Key_Tab);
    EXPECT_EQ(Only(Sent(), DSP_SUB_FILTER),
              (std::vector<Cmd>{Filter(0, kLowPass, 6000, 2, 3), Filter(1, kLowPass, 6000, 2, 3)}));
    EXPECT_EQ(X(1).getLPFs(), 6000);

    // Only the slope passes to the partner. Its command carries a whole filter, so it repeats
    // output 2's own 20 Hz beside the new slope 6, not the 100 Hz of output 1.
    Choose(L"hp_slop", 6);
    EXPECT_EQ(Only(Sent(), DSP_SUB_FILTER),
              (std::vector<Cmd>{Filter(0, kHighPass, 100, 6, 3), Filter(1, kHighPass, 20, 6, 3)}));
    Choose(L"hp_type", 2);
    EXPECT_EQ(Only(Sent(), DSP_SUB_FILTER),
              (std::vector<Cmd>{Filter(0, kHighPass, 100, 6, 2), Filter(1, kHighPass, 20, 6, 2)}));
    EXPECT_EQ(X(1).getHPType(), 2);
    EXPECT_EQ(X(1).getHPSlope(), 6);
    const sim::OutputState partner = mSim.State().live.outputs[1];
    EXPECT_EQ(partner.lp.freqHz, 6000);
    EXPECT_EQ(partner.hp.slope, 6);
    EXPECT_EQ(partner.hp.type, 2);
}

}  // namespace
}  // namespace e2e
