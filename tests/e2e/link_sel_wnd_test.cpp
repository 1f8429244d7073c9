// The link selection window over the main window: the pairs the roles offer (banks, lower
// role first), the pairs linked now ticked, the direction options reversing the pairs and
// keeping the ticks, and what confirm writes, all through real clicks.
#include <array>
#include <string>
#include <vector>

#include "tests/e2e/dialogs_fixture.h"
#include "ui/link_sel_wnd.h"

using namespace DuiLib;

namespace e2e {
namespace {

// Roles (manager/output_types.h).
constexpr int kFrontLeftFull = 6;
constexpr int kFrontRightFull = 12;
constexpr int kRearLeftFull = 15;
constexpr int kRearRightFull = 18;
constexpr int kSubLeft = 22;
constexpr int kSubRight = 23;
constexpr int kCenterFull = 21;

// Sets the roles of the live profile, opens the window through Open and keeps what it writes in
// mCount and mPairs, so that a test can judge the offered boxes from inside its script and the
// written pairs afterwards.
class LinkSelTest : public DialogTest {
protected:
    // Index i is output i + 1, so roles[0] is shown as CH1. All eight are overwritten, which
    // leaves no role over from an earlier case.
    void Roles(std::array<int, 8> roles) {
        for (int i = 0; i < 8; ++i) Live().outputs[i] = roles[i];
    }
    int Open(const std::function<void()>& script) {
        // No confirm can give a count of -7, so finding it afterwards proves that nothing was
        // written, which a starting value of 0 could not tell from a confirm without ticks.
        mCount = -7;
        for (LinkPair& p : mPairs) p = LinkPair{-1, -1};
        return Run(L"CMsgLinkSelWnd", [&] { return ShowLinkSelWnd(Hwnd(), &Live(), &mCount, mPairs); }, script);
    }
    bool Shown(int k) { return D(L"check_box_" + std::to_wstring(k))->IsVisible(); }
    bool Ticked(int k) { return D<COptionUI>(L"check_box_" + std::to_wstring(k))->IsSelected(); }
    std::wstring Text(int k) { return DText(L"check_box_" + std::to_wstring(k)); }
    // Hidden boxes are skipped, so a position in this list equals the box number only while the
    // shown boxes are the first ones. Ticked and the clicks go by box number.
    std::vector<std::wstring> ShownTexts() {
        std::vector<std::wstring> out;
        for (int k = 0; k < CMsgLinkSelWnd::kBoxes; ++k)
            if (Shown(k)) out.push_back(Text(k));
        return out;
    }
    std::vector<std::pair<int, int>> Result() const {
        std::vector<std::pair<int, int>> out;
        // The second bound keeps a wrong count from reading past mPairs. An untouched count of -7
        // gives an empty list, just as 0 does, so tests that must tell them apart look at mCount
        // itself.
        for (int k = 0; k < mCount && k < CMsgLinkSelWnd::kBoxes; ++k) out.emplace_back(mPairs[k].from, mPairs[k].to);
        return out;
    }

