/*
 * Paints shapes, text and images with CRenderEngine onto a small black bitmap and reads pixels
 * back to check the result. The base fixture builds a new bitmap and painter for each test; a
 * derived one adds a PNG kept in memory and a loader that fetches it through a callback. Drawing
 * tests paint first, then call End, and only then read pixels. Colours are mostly checked against
 * thresholds, since edges may be blended, and text by the columns it inks, since glyph shapes
 * depend on the font. Tests that only measure or parse read no pixels.
 */
#include "toolkit/render_engine.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <map>
#include <string>

#include "toolkit/image_loader.h"
#include "toolkit/paint_manager.h"

namespace {

using DuiLib::CRenderEngine;

// Opaque black. The alpha byte is part of the value, so IsBack compares all four channels.
constexpr QRgb kBack = 0xFF000000u;
// Colours go to the engine as alpha, red, green, blue from the high byte down: this is opaque red.
constexpr DWORD kRed = 0xFFFF0000u;

// Text needs the application's fonts; the toolkit's application serves the window tests
// of the same program as well.
void EnsureGuiApp() { DuiLib::CPaintManagerUI::EnsureApplication(); }

// One canvas per test: black, 100 x 100, painted through a QPainter as the windows are.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApp();
        image = QImage(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(kBack);
        // The painter keeps a pointer to image, so the bitmap must be in place before this line
        // and must outlive the painter.
        painter = new QPainter(&image);
    }
    void TearDown() override { End(); }
    // Deleting the painter finishes the painting. TearDown calls this again, which also covers a
    // test that left early; the null pointer turns the second delete into a no-op.
    void End() {
        delete painter;
        painter = nullptr;
    }
    QRgb At(int x, int y) { return image.pixel(x, y); }
    bool IsBack(int x, int y) { return At(x, y) == kBack; }
    // The margins let a slightly blended pixel pass, such as red 210 over black, while white fails
    // on its green and blue.
    bool IsRed(int x, int y) { return qRed(At(x, y)) > 200 && qGreen(At(x, y)) < 60 && qBlue(At(x, y)) < 60; }
    // Columns that hold any non-background pixel, between rows y0 and y1.
    std::pair<int, int> InkColumns(int y0, int y1) {
        // Starts as an empty range, so rows without ink give {100, -1}. A caller can tell this
        // case by lo being greater than hi. Row y1 itself is not searched.
        int lo = 100, hi = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 100; ++x)
                if (!IsBack(x, y)) {
                    lo = std::min(lo, x);
                    hi = std::max(hi, x);
                }
        return {lo, hi};
    }
    QImage image;
    QPainter* painter = nullptr;
};

TEST_F(RenderTest, DrawColorFillsOnlyItsRectangleAndHonoursAlpha) {
    CRenderEngine::DrawColor(painter, RECT{10, 10, 20, 20}, kRed);
    CRenderEngine::DrawColor(painter, RECT{30, 30, 40, 40}, 0x00FF0000u);  // alpha 0: nothing
    CRenderEngine::DrawColor(painter, RECT{50, 50, 60, 60}, 0x80FFFFFFu);  // half white over black
    End();
    EXPECT_TRUE(IsRed(10, 10));
    EXPECT_TRUE(IsRed(19, 19));
    // Right and bottom are exclusive: a rectangle from 10 to 20 paints pixels 10 to 19.
    EXPECT_TRUE(IsBack(20, 20));
    EXPECT_TRUE(IsBack(9, 10));
    EXPECT_TRUE(IsBack(35, 35));
    // Alpha 0x80 is 128 of 255, so white over black gives 255 * 128 / 255 = 128. The tolerance of
    // 2 leaves room for rounding in the blend.
    EXPECT_NEAR(128, qRed(At(55, 55)), 2);
}

