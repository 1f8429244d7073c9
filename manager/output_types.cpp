/*
 * Answers lookups about speaker roles from two constant tables and one map filled at run time.
 * Presets and band masks come straight from kRoles, indexed by the role, and don't need the map. A
 * label takes a longer path: the role gives an item name in g_OutputItemMap, and that name is then
 * searched for in g_OutputItemTable. Lookups that go through the map find nothing before
 * InitOutputItemMap or after ClearOutputItemMap. Groups and partners are worked out from the role
 * numbers alone.
 */
#include "manager/output_types.h"

#include <algorithm>
#include <cwchar>
#include <map>

#include "manager/profile.h"

namespace {

// Per role: item name, band mask and crossover preset, in role order.
struct RoleRow {
    // FindRow matches this exactly against g_OutputItemTable, so a spelling that differs between
    // the two tables leaves the role without a label.
    const wchar_t* itemName;
    int bandMask;
    CrossoverPreset preset;
};

// Values run high-pass frequency and slope, low-pass frequency and slope, then type; with both
// slopes 0, kFull has both halves off.
constexpr CrossoverPreset kFull{20, 0, 20000, 0, 3};
constexpr CrossoverPreset kHigh{3400, 2, 20000, 0, 3};
constexpr CrossoverPreset kMid{600, 2, 1900, 2, 3};
constexpr CrossoverPreset kLow{70, 3, 320, 2, 3};
constexpr CrossoverPreset kMidHigh{600, 2, 20000, 0, 3};
constexpr CrossoverPreset kMidLow{70, 2, 1900, 2, 3};
constexpr CrossoverPreset kSub{30, 4, 50, 2, 1};

// The row position is the role number, so inserting or moving a row breaks the match with kGroups
// and GetPartnerOutputType. Subwoofer left (4) and right (2) share no mask bit and can coexist,
// while mono (7) overlaps either.
const RoleRow kRoles[kRoleCount] = {
    {L"output_item_empty", 0, kFull},
    {L"output_menu_front_left_high_freq", 4, kHigh},
    {L"output_menu_front_left_mid_freq", 2, kMid},
    {L"output_menu_front_left_low_freq", 1, kLow},
    {L"output_menu_front_left_mid_high_freq", 6, kMidHigh},
    {L"output_menu_front_left_mid_low_freq", 3, kMidLow},
    {L"output_menu_front_left_all_freq", 7, kFull},
    {L"output_menu_front_right_high_freq", 4, kHigh},
    {L"output_menu_front_right_mid_freq", 2, kMid},
    {L"output_menu_front_right_low_freq", 1, kLow},
    {L"output_menu_front_right_mid_high_freq", 6, kMidHigh},
    {L"output_menu_front_right_mid_low_freq", 3, kMidLow},
    {L"output_menu_front_right_all_freq", 7, kFull},
    {L"output_menu_rear_left_high_freq", 4, kHigh},
    {L"output_menu_rear_left_low_freq", 1, kLow},
    {L"output_menu_rear_left_all_freq", 7, kFull},
    {L"output_menu_rear_right_high_freq", 4, kHigh},
    {L"output_menu_rear_right_low_freq", 1, kLow},
    {L"output_menu_rear_right_all_freq", 7, kFull},
    {L"output_menu_center_high_freq", 4, kHigh},
    {L"output_menu_center_low_freq", 1, kLow},
    {L"output_menu_center_all_freq", 7, kFull},
    {L"output_menu_subwoof_left", 4, kSub},
    {L"output_menu_subwoof_right", 2, kSub},
    {L"output_menu_subwoof_low", 7, kSub},
};

// Ascending and without gaps from role 1 to 24, which lets GetRoleGroup stop at the first group
// whose last role is not below the one asked for.
constexpr RoleGroup kGroups[] = {
    {1, 6}, {7, 12}, {13, 15}, {16, 18}, {19, 21}, {22, 24},
};

// The values point at the string literals in kRoles, so clearing the map frees no text and names
// handed out earlier stay valid.
std::map<int, const wchar_t*> g_OutputItemMap;

bool ValidRole(int role) { return role >= 0 && role < kRoleCount; }

const OutputItemRow* FindRow(const wchar_t* item) {
    if (!item) return nullptr;
    for (int i = 0; i < g_OutputItemTableSize; ++i) {
        if (std::wcscmp(g_OutputItemTable[i].itemName, item) == 0) return &g_OutputItemTable[i];
    }
    return nullptr;
}

}  // namespace

