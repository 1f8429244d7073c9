// The message box in a real X window under Xvfb: the helper program shows it, saves a
// screenshot into the build tree and presses its confirm button.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QImage>

#include <gtest/gtest.h>

namespace {

bool HaveXvfbRun() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

TEST(SmokeTest, MessageBoxShowsInARealWindowAndIsCaptured) {
    if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    std::filesystem::path shot = std::filesystem::path(MSG_BOX_SMOKE_SHOT_DIR) / "smoke_msgbox.png";
    std::error_code ec;
    std::filesystem::remove(shot, ec);
    // Under AddressSanitizer the X and D-Bus client libraries keep caches that the leak
    // check would report; the helper's own code is covered by the offscreen tests.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asanOptions = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    std::string cmd = std::string("xvfb-run -a -s '-screen 0 1920x1080x24' env QT_QPA_PLATFORM=xcb ASAN_OPTIONS='") +
                      asanOptions + "' '" + MSG_BOX_SMOKE_HELPER + "' '" + shot.string() + "'";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    // At 150 % (the desktop is 1920 wide) the box is its layout size x 1.5.
    EXPECT_EQ(image.width(), 630);
    EXPECT_EQ(image.height(), 315);
    // The picture shows something: more than one colour.
    QRgb first = image.pixel(0, 0);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 7)
        for (int x = 0; x < image.width() && !varied; x += 7) varied = image.pixel(x, y) != first;
    EXPECT_TRUE(varied);
}

}  // namespace