TEST_F(RenderTest, DrawRectOutlinesInside) {
    // A frame 2 pixels wide inside 10 to 30 covers 10 and 11 on the near sides and 28 and 29 on
    // the far sides; 12 is already the untouched inside.
    CRenderEngine::DrawRect(painter, RECT{10, 10, 30, 30}, 2, kRed);
    End();
    EXPECT_TRUE(IsRed(10, 10));
    EXPECT_TRUE(IsRed(11, 20));
    EXPECT_TRUE(IsRed(28, 29));
    EXPECT_TRUE(IsBack(12, 12));  // inside the frame
    EXPECT_TRUE(IsBack(9, 20));   // outside it
    EXPECT_TRUE(IsBack(30, 20));
}

TEST_F(RenderTest, SolidAndDottedLines) {
    // For a line the RECT holds a start and an end point, not an area, so top and bottom may be
    // equal.
    CRenderEngine::DrawLine(painter, RECT{0, 10, 99, 10}, 1, kRed, PS_SOLID);
    CRenderEngine::DrawLine(painter, RECT{0, 20, 99, 20}, 1, kRed, PS_DOT);
    End();
    int solid = 0, dotted = 0;
    // The ends are left out, so the counts do not depend on how the line is finished there. 90
    // columns remain, from 5 to 94.
    for (int x = 5; x < 95; ++x) {
        solid += IsRed(x, 10);
        dotted += IsRed(x, 20);
    }
    EXPECT_EQ(90, solid);
    // The bounds ask only that there be both marks and gaps; they do not fix the length of a dot.
    EXPECT_GT(dotted, 20);
    EXPECT_LT(dotted, 70);
    EXPECT_TRUE(IsBack(50, 15));
}

TEST_F(RenderTest, FillPieAnglesRunClockwiseFromTheXAxis) {
    // A quarter from 0 degrees sweeping 90: the lower right quarter on screen.
    CRenderEngine::FillPie(painter, 10, 10, 80, 80, 0.0f, 90.0f, kRed);
    End();
    EXPECT_TRUE(IsRed(65, 65));
    EXPECT_TRUE(IsBack(65, 35));  // upper right
    EXPECT_TRUE(IsBack(35, 65));  // lower left
    EXPECT_TRUE(IsBack(88, 88));  // outside the ellipse
}

TEST_F(RenderTest, BezierChainDrawsOnlyWholeSegments) {
    // Two points too many for a second segment: they are ignored.
    const POINT pts[] = {{10, 50}, {30, 50}, {50, 50}, {70, 50}, {70, 90}, {10, 90}};
    // A chain needs four points for its first segment and three for each further one, so six
    // points give one segment along row 50. The samples (70, 80) and (40, 90) lie where straight
    // lines through the two leftover points would run.
    CRenderEngine::DrawBeziers(painter, pts, 6, kRed, 3.0f);
    End();
    EXPECT_TRUE(IsRed(40, 50));
    EXPECT_TRUE(IsBack(70, 80));
    EXPECT_TRUE(IsBack(40, 90));
}

TEST_F(RenderTest, DashedBezierLeavesGaps) {
    // Four points evenly spaced on one row make the curve a straight line, so dashes can be
    // counted column by column.
    const POINT pts[] = {{5, 50}, {35, 50}, {65, 50}, {95, 50}};
    CRenderEngine::DrawBeziers(painter, pts, 4, kRed, 2.0f, PS_DASH);
    End();
    int ink = 0;
    // A 2-pixel line around y = 50 may touch row 49 or row 50, so either one counts. Of the 80
    // columns more than half must be inked, but not all.
    for (int x = 10; x < 90; ++x) ink += !IsBack(x, 50) || !IsBack(x, 49);
    EXPECT_GT(ink, 40);
    EXPECT_LT(ink, 80);
}

TEST_F(RenderTest, CardinalSplinePassesThroughEveryPoint) {
    const POINT pts[] = {{10, 80}, {50, 20}, {90, 80}};
    CRenderEngine::DrawCurve(painter, pts, 3, kRed, 3.0f);
    End();
    EXPECT_TRUE(IsRed(50, 20));
    // The end of the stroke may fall on the point itself or on the next pixel along the curve, so
    // either is accepted.
    EXPECT_TRUE(IsRed(10, 80) || IsRed(11, 79));
    // This point lies under the arch, so a curve that was closed and filled would colour it.
    EXPECT_TRUE(IsBack(50, 60));
}

