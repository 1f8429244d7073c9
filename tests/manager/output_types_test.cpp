/*
 * Checks the speaker role tables and the rules built on them. A role is a number from 0 to 24 that
 * leads to an item name, a label, a partner role, a mask of frequency bands and a crossover
 * preset; the item names come from a map that has to be filled before a lookup finds anything. The
 * later tests put roles on a profile's outputs and ask which further role an output may take and
 * whether two outputs can be linked.
 */
#include "manager/output_types.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "manager/profile.h"

namespace {

// The map is shared by the whole process, so each test on this fixture starts with it filled and
// leaves it empty for the next one.
class OutputTypes : public ::testing::Test {
protected:
    void SetUp() override { InitOutputItemMap(); }
    void TearDown() override { ClearOutputItemMap(); }
};

// EXPECT_EQ on two wchar_t pointers would compare addresses, and building a wstring from null is
// undefined, so both cases are turned into text here.
std::wstring Str(const wchar_t* s) { return s ? s : L"(null)"; }

TEST_F(OutputTypes, RoleTable) {
    struct Row {
        const wchar_t* item;
        const wchar_t* channelLabel;
        // Partner 0 means no partner. In the mask 4 is high, 2 mid and 1 low, so mid and high
        // together give 6 and full range gives 7. The left and right subwoofers take 4 and 2,
        // which do not overlap, while role 24 takes 7 and overlaps both.
        int partner, mask;
        // In order: high-pass frequency and slope, low-pass frequency and slope, then one type
        // shared by both halves. A slope of 0 switches that half off, so full range is 20 to 20000
        // with two zero slopes.
        CrossoverPreset preset;
    } rows[kRoleCount] = {
        {L"output_item_empty", L"${empty}", 0, 0, {20, 0, 20000, 0, 3}},
        {L"output_menu_front_left_high_freq", L"${front_left_tweeter}", 7, 4, {3400, 2, 20000, 0, 3}},
        {L"output_menu_front_left_mid_freq", L"${front_left_midrange}", 8, 2, {600, 2, 1900, 2, 3}},
        {L"output_menu_front_left_low_freq", L"${front_left_woofer}", 9, 1, {70, 3, 320, 2, 3}},
        {L"output_menu_front_left_mid_high_freq", L"${front_left_mid_twee}", 10, 6, {600, 2, 20000, 0, 3}},
        {L"output_menu_front_left_mid_low_freq", L"${front_left_mid_woof}", 11, 3, {70, 2, 1900, 2, 3}},
        {L"output_menu_front_left_all_freq", L"${front_left_full}", 12, 7, {20, 0, 20000, 0, 3}},
        {L"output_menu_front_right_high_freq", L"${front_right_tweeter}", 1, 4, {3400, 2, 20000, 0, 3}},
        {L"output_menu_front_right_mid_freq", L"${front_right_midrange}", 2, 2, {600, 2, 1900, 2, 3}},
        {L"output_menu_front_right_low_freq", L"${front_right_woofer}", 3, 1, {70, 3, 320, 2, 3}},
        {L"output_menu_front_right_mid_high_freq", L"${front_right_mid_twee}", 4, 6, {600, 2, 20000, 0, 3}},
        {L"output_menu_front_right_mid_low_freq", L"${front_right_mid_woof}", 5, 3, {70, 2, 1900, 2, 3}},
        {L"output_menu_front_right_all_freq", L"${front_right_full}", 6, 7, {20, 0, 20000, 0, 3}},
        {L"output_menu_rear_left_high_freq", L"${rear_left_tweeter}", 16, 4, {3400, 2, 20000, 0, 3}},
        {L"output_menu_rear_left_low_freq", L"${rear_left_woofer}", 17, 1, {70, 3, 320, 2, 3}},
        {L"output_menu_rear_left_all_freq", L"${rear_left_full}", 18, 7, {20, 0, 20000, 0, 3}},
        {L"output_menu_rear_right_high_freq", L"${rear_right_tweeter}", 13, 4, {3400, 2, 20000, 0, 3}},
        {L"output_menu_rear_right_low_freq", L"${rear_right_woofer}", 14, 1, {70, 3, 320, 2, 3}},
        {L"output_menu_rear_right_all_freq", L"${rear_right_full}", 15, 7, {20, 0, 20000, 0, 3}},
        {L"output_menu_center_high_freq", L"${center_tweeter}", 0, 4, {3400, 2, 20000, 0, 3}},
        {L"output_menu_center_low_freq", L"${center_woofer}", 0, 1, {70, 3, 320, 2, 3}},
        {L"output_menu_center_all_freq", L"${center_full}", 0, 7, {20, 0, 20000, 0, 3}},
        {L"output_menu_subwoof_left", L"${left_subwoofer_freq}", 23, 4, {30, 4, 50, 2, 1}},
        {L"output_menu_subwoof_right", L"${right_subwoofer_freq}", 22, 2, {30, 4, 50, 2, 1}},
        {L"output_menu_subwoof_low", L"${subwoofer_freq}", 0, 7, {30, 4, 50, 2, 1}},
    };
    for (int role = 0; role < kRoleCount; ++role) {
        const Row& r = rows[role];
        EXPECT_EQ(Str(GetOutputItemName(role)), r.item) << role;
        EXPECT_EQ(Str(GetOutputLabel(role)), r.channelLabel) << role;
        // The lookup by name is the inverse of the lookup by role, so two roles sharing an item
        // name would fail here.
        EXPECT_EQ(GetOutputTypeByItem(r.item), role);
        EXPECT_EQ(GetPartnerOutputType(role), r.partner) << role;
        EXPECT_EQ(GetOutputBandMask(role), r.mask) << role;

        const FreqDivider x = FreqDivider::FromOutputType(role);
        EXPECT_EQ(x.getHPFs(), r.preset.hpFreqHz) << role;
        EXPECT_EQ(x.getHPSlope(), r.preset.hpSlope) << role;
        EXPECT_EQ(x.getLPFs(), r.preset.lpFreqHz) << role;
        EXPECT_EQ(x.getLPSlope(), r.preset.lpSlope) << role;
        EXPECT_EQ(x.getHPType(), r.preset.type) << role;
        EXPECT_EQ(x.getLPType(), r.preset.type) << role;
        EXPECT_EQ(x.getHPBypass(), r.preset.hpSlope == 0 ? 1 : 0) << role;
        // Bit 0 stands for an active high-pass and bit 1 for an active low-pass: role 1 with
        // slopes 2 and 0 gives 1, role 3 with slopes 3 and 2 gives 3, and full range gives 0.
        const int bpType = (r.preset.hpSlope ? 1 : 0) | (r.preset.lpSlope ? 2 : 0);
        EXPECT_EQ(x.bpType, bpType) << role;
    }
}

// Numbers outside the table must not index it: texts come back null, partner and mask 0, and the
// crossover takes the values of role 0.
TEST_F(OutputTypes, OutsideTheRoles) {
    EXPECT_EQ(GetOutputItemName(25), nullptr);
    EXPECT_EQ(GetOutputItemName(-1), nullptr);
    EXPECT_EQ(GetOutputLabel(25), nullptr);
    EXPECT_EQ(GetPartnerOutputType(25), 0);
    EXPECT_EQ(GetPartnerOutputType(-7), 0);
    EXPECT_EQ(GetOutputBandMask(30), 0);
    const FreqDivider x = FreqDivider::FromOutputType(99);
    EXPECT_EQ(x.getHPFs(), 20);
    EXPECT_EQ(x.getLPFs(), 20000);
    EXPECT_EQ(x.getHPType(), 3);
    EXPECT_EQ(x.bpType, 0);
}

TEST_F(OutputTypes, ItemLookups) {
    EXPECT_EQ(GetOutputTypeByItem(L"output_menu_front"), -1);
    EXPECT_EQ(GetOutputTypeByItem(L"output_item_empty"), 0);
    EXPECT_EQ(GetOutputTypeByItem(L"OUTPUT_ITEM_EMPTY"), -1);
    EXPECT_EQ(GetOutputTypeByItem(L""), -1);
    // A submenu item is in the map with an empty channel label but has no role, while an unknown
    // item gives null, so a caller can tell the two apart.
    EXPECT_EQ(Str(GetLabelByItem(L"output_menu_front")), L"");
    EXPECT_EQ(Str(GetLabelByItem(L"output_menu_center_low_freq")), L"${center_woofer}");
    EXPECT_EQ(GetLabelByItem(L"nothing"), nullptr);
    EXPECT_EQ(Str(GetMenuLabelByItem(L"output_menu_rear")), L"${rear}");
    EXPECT_EQ(Str(GetMenuLabelByItem(L"output_menu_center_low_freq")), L"${midrange}");
    EXPECT_EQ(Str(GetMenuLabelByItem(L"output_menu_subwoof_low")), L"${woofer}");
    EXPECT_EQ(GetMenuLabelByItem(L"nothing"), nullptr);
    EXPECT_EQ(Str(GetOutputLabel(20)), L"${center_woofer}");
}

// SetUp has already filled the map, so the test clears it first to see the empty state.
TEST_F(OutputTypes, TheMapIsEmptyUntilFilledAndAfterClearing) {
    ClearOutputItemMap();
    EXPECT_EQ(GetOutputItemName(6), nullptr);
    EXPECT_EQ(GetOutputTypeByItem(L"output_item_empty"), -1);
    InitOutputItemMap();
    InitOutputItemMap();  // a second fill keeps the entries
    EXPECT_EQ(Str(GetOutputItemName(6)), L"output_menu_front_left_all_freq");
}

TEST(SourceInputs, CountPerSource) {
    // Indexed by source. Source 3 has 0 inputs, the same answer as for an index outside 0 to 6.
    const int counts[] = {2, 2, 2, 0, 6, 6, 2};
    for (int s = 0; s < 7; ++s) EXPECT_EQ(GetSourceInputCount(s), counts[s]) << s;
    EXPECT_EQ(GetSourceInputCount(7), 0);
    EXPECT_EQ(GetSourceInputCount(-1), 0);
}

// Fills the outputs from the first on without a bounds check, so a list may hold at most
// kOutputCount roles; a shorter one would leave default roles on the rest.
std::unique_ptr<Profile> WithRoles(std::initializer_list<int> roles) {
    auto p = std::make_unique<Profile>();
    int k = 0;
    for (int r : roles) p->outputs[k++] = r;
    return p;
}

TEST(RoleSelection, WhichRolesMayBeChosenTogether) {
    struct Case {
        std::initializer_list<int> roles;
        // The output is the zero-based one being edited. A role is refused when another output
        // holds a role of the same group that shares a band bit: roles 5 and 4 have masks 3 and 6,
        // and 3 & 6 = 2, so they clash; roles 19 and 20 have 4 and 1 and go together.
        int role, output;
        bool allowed;
    } cases[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0}, 6, 1, false},   // full range overlaps the tweeter
        {{1, 0, 0, 0, 0, 0, 0, 0}, 7, 1, true},    // another group
        {{1, 0, 0, 0, 0, 0, 0, 0}, 3, 1, true},    // low does not overlap high
        {{1, 0, 0, 0, 0, 0, 0, 0}, 6, 0, true},    // the edited output never blocks itself
        {{5, 0, 0, 0, 0, 0, 0, 0}, 2, 1, false},   // mid+low and mid
        {{5, 0, 0, 0, 0, 0, 0, 0}, 4, 1, false},   // mid+low and mid+high share mid
        {{0, 0, 0, 0, 0, 0, 22, 0}, 23, 7, true},  // left and right subwoofers together
        {{0, 0, 0, 0, 0, 0, 22, 0}, 24, 7, false},
        {{0, 0, 0, 0, 0, 0, 24, 0}, 22, 7, false},
        {{0, 0, 0, 0, 0, 0, 24, 0}, 23, 7, false},
        {{19, 0, 0, 0, 0, 0, 0, 0}, 21, 1, false},
        {{19, 0, 0, 0, 0, 0, 0, 0}, 20, 1, true},
        {{6, 12, 15, 18, 21, 24, 24, 24}, 0, 3, true},  // role 0 always
        {{0, 0, 0, 0, 0, 0, 0, 0}, 25, 0, false},
        {{0, 0, 0, 0, 0, 0, 0, 0}, -1, 0, false},
    };
    for (const Case& c : cases) {
        auto p = WithRoles(c.roles);
        EXPECT_EQ(p->IsOutputTypeAllowed(c.role, c.output), c.allowed)
            << "role " << c.role << " on output " << c.output;
    }
}

