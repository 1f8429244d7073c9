/*
 * Checks how a desktop's monitor rectangles become a main screen, a widest screen, a bounding
 * rectangle and a DPI to set. Most tests hand a literal ScreenLayout to CScreenInfo, so the
 * results do not depend on the machine's real monitors. The last link, ApplyScreenScale, builds
 * its own view of the desktop, so those cases go through the static SetSource instead. That source
 * is shared by the whole process, and each test here that installs one clears it at its end.
 */
#include "ui/screen_info.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "toolkit/paint_manager.h"
#include "toolkit/window_wnd.h"

#include <optional>
#include <utility>
#include <vector>

namespace {

ScreenLayout One(int w, int h) { return ScreenLayout{RECT{0, 0, w, h}, {RECT{0, 0, w, h}}}; }

// The cases sit on both sides of each threshold. Below 1280 wide or 720 high gives 77, and
// otherwise width alone decides: 144 from 1900, 192 from 2460 and 288 from 3690. The height check
// comes first, so 3840 x 700 gives 77 and not 288.
TEST(ScreenScaleDpi, ByTheWidestMonitorsSize) {
    struct Case {
        int w, h;
        // Empty means that the rule sets nothing for this size, which differs from setting a
        // default DPI.
        std::optional<int> dpi;
    };
    const Case cases[] = {
        {1279, 1024, 77},  {1280, 719, 77},       {1280, 700, 77},        {1024, 768, 77},
        {1280, 720, std::nullopt}, {1366, 768, std::nullopt}, {1899, 1080, std::nullopt},
        {1900, 1080, 144}, {1920, 1080, 144}, {2459, 1440, 144},
        {2460, 1440, 192}, {2560, 1440, 192}, {3689, 2160, 192},
        {3690, 2160, 288}, {3840, 2160, 288}, {7680, 4320, 288},
        {3840, 700, 77},  // too low beats wide
    };
    for (const Case& c : cases) EXPECT_EQ(c.dpi, ScreenScaleDpi(c.w, c.h)) << c.w << " x " << c.h;
}

TEST(ScreenInfo, WidestMonitorWinsAndTiesGoToThePrimary) {
    // Right and bottom are exclusive edges, so the second monitor is 4480 - 1920 = 2560 wide and
    // falls in the 192 band.
    ScreenLayout two{RECT{0, 0, 1920, 1080}, {RECT{0, 0, 1920, 1080}, RECT{1920, 0, 4480, 1440}}};
    CScreenInfo info(two);
    EXPECT_EQ(2, info.GetMonitorCount());
    RECT widest = info.GetLargestScreenRect();
    EXPECT_EQ((RECT{1920, 0, 4480, 1440}), widest);
    EXPECT_EQ(192, ScreenScaleDpi(widest.right - widest.left, widest.bottom - widest.top));

    // Both are 1920 wide. The other monitor is listed first and is taller, so neither list order
    // nor height may break the tie.
    ScreenLayout tie{RECT{0, 0, 1920, 1080}, {RECT{-1920, 0, 0, 1200}, RECT{0, 0, 1920, 1080}}};
    EXPECT_EQ((RECT{0, 0, 1920, 1080}), CScreenInfo(tie).GetLargestScreenRect());
}

TEST(ScreenInfo, MonitorIndicesAndTheVirtualScreen) {
    // The primary is listed second on purpose: index 0 must still be the primary, and the others
    // follow by left edge, -1280 before 1920. The virtual screen is the union, whose bottom is
    // 1124 from the lowest monitor, not the primary's 1080.
    ScreenLayout three{RECT{0, 0, 1920, 1080},
                       {RECT{1920, 0, 3200, 1024}, RECT{0, 0, 1920, 1080}, RECT{-1280, 100, 0, 1124}}};
    CScreenInfo info(three);
    EXPECT_EQ(3, info.GetMonitorCount());
    EXPECT_EQ((RECT{0, 0, 1920, 1080}), info.GetMainScreenRect());
    EXPECT_EQ((RECT{-1280, 0, 3200, 1124}), info.GetVirtualScreenRect());
    EXPECT_EQ((RECT{0, 0, 1920, 1080}), info.GetMonitorRect(0));
    EXPECT_EQ((RECT{-1280, 100, 0, 1124}), info.GetMonitorRect(1));  // listed by left edge
    EXPECT_EQ((RECT{1920, 0, 3200, 1024}), info.GetMonitorRect(2));
    EXPECT_EQ((RECT{-1, -1, -1, -1}), info.GetMonitorRect(3));        // past the listed ones
}

TEST(ScreenInfo, ThePrimaryIsTheMainScreenWhereverTheDesktopPutsIt) {
    // A desktop that places the primary monitor right of another one: rectangles stay in
    // desktop coordinates, so a window moved to one lands on it.
    ScreenLayout moved{RECT{1280, 0, 3840, 1440}, {RECT{0, 0, 1280, 1024}, RECT{1280, 0, 3840, 1440}}};
    CScreenInfo info(moved);
    EXPECT_EQ((RECT{1280, 0, 3840, 1440}), info.GetMainScreenRect());
    EXPECT_EQ((RECT{0, 0, 1280, 1024}), info.GetMonitorRect(1));
    EXPECT_EQ((RECT{1280, 0, 3840, 1440}), info.GetLargestScreenRect());
    EXPECT_EQ((RECT{0, 0, 3840, 1440}), info.GetVirtualScreenRect());
}

class MoveTestWnd : public DuiLib::CWindowWnd {
protected:
    LPCTSTR GetWindowClassName() const override { return L"MoveTestWnd"; }
};

TEST(ScreenInfo, MovesAWindowToAMonitorKeepingItsSize) {
    // Qt needs its application object before the first widget exists.
    DuiLib::CPaintManagerUI::EnsureApplication();
    ScreenLayout two{RECT{0, 0, 1920, 1080}, {RECT{0, 0, 1920, 1080}, RECT{1920, 0, 4480, 1440}}};
    CScreenInfo info(two);
    MoveTestWnd wnd;
    ASSERT_NE(nullptr, wnd.Create(nullptr, L"move", WS_POPUP, 0, 10, 10, 200, 100));
    const RECT before = wnd.GetWindowRect();
    EXPECT_TRUE(info.MoveWindowToMonitor(wnd.GetHWND(), 1, 30, 40));
    const RECT after = wnd.GetWindowRect();
    // The offsets count from the target monitor's corner: 1920 + 30 = 1950, and 0 + 40 = 40.
    EXPECT_EQ(1950, after.left);
    EXPECT_EQ(40, after.top);
    EXPECT_EQ(before.right - before.left, after.right - after.left);
    EXPECT_EQ(before.bottom - before.top, after.bottom - after.top);
    // The test never shows the window itself, so the move must leave it visible.
    EXPECT_TRUE(wnd.GetWidget()->isVisible());
    EXPECT_FALSE(info.MoveWindowToMonitor(wnd.GetHWND(), 5, 0, 0));  // no such monitor
    wnd.DestroyWindow();
    EXPECT_FALSE(info.MoveWindowToMonitor(wnd.GetHWND(), 1, 0, 0));
}

TEST(ScreenInfo, TheInstalledSourceFeedsEveryNewInstance) {
    CScreenInfo::SetSource([] { return One(1280, 700); });
    EXPECT_EQ((RECT{0, 0, 1280, 700}), CScreenInfo().GetLargestScreenRect());
    CScreenInfo::SetSource([] { return One(3840, 2160); });
    CScreenInfo info;
    EXPECT_EQ(3840, info.GetLargestScreenRect().right);
    CScreenInfo::SetSource(nullptr);
}

// Records what a window's paint manager is told.
struct FakePaintManager {
    std::vector<int> dpis;
    void SetDPI(int dpi) { dpis.push_back(dpi); }
};

TEST(ApplyScreenScale, SetsTheDpiOnlyWhenTheRuleGivesOne) {
    const std::pair<ScreenLayout, std::vector<int>> cases[] = {
        {One(1920, 1080), {144}},
        {One(1366, 768), {}},
        {One(1280, 700), {77}},
        {ScreenLayout{RECT{0, 0, 1920, 1080}, {RECT{0, 0, 1920, 1080}, RECT{1920, 0, 4480, 1440}}}, {192}},
    };
    for (const auto& [layout, expected] : cases) {
        // The init-capture gives the source its own copy; before C++20 a lambda cannot capture a
        // structured binding by name.
        CScreenInfo::SetSource([l = layout] { return l; });
        FakePaintManager pm;
        ApplyScreenScale(pm);
        // Comparing the whole list also catches a second SetDPI call, and the empty list proves
        // that none was made.
        EXPECT_EQ(expected, pm.dpis);
    }
    CScreenInfo::SetSource(nullptr);
}

TEST(ScreenInfo, NoScreensGiveAnEmptyDesktop) {
    CScreenInfo info(ScreenLayout{});
    EXPECT_EQ(0, info.GetMonitorCount());
    EXPECT_EQ((RECT{0, 0, 0, 0}), info.GetLargestScreenRect());
    EXPECT_EQ(77, ScreenScaleDpi(0, 0));
}

}  // namespace
