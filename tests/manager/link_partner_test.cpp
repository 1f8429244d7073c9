// The link-partner rule (Profile::LinkPartnerOf, Profile::UpdateLinkOutputs): which output
// each output is linked to by the speaker roles.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "manager/profile.h"

namespace {

using Roles = std::array<int, kOutputCount>;
using Partners = std::array<int, kOutputCount>;

std::string Show(const Roles& roles) {
    std::string s;
    for (int r : roles) s += std::to_string(r) + " ";
    return s;
}

TEST(LinkPartner, ByRoleAndBank) {
    struct Case {
        Roles roles;
        Partners partners;
    };
    const Case cases[] = {
        // The default roles: front and rear pairs, centres alone, subwoofers paired.
        {{6, 12, 15, 18, 19, 20, 22, 23}, {1, 0, 3, 2, -1, -1, 7, 6}},
        // Partners on different sides of the 6/2 split are no partners.
        {{6, 0, 0, 0, 0, 0, 12, 0}, {-1, -1, -1, -1, -1, -1, -1, -1}},
        // Every output empty.
        {{0, 0, 0, 0, 0, 0, 0, 0}, {-1, -1, -1, -1, -1, -1, -1, -1}},
        // Two outputs of the partner role: the first in ascending order is taken, by both.
        {{1, 7, 7, 0, 0, 0, 0, 0}, {1, 0, 0, -1, -1, -1, -1, -1}},
        // The partner found in the own bank even when an earlier one lies in the other.
        {{0, 0, 0, 0, 22, 0, 23, 22}, {-1, -1, -1, -1, -1, -1, 7, 6}},
        // Centre and mono subwoofer roles have no partner role.
        {{19, 20, 21, 24, 0, 0, 24, 24}, {-1, -1, -1, -1, -1, -1, -1, -1}},
        // Every front and rear pair, reversed sides.
        {{7, 1, 16, 13, 11, 5, 23, 22}, {1, 0, 3, 2, 5, 4, 7, 6}},
        // A role outside 0 to 24 has no partner and is nobody's.
        {{99, 12, 6, -3, 0, 0, 0, 0}, {-1, 2, 1, -1, -1, -1, -1, -1}},
    };
    auto profile = std::make_unique<Profile>();
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.roles));
        for (int n = 0; n < kOutputCount; ++n) {
            profile->outputs[n] = c.roles[n];
            profile->linkOutputs[n] = 5;  // stale values are replaced
        }
        for (int n = 0; n < kOutputCount; ++n) EXPECT_EQ(profile->LinkPartnerOf(n), c.partners[n]) << n;
        const int mode = profile->linkMode;
        profile->UpdateLinkOutputs();
        for (int n = 0; n < kOutputCount; ++n) EXPECT_EQ(profile->linkOutputs[n], c.partners[n]) << n;
        EXPECT_EQ(profile->linkMode, mode);  // the rule does not switch linking on or off
    }
}

TEST(LinkPartner, IndicesOutsideTheOutputsHaveNone) {
    auto profile = std::make_unique<Profile>();
    EXPECT_EQ(profile->LinkPartnerOf(-1), -1);
    EXPECT_EQ(profile->LinkPartnerOf(kOutputCount), -1);
    EXPECT_EQ(profile->LinkPartnerOf(0), 1);
}

}  // namespace