TEST(RoleSelection, UsedAndLinkable) {
    auto p = std::make_unique<Profile>();
    EXPECT_TRUE(p->IsOutputTypeUsed(20));
    EXPECT_FALSE(p->IsOutputTypeUsed(1));
    EXPECT_TRUE(p->HasLinkableOutputs());  // default roles: outputs 1 and 2

    // Roles 6 and 12 are partners, but index 0 lies among the first six outputs and index 6 among
    // the last two.
    EXPECT_FALSE(WithRoles({6, 0, 0, 0, 0, 0, 12, 0})->HasLinkableOutputs());
    EXPECT_TRUE(WithRoles({0, 0, 0, 0, 0, 0, 22, 23})->HasLinkableOutputs());
    // Centre and mono subwoofer roles have partner 0, which must not be matched with the role 0 of
    // the empty outputs.
    EXPECT_FALSE(WithRoles({19, 20, 21, 24, 0, 0, 0, 0})->HasLinkableOutputs());
    // Output 1 finds its partner on output 3, in the same bank.
    EXPECT_TRUE(WithRoles({6, 0, 12, 0, 0, 0, 12, 0})->HasLinkableOutputs());
    // Partners only across the 6/2 split.
    EXPECT_FALSE(WithRoles({0, 0, 0, 0, 0, 6, 12, 12})->HasLinkableOutputs());
}

}  // namespace
