// The connected main window in a real X window under Xvfb, at two screen sizes: the helper
// program runs the whole program against the virtual processor and saves a picture of the
// window into the build tree (program_1366x768.png, program_1920x1080.png).
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QImage>

#include <gtest/gtest.h>

#include "platform/file_util.h"

namespace {

bool HaveXvfbRun() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

TEST(ProgramShot, TheConnectedMainWindowAtTwoScreenSizes) {
    if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    struct Case {
        int screenWidth, screenHeight;
        int width, height;  // the window: 1230 x 650 at the screen's scale
    };
    for (const Case c : {Case{1366, 768, 1230, 650}, Case{1920, 1080, 1845, 975}}) {
        const std::string size = std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight);
        SCOPED_TRACE(size);
        const std::filesystem::path shot = std::filesystem::path(PROGRAM_SHOT_DIR) / ("program_" + size + ".png");
        std::error_code ec;
        std::filesystem::remove(shot, ec);
        // A directory of its own: no config.ini, no savelog.ini, a lock nobody else holds.
        const std::string home = platform::MakePrivateTempDir("vl42_shot");
        ASSERT_FALSE(home.empty());
        // Under AddressSanitizer the X and D-Bus client libraries keep caches that the leak
        // check would report; the program's own code is covered by the offscreen tests.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string asanOptions = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
        const std::string cmd = "cd '" + home + "' && xvfb-run -a -s '-screen 0 " + size +
                                "x24' env QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR='" + home + "' ASAN_OPTIONS='" +
                                asanOptions + "' '" + PROGRAM_SHOT_HELPER + "' '" + shot.string() + "'";
        const int status = std::system(cmd.c_str());
        std::filesystem::remove_all(home, ec);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const QImage image(QString::fromStdString(shot.string()));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
        // The picture shows something: more than one colour.
        const QRgb first = image.pixel(0, 0);
        bool varied = false;
        for (int y = 0; y < image.height() && !varied; y += 7)
            for (int x = 0; x < image.width() && !varied; x += 7) varied = image.pixel(x, y) != first;
        EXPECT_TRUE(varied);
    }
}

}  // namespace
