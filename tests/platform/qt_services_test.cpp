// The desktop's screens and the web-page opener, on Qt's offscreen desktop.
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screens.h"
#include "platform/web_page.h"
#include "tests/platform/qt_test_app.h"

namespace {

bool operator==(const platform::ScreenRect& a, const platform::ScreenRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Kept first: ctest runs each test in a process of its own, where no application exists yet.
TEST(DesktopScreens, WithoutAGuiApplicationTheDesktopIsEmpty) {
    if (QCoreApplication::instance()) GTEST_SKIP() << "an application exists already in this process";
    const platform::DesktopScreens d = platform::QueryDesktopScreens();
    EXPECT_TRUE(d.primary == platform::ScreenRect{});
    EXPECT_TRUE(d.monitors.empty());
}

// tests/platform/offscreen_desktop.json: three screens, two at a device-pixel ratio of 1.5;
// Qt makes the leftmost the primary.
TEST(DesktopScreens, EachMonitorInDevicePixelsRoundedToTheNearestPixel) {
    qttest::EnsureApp();
    ASSERT_EQ(QGuiApplication::screens().size(), 3) << "the offscreen desktop was not read";
    const platform::DesktopScreens d = platform::QueryDesktopScreens();
    const platform::ScreenRect left{-1538, -5, 0, 1149};  // -1025 x 1.5 = -1537.5, -3 x 1.5 = -4.5
    const platform::ScreenRect middle{0, 0, 1280, 720};
    const platform::ScreenRect right{1920, 0, 3362, 812};  // 961 x 1.5 = 1441.5, 541 x 1.5 = 811.5
    EXPECT_TRUE(d.primary == left);
    ASSERT_EQ(d.monitors.size(), 3u);
    EXPECT_TRUE(d.monitors[0] == left);
    EXPECT_TRUE(d.monitors[1] == middle);
    EXPECT_TRUE(d.monitors[2] == right);
}

class WebPageTest : public ::testing::Test {
protected:
    void TearDown() override { SetWebPageOpener({}); }
};

TEST_F(WebPageTest, TheInstalledOpenerGetsTheAddressAndGivesTheResult) {
    std::vector<std::wstring> opened;
    bool answer = true;
    SetWebPageOpener([&](const std::wstring& url) {
        opened.push_back(url);
        return answer;
    });
    EXPECT_TRUE(OpenWebPage(L"https://www.example.com/"));
    answer = false;
    EXPECT_FALSE(OpenWebPage(L"https://www.example.com/b"));
    EXPECT_EQ(opened, (std::vector<std::wstring>{L"https://www.example.com/", L"https://www.example.com/b"}));
}

TEST_F(WebPageTest, AnEmptyAddressNeverReachesTheOpener) {
    int calls = 0;
    SetWebPageOpener([&](const std::wstring&) { return ++calls, true; });
    EXPECT_FALSE(OpenWebPage(L""));
    EXPECT_EQ(calls, 0);
}

// With the desktop's browser back, a malformed address is refused before any browser
// is asked (so this test starts none).
TEST_F(WebPageTest, WithoutAnOpenerAMalformedAddressIsRefused) {
    SetWebPageOpener([](const std::wstring&) { return true; });
    SetWebPageOpener({});
    EXPECT_FALSE(OpenWebPage(L"http://exa mple.com/"));
    EXPECT_FALSE(OpenWebPage(L"http://[::1/"));
}

}  // namespace
