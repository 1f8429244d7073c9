// The main of every test program. The windows of the tests go to Qt's offscreen platform
// unless the environment names another, so that a test program runs the same from ctest,
// from the test command or by hand, with or without a display.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
