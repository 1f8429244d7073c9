// Speaker roles (OutputType 0 to 24): the output menu's item names and label keys, the
// crossover preset of each role, which part of the spectrum it covers, its left/right
// partner and the input-channel count of each source.
//
//  0 empty; front left 1 high, 2 mid, 3 low, 4 mid+high, 5 mid+low, 6 full range;
//  front right 7 to 12 likewise; rear left 13 high, 14 low, 15 full; rear right 16 to 18;
//  centre 19 high, 20 low, 21 full; subwoofer 22 left, 23 right, 24 mono.
#pragma once

#include <cstdint>

constexpr int kRoleCount = 25;  // speaker roles 0 to 24

// One row of the output menu's vocabulary. Group rows have an empty channel label.
struct OutputItemRow {
    const wchar_t* itemName;      // the menu item's control name
    const wchar_t* menuLabel;     // label key of the menu item
    const wchar_t* channelLabel;  // label key of the output's button
};

// The vocabulary in menu order: groups, roles 1 to 24, role 0, then a row of three
// empty strings. Label lookups scan it in this order.
extern const OutputItemRow g_OutputItemTable[];
extern const int g_OutputItemTableSize;

// Crossover preset of a role: the same filter type for both halves, slope 0 = off.
struct CrossoverPreset {
    std::int32_t hpFreqHz;
    std::int32_t hpSlope;
    std::int32_t lpFreqHz;
    std::int32_t lpSlope;
    std::int32_t type;
};

// The preset of role; a role outside 0 to 24 gives role 0's.
const CrossoverPreset& GetCrossoverPreset(int role);

// Which part of the spectrum a role covers: high 4, mid 2, low 1 (0 outside 0 to 24).
int GetOutputBandMask(int role);

// The roles among which a role's band masks must not overlap (first to last, inclusive).
// Role 0 belongs to the front-left group with mask 0, so it never clashes.
struct RoleGroup {
    int first;
    int last;
};
RoleGroup GetRoleGroup(int role);

// Role to item name map, filled by InitOutputItemMap (the manager's constructor) and
// emptied by ClearOutputItemMap (its destructor). Used on the user-interface thread.
void InitOutputItemMap();
void ClearOutputItemMap();

// The item name of role, or null when the role is not in the map.
const wchar_t* GetOutputItemName(int role);
// The channel label key of the first row named item (exact, case-sensitive); an empty
// string for a group row; null when no row matches.
const wchar_t* GetLabelByItem(const wchar_t* item);
// The channel label key of role, or null when the role has no item.
const wchar_t* GetOutputLabel(int role);
// The menu label key of the first row named item, or null.
const wchar_t* GetMenuLabelByItem(const wchar_t* item);
// The lowest role in the map whose item name equals item exactly; -1 when none.
int GetOutputTypeByItem(const wchar_t* item);
// The same speaker on the other side; 0 for roles without one (0, centre, 24, others).
int GetPartnerOutputType(int role);
// Input channels of a source: 2 for 0, 1, 2 and 6, 6 for 4 and 5, 0 for 3 and others.
int GetSourceInputCount(int source);