TEST(CardinalToBezier, ControlPointsFollowTheTension) {
    const POINT pts[] = {{0, 0}, {30, 30}, {60, 0}};
    // Receives x and y in turn. Three points give 1 + 3 * 2 = 7 curve points, so 14 doubles fill
    // the array exactly. The function is told no size; the caller must bring enough room.
    double xy[14];
    ASSERT_EQ(7, CRenderEngine::CardinalToBezier(pts, 3, 0.5f, xy));
    // First segment: p0 + t/3 (p1 - p0) at the open end, p1 - t/3 (p2 - p0).
    EXPECT_DOUBLE_EQ(5.0, xy[2]);
    EXPECT_DOUBLE_EQ(5.0, xy[3]);
    // With t = 0.5 the factor t/3 is 1/6: 0 + 30/6 = 5 at the open end and 30 - 60/6 = 20 before
    // the middle point. Its y stays 30 because p0 and p2 are equally high.
    EXPECT_DOUBLE_EQ(20.0, xy[4]);
    EXPECT_DOUBLE_EQ(30.0, xy[5]);
    // Entries 6 and 7 are p1 itself and entry 12 is the x of p2: the given points stay on the
    // curve between the computed control points.
    EXPECT_DOUBLE_EQ(30.0, xy[6]);
    EXPECT_DOUBLE_EQ(30.0, xy[7]);
    EXPECT_DOUBLE_EQ(60.0, xy[12]);
    // Tension 0: control points sit on the points (straight segments).
    ASSERT_EQ(7, CRenderEngine::CardinalToBezier(pts, 3, 0.0f, xy));
    EXPECT_DOUBLE_EQ(0.0, xy[2]);
    EXPECT_DOUBLE_EQ(30.0, xy[4]);
    // One point makes no segment, so the count is 0 and not 1.
    EXPECT_EQ(0, CRenderEngine::CardinalToBezier(pts, 1, 0.5f, xy));
}

