// A combo box's drop-down and a pop-up menu in real X windows under Xvfb: the helper
// program opens both by clicks, captures them and clicks an item in each.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <QImage>

#include <gtest/gtest.h>

namespace {

bool HaveXvfbRun() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

// More than one colour: the capture shows something.
bool Varied(const QImage& image) {
    QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            if (image.pixel(x, y) != first) return true;
    return false;
}

TEST(InputsSmokeTest, DropDownAndMenuOpenInRealWindowsAndTakeClicks) {
    if (!HaveXvfbRun()) GTEST_SKIP() << "xvfb-run is not installed";
    std::filesystem::path dir(INPUTS_SMOKE_SHOT_DIR);
    std::filesystem::path comboShot = dir / "smoke_combo_dropdown.png";
    std::filesystem::path menuShot = dir / "smoke_menu.png";
    std::error_code ec;
    std::filesystem::remove(comboShot, ec);
    std::filesystem::remove(menuShot, ec);
    // Under AddressSanitizer the X client libraries keep caches that the leak check would
    // report; the helper's own code is covered by the offscreen tests.
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::string asanOptions = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    std::string cmd = std::string("xvfb-run -a -s '-screen 0 1280x1024x24' env QT_QPA_PLATFORM=xcb ASAN_OPTIONS='") +
                      asanOptions + "' '" + INPUTS_SMOKE_HELPER + "' '" + comboShot.string() + "' '" +
                      menuShot.string() + "'";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    QImage combo(QString::fromStdString(comboShot.string()));
    ASSERT_FALSE(combo.isNull());
    // The combo's width; three shown items of 22 pixels and the border.
    EXPECT_EQ(combo.width(), 160);
    EXPECT_EQ(combo.height(), 3 * 22 + 2);
    EXPECT_TRUE(Varied(combo));
    QImage menu(QString::fromStdString(menuShot.string()));
    ASSERT_FALSE(menu.isNull());
    EXPECT_EQ(menu.height(), 3 * 26 + 2);
    EXPECT_TRUE(Varied(menu));
}

}  // namespace