    int mCount = 0;
    LinkPair mPairs[CMsgLinkSelWnd::kBoxes];
};

TEST_F(LinkSelTest, TheRolesOfferTheirPairs) {
    struct Case {
        const char* name;
        std::array<int, 8> roles;
        // Expected in box order; an empty list means that the window opens with no box shown.
        std::vector<std::wstring> texts;
    };
    // The left role decides the direction: with roles {12, 6} front left is on output 2, hence CH2
    // -> CH1. With {6, 12, 12} both outputs 2 and 3 could partner output 1, and the lower one is
    // taken.
    const std::vector<Case> cases = {
        {"outputs 1 and 2 front left and right", {kFrontLeftFull, kFrontRightFull, 0, 0, 0, 0, 0, 0}, {L"CH1 -> CH2"}},
        {"the right role first still pairs from the left", {kFrontRightFull, kFrontLeftFull, 0, 0, 0, 0, 0, 0},
         {L"CH2 -> CH1"}},
        {"outputs 7 and 8 pair only with each other", {0, 0, kFrontRightFull, 0, 0, 0, kFrontLeftFull, 0}, {}},
        {"no roles, no pairs", {0, 0, 0, 0, 0, 0, 0, 0}, {}},
        {"roles without partners", {kCenterFull, 0, 0, 0, 0, 0, 0, 0}, {}},
        {"pairs in the order of their left outputs",
         {kFrontLeftFull, kFrontRightFull, kRearRightFull, kRearLeftFull, 0, 0, kSubLeft, kSubRight},
         {L"CH1 -> CH2", L"CH4 -> CH3", L"CH7 -> CH8"}},
        {"a partner found first in its bank", {kFrontLeftFull, kFrontRightFull, kFrontRightFull, 0, 0, 0, 0, 0},
         {L"CH1 -> CH2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Roles(c.roles);
        const int result = Open([&] {
            EXPECT_EQ(ShownTexts(), c.texts);
            for (int k = 0; k < CMsgLinkSelWnd::kBoxes; ++k) EXPECT_FALSE(Ticked(k)) << k;
            Dialog().Click(L"cancel_btn");
        });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(mCount, -7);  // nothing written
    }
}

TEST_F(LinkSelTest, ThePairsLinkedNowStartTicked) {
    Roles({kFrontLeftFull, kFrontRightFull, kRearLeftFull, kRearRightFull, 0, 0, kSubLeft, kSubRight});
    Live().linkMode = 1;
    // Must run before the two entries below are set to -1, or it could fill them again.
    Live().UpdateLinkOutputs();
    Live().linkOutputs[0] = -1;  // outputs 1 and 2 not linked
    Live().linkOutputs[1] = -1;
    Open([&] {
        EXPECT_EQ(ShownTexts(), (std::vector<std::wstring>{L"CH1 -> CH2", L"CH3 -> CH4", L"CH7 -> CH8"}));
        // The box is still offered, since the roles decide what is shown and the links only what
        // is ticked.
        EXPECT_FALSE(Ticked(0));
        EXPECT_TRUE(Ticked(1));
        EXPECT_TRUE(Ticked(2));
        Dialog().Click(L"closebtn");
    });
    // Linking off: nothing counts as linked.
    Live().linkMode = 0;
    // The test leaves the link entries alone and changes only the mode, so the missing ticks come
    // from the mode.
    Open([&] {
        for (int k = 0; k < 3; ++k) EXPECT_FALSE(Ticked(k)) << k;
        Dialog().Click(L"closebtn");
    });
}

TEST_F(LinkSelTest, TheRightHandOptionReversesThePairsAndKeepsTheTicks) {
    Roles({kFrontLeftFull, kFrontRightFull, kRearLeftFull, kRearRightFull, 0, 0, 0, 0});
    const int result = Open([&] {
        Dialog().Click(L"check_box_1");
        ASSERT_TRUE(Ticked(1));
        Dialog().Click(L"check_box_right");
        EXPECT_EQ(ShownTexts(), (std::vector<std::wstring>{L"CH2 -> CH1", L"CH4 -> CH3"}));
        EXPECT_FALSE(Ticked(0));
        EXPECT_TRUE(Ticked(1));
        // And back.
        Dialog().Click(L"check_box_left");
        EXPECT_EQ(ShownTexts(), (std::vector<std::wstring>{L"CH1 -> CH2", L"CH3 -> CH4"}));
        EXPECT_TRUE(Ticked(1));
        Dialog().Click(L"check_box_right");
        Dialog().Click(L"confirm_btn");
    });
    EXPECT_EQ(result, 1);
    // Box 1 reads CH4 -> CH3 when confirmed, which is from 3 to 2 counted from zero.
    EXPECT_EQ(Result(), (std::vector<std::pair<int, int>>{{3, 2}}));
}

TEST_F(LinkSelTest, ConfirmWritesTheTickedPairsInBoxOrder) {
    Roles({kFrontLeftFull, kFrontRightFull, kRearLeftFull, kRearRightFull, 0, 0, kSubLeft, kSubRight});
    const int result = Open([&] {
        // Clicked in the opposite of box order, so that a result in click order would fail.
        Dialog().Click(L"check_box_2");
        Dialog().Click(L"check_box_0");
        Dialog().Click(L"confirm_btn");
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Result(), (std::vector<std::pair<int, int>>{{0, 1}, {6, 7}}));
    // Nothing ticked: confirmed with no pair.
    EXPECT_EQ(Open([&] { Dialog().Click(L"confirm_btn"); }), 1);
    // Open had set the count to -7, so this 0 was written by the confirm, and the two earlier
    // ticks did not carry over.
    EXPECT_EQ(mCount, 0);
}

TEST_F(LinkSelTest, NothingToShowOrNoRoomOpensNothing) {
    int count = 0;
    LinkPair pairs[CMsgLinkSelWnd::kBoxes];
    // Called directly, not through Open, because no window appears for a script to work on.
    EXPECT_EQ(ShowLinkSelWnd(Hwnd(), nullptr, &count, pairs), 0);
    EXPECT_EQ(ShowLinkSelWnd(Hwnd(), &Live(), nullptr, pairs), 0);
    EXPECT_EQ(ShowLinkSelWnd(Hwnd(), &Live(), &count, nullptr), 0);
    // A cancelled window returns 0 as well, so the return values alone would not show that none
    // was opened.
    EXPECT_EQ(smallwnd::FindWindowOfClass(L"CMsgLinkSelWnd"), nullptr);
}

}  // namespace
}  // namespace e2e