TEST_F(RenderTest, TextAlignmentAndMeasuring) {
    QFont font;
    // A size in pixels keeps the text the same height whatever the screen's resolution.
    font.setPixelSize(14);
    // Two bands with ten empty rows between them, so that InkColumns can measure each text alone.
    RECT left{0, 0, 100, 30}, right{0, 40, 100, 70};
    CRenderEngine::DrawText(painter, left, L"Ab", 0xFFFFFFFFu, font, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    CRenderEngine::DrawText(painter, right, L"Ab", 0x00FFFFFFu, font, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    End();
    auto [l0, l1] = InkColumns(0, 30);
    auto [r0, r1] = InkColumns(40, 70);
    ASSERT_LE(l0, l1);
    ASSERT_LE(r0, r1);  // alpha 0 in the colour still draws: text is opaque
    EXPECT_LT(l0, 5);
    EXPECT_GT(r1, 94);
    // The same text in the same font must be equally wide at both sides; 2 pixels allow for
    // different blending at the glyph edges.
    EXPECT_NEAR(l1 - l0, r1 - r0, 2);

    RECT calc{10, 10, 40, 10};
    // Measuring needs no painter and writes its result into the RECT. The incoming width of 30 is
    // the limit for wrapping, while the incoming height is zero and does not limit the result.
    CRenderEngine::DrawText(nullptr, calc, L"one two three four", 0, font, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(10, calc.left);
    EXPECT_LE(calc.right, 40);
    RECT oneLine{10, 10, 40, 10};
    CRenderEngine::DrawText(nullptr, oneLine, L"one two three four", 0, font, DT_CALCRECT | DT_SINGLELINE);
    // On a single line the incoming right edge is no limit: the result grows past 40.
    EXPECT_GT(oneLine.right, 40);
    // More than twice the height of one line means the words wrapped onto at least three lines.
    EXPECT_GT(calc.bottom - calc.top, 2 * (oneLine.bottom - oneLine.top));
}

TEST_F(RenderTest, TextIsClippedAndEllipsisKeepsItInside) {
    QFont font;
    font.setPixelSize(14);
    RECT rc{10, 10, 50, 30};
    CRenderEngine::DrawText(painter, rc, L"a rather long line of text", 0xFFFFFFFFu, font,
                            DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
    // Without DT_END_ELLIPSIS the text is not shortened, so only clipping can keep its ink left of
    // column 50.
    RECT clipped{10, 50, 50, 70};
    CRenderEngine::DrawText(painter, clipped, L"a rather long line of text", 0xFFFFFFFFu, font, DT_LEFT | DT_SINGLELINE);
    End();
    auto [a0, a1] = InkColumns(10, 30);
    auto [b0, b1] = InkColumns(50, 70);
    EXPECT_GE(a0, 10);
    EXPECT_LT(a1, 50);
    EXPECT_LT(b1, 50);
    EXPECT_GT(a1, 35);  // the ellipsis fills the width
}

TEST_F(RenderTest, WrappedTextAndTheEditControlsWholeLines) {
    QFont font;
    font.setPixelSize(14);
    const int spacing = QFontMetrics(font).lineSpacing();
    // Each rectangle is one and a half lines high and too narrow for the whole text, so a second
    // line begins but cannot fit completely.
    RECT plain{0, 0, 45, spacing + spacing / 2}, edit{50, 0, 95, spacing + spacing / 2};
    // The tall stems of H reach high into the line, so even the upper half of the second line
    // holds ink.
    const std::wstring text = L"HHH HHH HHH HHH";
    CRenderEngine::DrawText(painter, plain, text, 0xFFFFFFFFu, font, DT_LEFT | DT_WORDBREAK);
    CRenderEngine::DrawText(painter, edit, text, 0xFFFFFFFFu, font, DT_LEFT | DT_WORDBREAK | DT_EDITCONTROL);
    End();
    int plainInk = 0, editInk = 0;
    // These rows lie below the first line and above the rectangle's bottom, so any ink here
    // belongs to the cut second line.
    for (int y = spacing + 1; y < spacing + spacing / 2; ++y) {
        for (int x = 0; x < 45; ++x) plainInk += !IsBack(x, y);
        for (int x = 50; x < 95; ++x) editInk += !IsBack(x, y);
    }
    EXPECT_GT(plainInk, 0);  // the second line shows in part
    EXPECT_EQ(0, editInk);
    for (int x = 0; x < 100; ++x) EXPECT_TRUE(IsBack(x, spacing + spacing / 2)) << x;  // clipped
}

TEST_F(RenderTest, PrefixAmpersandIsHiddenUnlessNoPrefix) {
    QFont font;
    font.setPixelSize(14);
    // Only widths are compared. The third text, two ampersands taken literally, is the reference
    // for what four should shrink to under the prefix rule.
    RECT a{0, 0, 100, 30}, b{0, 0, 100, 30}, c{0, 0, 100, 30};
    CRenderEngine::DrawText(nullptr, a, L"&&&&", 0, font, DT_CALCRECT | DT_SINGLELINE);
    CRenderEngine::DrawText(nullptr, b, L"&&&&", 0, font, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    CRenderEngine::DrawText(nullptr, c, L"&&", 0, font, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(a.right, c.right);  // "&&&&" shows as "&&"
    EXPECT_GT(b.right, a.right);
}

// Adds an image source that needs no disk. The two colours of its picture tell border from centre
// after scaling, cropping or stretching.
class ImageRenderTest : public RenderTest {
protected:
    void SetUp() override {
        // The base comes first: it sets up the application and the canvas the image tests paint
        // on.
        RenderTest::SetUp();
        // 10 x 10: a green 2-pixel border around a blue centre.
        QImage img(10, 10, QImage::Format_ARGB32);
        img.fill(qRgb(0, 255, 0));
        for (int y = 2; y < 8; ++y)
            for (int x = 2; x < 8; ++x) img.setPixel(x, y, qRgb(0, 0, 255));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        // The key must be spelled exactly as the image strings spell the path, because the reader
        // below looks it up without changing it.
        files[L"images/box.png"] = bytes.toStdString();
        // The callback reads the map through this at each call. files is declared before loader,
        // so it is destroyed after it.
        loader.SetReader([this](const std::wstring& path, std::string& out) {
            auto it = files.find(path);
            if (it == files.end()) return false;
            out = it->second;
            return true;
        });
    }
    bool IsGreen(int x, int y) { return qGreen(At(x, y)) > 200 && qBlue(At(x, y)) < 60; }
    bool IsBlue(int x, int y) { return qBlue(At(x, y)) > 200 && qGreen(At(x, y)) < 60; }
    std::map<std::wstring, std::string> files;
    DuiLib::CImageLoader loader;
};

TEST_F(ImageRenderTest, DestinationIsRelativeToTheControlAndScaled) {
    const RECT item{20, 20, 80, 80}, paint{0, 0, 100, 100};
    // At 200 percent dest '0,0,10,10' becomes 20 x 20 and is counted from the control's corner at
    // (20, 20). It covers 20 to 39 on both axes, so (39, 39) is its last pixel and (41, 41) is
    // outside.
    EXPECT_TRUE(CRenderEngine::DrawImageString(painter, item, paint, L"file='images/box.png' dest='0,0,10,10'", L"",
                                               200, &loader));
    End();
    EXPECT_TRUE(IsGreen(20, 20));
    EXPECT_TRUE(IsBlue(30, 30));
    EXPECT_TRUE(IsGreen(39, 39));
    EXPECT_TRUE(IsBack(41, 41));
    EXPECT_TRUE(IsBack(19, 19));
}

TEST_F(ImageRenderTest, NinePatchKeepsCornersAndClipsToThePaintRectangle) {
    // The control is ten rows taller than the paint rectangle, so row 55 lies in the one but not
    // in the other.
    const RECT item{0, 0, 100, 60}, paint{0, 0, 100, 50};
    // The corners keep their 2 pixels while the middle stretches. Plain stretching from 10 to 100
    // pixels would make the green side 20 wide, and (2, 30) would not be blue.
    EXPECT_TRUE(CRenderEngine::DrawImageString(painter, item, paint, L"file='images/box.png' corner='2,2,2,2'", L"", 100,
                                               &loader));
    End();
    EXPECT_TRUE(IsGreen(0, 0));
    EXPECT_TRUE(IsGreen(1, 30));   // left edge stays 2 pixels wide
    EXPECT_TRUE(IsBlue(2, 30));
    EXPECT_TRUE(IsBlue(97, 30));
    EXPECT_TRUE(IsGreen(98, 30));
    EXPECT_TRUE(IsBack(50, 55));   // below the paint rectangle
}

TEST_F(ImageRenderTest, SourcePartAndFade) {
    const RECT item{0, 0, 40, 40}, paint{0, 0, 100, 100};
    // Here the first string is a bare path and the second supplies the attributes; the two act
    // together.
    EXPECT_TRUE(CRenderEngine::DrawImageString(painter, item, paint, L"images/box.png",
                                               L"source='2,2,8,8' dest='0,0,20,20'", 100, &loader));
    const RECT faded{50, 50, 70, 70};
    EXPECT_TRUE(CRenderEngine::DrawImageString(painter, faded, paint, L"file='images/box.png' source='2,2,8,8' fade='128'",
                                               L"", 100, &loader));
    End();
    EXPECT_TRUE(IsBlue(0, 0));  // the green border is outside the source part
    EXPECT_TRUE(IsBlue(19, 19));
    EXPECT_TRUE(IsBack(25, 25));
    // fade='128' acts as an alpha for the whole image: blue 255 over black gives 255 * 128 / 255 =
    // 128.
    EXPECT_NEAR(128, qBlue(At(60, 60)), 3);
}

TEST_F(ImageRenderTest, ResourceFormNamesTheImageToo) {
    const RECT item{0, 0, 40, 40}, paint{0, 0, 100, 100};
    DuiLib::TImageDrawInfo info;
    // Parsing takes neither a scale nor a loader, so the dest numbers come back as written and the
    // image need not exist.
    ASSERT_TRUE(CRenderEngine::ParseImageString(L"res='images/box.png' restype='PNG' dest='1,2,3,4'", L"", info));
    EXPECT_EQ(L"images/box.png", info.file);
    EXPECT_EQ(L"PNG", info.resType);
    EXPECT_EQ((RECT{1, 2, 3, 4}), info.dest);
    EXPECT_TRUE(CRenderEngine::DrawImageString(painter, item, paint, L"res='images/box.png' source='2,2,8,8'", L"", 100,
                                               &loader));
    // A zero destination is the whole control, a zero source the whole image.
    const RECT second{50, 50, 90, 90};
    EXPECT_TRUE(CRenderEngine::DrawImageString(painter, second, paint,
                                               L"res='images/box.png' restype='PNG' dest='0,0,0,0' source='0,0,0,0'", L"",
                                               100, &loader));
    End();
    EXPECT_TRUE(IsBlue(0, 0));
    // The 10-pixel image fills 40 pixels, four times its size, so its green border is 8 wide: 50
    // to 57 and 82 to 89.
    EXPECT_TRUE(IsGreen(50, 50));
    EXPECT_TRUE(IsBlue(70, 70));
    EXPECT_TRUE(IsGreen(89, 89));
}

TEST_F(RenderTest, FullPieIsADiscAndARingLeavesTheCentre) {
    // Painted from back to front: the blue disc, the red quarter over it, then the white centre
    // that leaves a ring.
    CRenderEngine::FillPie(painter, 0, 0, 100, 100, 0.0f, 360.0f, 0xFF0000FFu, false);
    CRenderEngine::FillPie(painter, 0, 0, 100, 100, 90.0f, 90.0f, kRed);  // from straight down, clockwise
    CRenderEngine::FillEllipse(painter, 10, 10, 80, 80, 0xFFFFFFFFu);
    End();
    // The white ellipse reaches 40 from the centre (50, 50) and the disc 50. A point 30 across and
    // 30 down is about 42 away, inside the ring.
    EXPECT_TRUE(IsRed(20, 80));                  // lower left quarter of the ring
    EXPECT_EQ(qRgb(0, 0, 255), At(80, 80));      // lower right: the disc
    EXPECT_EQ(qRgb(0, 0, 255), At(80, 20));      // upper right
    EXPECT_EQ(qRgb(255, 255, 255), At(50, 50));  // centre
    EXPECT_TRUE(IsBack(2, 2));                   // the box's corner is outside the disc
}

TEST_F(ImageRenderTest, BadDescriptionsDrawNothing) {
    const RECT item{0, 0, 40, 40}, paint{0, 0, 100, 100};
    // In order: nothing at all, an image the reader does not have, three numbers for a rectangle,
    // an unclosed quote, no image name, and a fade of 300.
    const wchar_t* bad[] = {L"", L"file='images/none.png'", L"file='images/box.png' dest='1,2,3'",
                            L"file='images/box.png", L"dest='0,0,10,10'", L"file='images/box.png' fade='300'"};
    for (std::size_t i = 0; i < std::size(bad); ++i) {
        EXPECT_FALSE(CRenderEngine::DrawImageString(painter, item, paint, bad[i], L"", 100, &loader)) << i;
    }
    End();
    // The range InkColumns starts from comes back unchanged, which means that no pixel of the
    // whole canvas was painted.
    EXPECT_EQ(std::make_pair(100, -1), InkColumns(0, 100));
}

}  // namespace
