// The circular progress: a ring of the background colour filled with the fore colour from
// straight down, clockwise, over the value's share of the range; white inside.
#include <cmath>
#include <climits>

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "tests/toolkit/toolkit_test_util.h"
#include "ui/circle_progress_ui.h"

namespace {

constexpr QRgb kBack = 0xFF000000u;  // the canvas
constexpr DWORD kRingBack = 0xFF0000FFu;
constexpr DWORD kFore = 0xFFFF0000u;

TEST(CircleProgressSweep, ShareOfTheRangeInWholeDegrees) {
    struct Case {
        int value, min, max, degrees;
    };
    const Case cases[] = {
        {50, 50, 50, 0},            // empty range
        {7, 10, 0, 0},              // reversed range
        {0, 0, 100, 0},
        {25, 0, 100, 90},
        {100, 0, 100, 360},
        {1, 0, 3, 120},
        {2, 0, 7, 102},             // 102.857 cut towards zero
        {-50, -100, 100, 90},
        {150, 0, 100, 360},         // beyond the maximum: full
        {-5, 0, 100, 0},            // below the minimum: empty
        {0, INT_MIN, INT_MAX, 180},  // a range wider than an int
        {INT_MAX, INT_MIN, INT_MAX, 360},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CCircleProgressUI::SweepDegrees(c.value, c.min, c.max), c.degrees)
            << c.value << " in " << c.min << ".." << c.max;
    }
}

// One control at (0, 0, 100, 100) painted into a black canvas.
class CircleProgressPaint : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tktest::EnsureApp(); }

    void Paint(int min, int max, int value) {
        CCircleProgressUI ring;
        ring.SetPos(RECT{0, 0, 100, 100}, false);
        ring.SetBkColor(kRingBack);
        ring.SetForeColor(kFore);
        ring.SetMinValue(min);
        ring.SetMaxValue(max);
        ring.SetValue(value);
        image = QImage(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(kBack);
        QPainter p(&image);
        ring.DoPaint(&p, RECT{0, 0, 100, 100}, nullptr);
    }
    // The pixel on the ring (radius 45 of 50, the ring being 10 wide) at a GDI+ angle:
    // degrees clockwise from the positive x axis, 90 straight down.
    QRgb OnRing(double degrees) const {
        const double a = degrees * M_PI / 180.0;
        return image.pixel(static_cast<int>(std::lround(50 + 45 * std::cos(a))),
                           static_cast<int>(std::lround(50 + 45 * std::sin(a))));
    }
    QImage image;
};

TEST_F(CircleProgressPaint, AQuarterStartsStraightDownAndTurnsClockwise) {
    Paint(0, 100, 25);
    EXPECT_EQ(OnRing(100), kFore);   // just past straight down
    EXPECT_EQ(OnRing(135), kFore);
    EXPECT_EQ(OnRing(170), kFore);   // up to the left
    EXPECT_EQ(OnRing(190), kRingBack);
    EXPECT_EQ(OnRing(270), kRingBack);
    EXPECT_EQ(OnRing(45), kRingBack);
    EXPECT_EQ(OnRing(80), kRingBack);  // just before straight down
    EXPECT_EQ(image.pixel(50, 50), 0xFFFFFFFFu);  // white inside the ring
    EXPECT_EQ(image.pixel(50, 75), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(1, 1), kBack);           // outside the disc: untouched
}

TEST_F(CircleProgressPaint, FullEmptyAndEmptyRange) {
    struct Case {
        int min, max, value;
        QRgb ring;
    };
    const Case cases[] = {
        {0, 100, 100, kFore},
        {0, 100, 0, kRingBack},
        {50, 50, 50, kRingBack},   // maximum equals minimum: nothing filled, nothing divided
        {50, 50, 80, kRingBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << c.min << ".." << c.max);
        Paint(c.min, c.max, c.value);
        for (double deg : {0.0, 60.0, 95.0, 180.0, 265.0, 300.0}) EXPECT_EQ(OnRing(deg), c.ring) << deg;
        EXPECT_EQ(image.pixel(50, 50), 0xFFFFFFFFu);
    }
}

}  // namespace