// Menu labels repeat, for instance ${tweeter} on five rows, so a row has to be found by itemName.
const OutputItemRow g_OutputItemTable[] = {
    {L"output_menu_front", L"${front}", L""},
    {L"output_menu_front_left", L"${left}", L""},
    {L"output_menu_front_left_high_freq", L"${tweeter}", L"${front_left_tweeter}"},
    {L"output_menu_front_left_mid_freq", L"${midrange}", L"${front_left_midrange}"},
    {L"output_menu_front_left_low_freq", L"${woofer}", L"${front_left_woofer}"},
    {L"output_menu_front_left_mid_high_freq", L"${midrange_tweeter}", L"${front_left_mid_twee}"},
    {L"output_menu_front_left_mid_low_freq", L"${midrange_woofer}", L"${front_left_mid_woof}"},
    {L"output_menu_front_left_all_freq", L"${full}", L"${front_left_full}"},
    {L"output_menu_front_right", L"${right}", L""},
    {L"output_menu_front_right_high_freq", L"${tweeter}", L"${front_right_tweeter}"},
    {L"output_menu_front_right_mid_freq", L"${midrange}", L"${front_right_midrange}"},
    {L"output_menu_front_right_low_freq", L"${woofer}", L"${front_right_woofer}"},
    {L"output_menu_front_right_mid_high_freq", L"${midrange_tweeter}", L"${front_right_mid_twee}"},
    {L"output_menu_front_right_mid_low_freq", L"${midrange_woofer}", L"${front_right_mid_woof}"},
    {L"output_menu_front_right_all_freq", L"${full}", L"${front_right_full}"},
    {L"output_menu_rear", L"${rear}", L""},
    {L"output_menu_rear_left", L"${left}", L""},
    {L"output_menu_rear_left_high_freq", L"${tweeter}", L"${rear_left_tweeter}"},
    {L"output_menu_rear_left_low_freq", L"${woofer}", L"${rear_left_woofer}"},
    {L"output_menu_rear_left_all_freq", L"${full}", L"${rear_left_full}"},
    {L"output_menu_rear_right", L"${right}", L""},
    {L"output_menu_rear_right_high_freq", L"${tweeter}", L"${rear_right_tweeter}"},
    {L"output_menu_rear_right_low_freq", L"${woofer}", L"${rear_right_woofer}"},
    {L"output_menu_rear_right_all_freq", L"${full}", L"${rear_right_full}"},
    {L"output_menu_center", L"${center}", L""},
    {L"output_menu_center_high_freq", L"${tweeter}", L"${center_tweeter}"},
    {L"output_menu_center_low_freq", L"${midrange}", L"${center_woofer}"},
    {L"output_menu_center_all_freq", L"${full}", L"${center_full}"},
    {L"output_menu_subwoof", L"${subwoofer}", L""},
    {L"output_menu_subwoof_left", L"${left_subwoofer}", L"${left_subwoofer_freq}"},
    {L"output_menu_subwoof_right", L"${right_subwoofer}", L"${right_subwoofer_freq}"},
    {L"output_menu_subwoof_low", L"${woofer}", L"${subwoofer_freq}"},
    {L"output_item_empty", L"${empty}", L"${empty}"},
    {L"", L"", L""},
};
const int g_OutputItemTableSize = sizeof g_OutputItemTable / sizeof g_OutputItemTable[0];

const CrossoverPreset& GetCrossoverPreset(int role) {
    return kRoles[ValidRole(role) ? role : 0].preset;
}

int GetOutputBandMask(int role) { return ValidRole(role) ? kRoles[role].bandMask : 0; }

RoleGroup GetRoleGroup(int role) {
    if (role <= 6) return kGroups[0];
    // Role 14 passes over the groups ending at 6 and 12 and stops at 13 to 15.
    for (const RoleGroup& group : kGroups) {
        if (role <= group.last) return group;
    }
    return kGroups[5];
}

void InitOutputItemMap() {
    for (int role = 0; role < kRoleCount; ++role) {
        // emplace keeps an entry that is already there, so a repeated call changes nothing.
        g_OutputItemMap.emplace(role, kRoles[role].itemName);
    }
}

void ClearOutputItemMap() { g_OutputItemMap.clear(); }

const wchar_t* GetOutputItemName(int role) {
    auto it = g_OutputItemMap.find(role);
    return it == g_OutputItemMap.end() ? nullptr : it->second;
}

const wchar_t* GetLabelByItem(const wchar_t* item) {
    const OutputItemRow* row = FindRow(item);
    return row ? row->channelLabel : nullptr;
}

// Role 14 gives output_menu_rear_left_low_freq from the map, whose table row holds
// ${rear_left_woofer}.
const wchar_t* GetOutputLabel(int role) {
    const wchar_t* item = GetOutputItemName(role);
    return item ? GetLabelByItem(item) : nullptr;
}

const wchar_t* GetMenuLabelByItem(const wchar_t* item) {
    const OutputItemRow* row = FindRow(item);
    return row ? row->menuLabel : nullptr;
}

int GetOutputTypeByItem(const wchar_t* item) {
    if (!item) return -1;
    // The map iterates in ascending role order, so the first match is the lowest role. Group items
    // such as output_menu_front are in the table but not in the map and give -1, which keeps them
    // apart from the valid role 0.
    for (const auto& [role, name] : g_OutputItemMap) {
        if (std::wcscmp(name, item) == 0) return role;
    }
    return -1;
}

// Left and right blocks lie a fixed distance apart, 6 for front and 3 for rear, so the mapping
// undoes itself: 2 gives 8 and 8 gives 2. No role is paired with the empty one, which frees 0 to
// mean no partner.
int GetPartnerOutputType(int role) {
    if (role >= 1 && role <= 6) return role + 6;
    if (role >= 7 && role <= 12) return role - 6;
    if (role >= 13 && role <= 15) return role + 3;
    if (role >= 16 && role <= 18) return role - 3;
    if (role == 22) return 23;
    if (role == 23) return 22;
    return 0;
}

int GetSourceInputCount(int source) {
    static constexpr int kCounts[kSourceCount] = {2, 2, 2, 0, 6, 6, 2};
    static_assert(std::ranges::max(kCounts) == kMaxSourceInputs, "the largest source sets the routing options");
    return (source >= 0 && source < kSourceCount) ? kCounts[source] : 0;
}
