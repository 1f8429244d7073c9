// The equaliser curve control in a window, driven by real mouse messages at positions
// computed from its own geometry.
#include "ui/ui_equalizer.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cmath>
#include <memory>
#include <vector>

#include "manager/filter_math.h"
#include "tests/ui/curve_test_support.h"
#include "toolkit/dialog_builder.h"
#include "ui/ui_equalizer_ac.h"

namespace {

using curvetest::CurveWindow;

const RECT kLayoutPos{40, 30, 940, 330};  // layout units (100 %)
const SIZE kLayoutSize{1000, 400};

// 31 bands in equal ratios from 20 Hz to 20000 Hz, flat.
std::vector<EqBand> Bands31() {
    std::vector<EqBand> bands;
    for (int i = 0; i < 31; ++i) {
        int f = static_cast<int>(std::lround(20.0 * std::pow(1000.0, i / 30.0)));
        bands.emplace_back(0.0f, 1.41f, f, 1);
    }
    return bands;
}

RECT Scaled(const RECT& rc, int scale) {
    return RECT{rc.left * scale / 100, rc.top * scale / 100, rc.right * scale / 100, rc.bottom * scale / 100};
}

POINT Centre(const RECT& rc) { return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; }

class CurveControl : public ::testing::Test {
protected:
    void Open(int dpi = 96) {
        eq = new UIEqualizer;
        eq->SetName(L"equalizer");
        wnd = std::make_unique<CurveWindow>(eq, kLayoutPos, kLayoutSize, dpi);
        bands = Bands31();
        eq->SetEqData(bands.data(), 31, -1);
    }
    int EqNotices() const { return wnd->recorder.Count(L"equalizer_eq"); }

    UIEqualizer* eq = nullptr;  // owned by the window's tree
    std::unique_ptr<CurveWindow> wnd;
    std::vector<EqBand> bands;
};

class CurveControlAtScale : public CurveControl, public ::testing::WithParamInterface<int> {};

TEST_P(CurveControlAtScale, AxisEndsLieOnThePlotEdges) {
    const int dpi = GetParam();
    Open(dpi);
    const int scale = dpi * 100 / 96;
    const RECT P = Scaled(kLayoutPos, scale);
    ASSERT_EQ(eq->GetPlotRect(), P);
    EXPECT_EQ(eq->FreqToX(20.0f), P.left);
    EXPECT_EQ(eq->XToFreq(P.left), 20);
    EXPECT_EQ(eq->XToFreq(P.right), 20000);
    EXPECT_EQ(eq->GainToY(12.0f), P.top);
    EXPECT_EQ(eq->GainToY(-18.0f), P.bottom);
    EXPECT_FLOAT_EQ(eq->YToGain(P.top), 12.0f);
    EXPECT_FLOAT_EQ(eq->YToGain(P.bottom), -18.0f);
    // The first band sits on the left edge: its box is pushed inside, 16 layout units wide.
    RECT first = eq->GetBandRect(0);
    EXPECT_EQ(first.left, P.left);
    EXPECT_EQ(first.right, P.left + 16 * scale / 100);
}

INSTANTIATE_TEST_SUITE_P(Scales, CurveControlAtScale, ::testing::Values(96, 144));

TEST_F(CurveControl, GeometryFollowsANewScale) {
    Open(96);
    wnd->Pm().SetDPI(144);
    wnd->Widget().resize(1500, 600);
    wnd->Pm().NeedUpdate();
    wnd->Render();
    const RECT P = Scaled(kLayoutPos, 150);
    EXPECT_EQ(eq->GetPlotRect(), P);
    EXPECT_EQ(eq->FreqToX(20.0f), P.left);
    EXPECT_EQ(eq->GetBandPoint(10).x, eq->FreqToX(static_cast<float>(bands[10].freq)));
    EXPECT_EQ(eq->GetBandRect(10).right - eq->GetBandRect(10).left, 24);
    // And the mouse finds the bands where they are now drawn.
    wnd->Move(eq->GetBandPoint(10));
    EXPECT_EQ(eq->GetCurrentBand(), 10);
}

TEST_F(CurveControl, HoverSelectsABandOnceAndNotifiesOnce) {
    Open();
    const POINT p3 = eq->GetBandPoint(3);
    wnd->Move(p3);
    ASSERT_EQ(EqNotices(), 1);
    EXPECT_EQ(wnd->recorder.notices.back().userData, L"3");
    EXPECT_EQ(eq->GetCurrentBand(), 3);
    EXPECT_EQ(wnd->Pm().GetCursorShape(), IDC_HAND);
    wnd->Move(POINT{p3.x + 3, p3.y - 3});  // within the band's box
    wnd->Move(POINT{p3.x, eq->GetPlotRect().top + 2});  // off every box
    wnd->Move(p3);  // back
    EXPECT_EQ(EqNotices(), 1);
    wnd->Move(eq->GetBandPoint(5));
    EXPECT_EQ(EqNotices(), 2);
    EXPECT_EQ(wnd->recorder.notices.back().userData, L"5");
}

TEST_F(CurveControl, ParametricBandDragMovesFrequencyAndGainKeepingThePointerOffset) {
    Open();
    eq->SetDragAllDirection(true);
    const POINT p = eq->GetBandPoint(15);
    const POINT press{p.x + 3, p.y + 2};  // off the point's centre, inside its box
    wnd->Press(press);
    EXPECT_EQ(eq->GetCaptureState(), UIEqualizer::INDEX_CAPTURED);
    EXPECT_EQ(wnd->Pm().GetCursorShape(), IDC_SIZEALL);
    EXPECT_EQ(EqNotices(), 0);  // the press alone reports nothing
    wnd->Move(POINT{press.x + 20, press.y - 15}, true);
    EXPECT_EQ(EqNotices(), 1);
    EXPECT_EQ(eq->GetBandPoint(15).x, p.x + 20);
    wnd->Move(POINT{press.x + 40, press.y - 30}, true);
    wnd->Release(POINT{press.x + 40, press.y - 30});
    EXPECT_EQ(eq->GetCaptureState(), UIEqualizer::NOT_CAPTURED);
    EXPECT_EQ(EqNotices(), 3);  // two moves that changed the band, then the release
    EXPECT_EQ(wnd->recorder.notices.back().userData, L"15");
    const EqBand& band = eq->GetEqData()[15];
    EXPECT_EQ(band.freq, eq->XToFreq(p.x + 40));
    EXPECT_FLOAT_EQ(band.gain, eq->YToGain(p.y - 30));
    EXPECT_GT(band.gain, 0.0f);
    EXPECT_EQ(eq->GetBandPoint(15), (POINT{p.x + 40, p.y - 30}));
    EXPECT_EQ(Centre(eq->GetBandRect(15)), (POINT{p.x + 40, p.y - 30}));
    EXPECT_EQ(wnd->Pm().GetCursorShape(), IDC_HAND);
}

TEST_F(CurveControl, GraphicBandDragChangesGainOnlyAndStopsAtTheTop) {
    Open();
    eq->SetDragAllDirection(false);
    const POINT p = eq->GetBandPoint(12);
    const int freq = bands[12].freq;
    wnd->Press(p);
    EXPECT_EQ(wnd->Pm().GetCursorShape(), IDC_SIZENS);
    wnd->Move(POINT{p.x + 30, p.y - 20}, true);
    EXPECT_EQ(eq->GetBandPoint(12).x, p.x);
    wnd->Move(POINT{p.x + 60, -200}, true);  // far right and above the window
    wnd->Release(POINT{p.x + 60, -200});
    const EqBand& band = eq->GetEqData()[12];
    EXPECT_EQ(band.freq, freq);
    EXPECT_EQ(eq->GetBandPoint(12).x, p.x);
    EXPECT_FLOAT_EQ(band.gain, 12.0f);
    EXPECT_EQ(eq->GetBandPoint(12).y, eq->GetPlotRect().top);
}

TEST_F(CurveControl, PressAndReleaseInPlaceChangesNothing) {
    Open();
    bands[8].gain = 3.3f;  // a value no pixel maps to exactly
    bands[8].freq = 130;
    eq->SetEqData(bands.data(), 31, -1);
    for (bool peq : {true, false}) {
        eq->SetDragAllDirection(peq);
        const POINT p = eq->GetBandPoint(8);
        wnd->Move(p);
        const int before = EqNotices();
        wnd->Press(POINT{p.x + 2, p.y - 2});
        wnd->Release(POINT{p.x + 2, p.y - 2});
        EXPECT_EQ(EqNotices(), before) << peq;
        EXPECT_FLOAT_EQ(eq->GetEqData()[8].gain, 3.3f) << peq;
        EXPECT_EQ(eq->GetEqData()[8].freq, 130) << peq;
        EXPECT_EQ(eq->GetBandPoint(8), p) << peq;
    }
}

TEST_F(CurveControl, QBarDragSetsQFromTheDistanceToThePoint) {
    Open();
    eq->SetDragAllDirection(true);
    bands[10].q = 2.0f;
    eq->SetEqData(bands.data(), 31, 10);
    const POINT p = eq->GetBandPoint(10);
    const RECT right = eq->GetQBarRect(1);
    EXPECT_EQ(Centre(right).x, p.x + 41);  // 81 / 2, rounded
    const POINT press{Centre(right).x - 2, Centre(right).y};
    wnd->Press(press);
    ASSERT_EQ(eq->GetCaptureState(), UIEqualizer::FACTOR_CAPTURED);
    EXPECT_EQ(wnd->Pm().GetCursorShape(), IDC_SIZEWE);
    // The bar keeps its offset from the pointer: moving the pointer 40 to the right puts
    // the bar's centre 81 from the point.
    wnd->Move(POINT{press.x + 40, press.y}, true);
    EXPECT_FLOAT_EQ(eq->GetEqData()[10].q, 1.0f);
    EXPECT_EQ(EqNotices(), 1);
    wnd->Move(POINT{press.x + 400, press.y}, true);
    EXPECT_FLOAT_EQ(eq->GetEqData()[10].q, 0.5f);
    wnd->Release(POINT{press.x - 32, press.y + 30});  // 9 from the point: the top Q
    EXPECT_FLOAT_EQ(eq->GetEqData()[10].q, 9.0f);
    EXPECT_EQ(EqNotices(), 3);
    EXPECT_EQ(wnd->recorder.notices.back().userData, L"10");
    EXPECT_EQ(eq->GetCaptureState(), UIEqualizer::NOT_CAPTURED);
}

TEST_F(CurveControl, GraphicModeHasNoQBars) {
    Open();
    eq->SetDragAllDirection(true);
    eq->SetEqData(bands.data(), 31, 10);
    const POINT bar = Centre(eq->GetQBarRect(1));
    eq->SetDragAllDirection(false);
    wnd->Press(bar);
    EXPECT_NE(eq->GetCaptureState(), UIEqualizer::FACTOR_CAPTURED);
    wnd->Release(bar);
}

TEST_F(CurveControl, HighPassHandleStopsBelowTheLowPassHandle) {
    Open();
    eq->setCurEqHpLp(100, 1000);
    const POINT h = Centre(eq->GetHpRect());
    wnd->Press(h);
    ASSERT_EQ(eq->GetCaptureState(), UIEqualizer::HP_CAPTURED);
    EXPECT_EQ(eq->GetCurrentBand(), -1);
    const int farRight = eq->FreqToX(5000.0f);
    for (int x = h.x; x <= farRight; x += 7) {
        wnd->Move(POINT{x, h.y}, true);
        EXPECT_LT(eq->GetHpFreq(), 1000) << x;
    }
    const int sentDuringDrag = wnd->recorder.Count(L"equalizer_hp");
    EXPECT_GT(sentDuringDrag, 5);
    EXPECT_GT(eq->GetHpFreq(), 900);  // stopped at the last step below 1000 Hz
    wnd->Release(POINT{farRight, h.y});
    EXPECT_EQ(wnd->recorder.Count(L"equalizer_hp"), sentDuringDrag + 1);
    EXPECT_LT(eq->GetHpFreq(), 1000);
    EXPECT_EQ(eq->GetLpFreq(), 1000);
    EXPECT_EQ(wnd->recorder.Count(L"equalizer_lp"), 0);

    // And the low-pass handle stops above the high-pass one.
    const int hp = eq->GetHpFreq();
    wnd->Render();  // a repaint moves the handle boxes to their frequencies
    const POINT l = Centre(eq->GetLpRect());
    wnd->Drag(l, POINT{eq->GetPlotRect().left, l.y}, 30);
    EXPECT_GT(eq->GetLpFreq(), hp);
    EXPECT_EQ(eq->GetHpFreq(), hp);
}

TEST_F(CurveControl, HiddenLowPassHandleSetsNoLimit) {
    Open();
    eq->setCurEqHpLp(100, 25000);
    EXPECT_EQ(eq->GetLpFreq(), -1);
    EXPECT_EQ(eq->GetLpRect(), (RECT{0, 0, 0, 0}));
    const POINT h = Centre(eq->GetHpRect());
    const int to = eq->FreqToX(5000.0f);
    wnd->Drag(h, POINT{to + (eq->FreqToX(100.0f) - h.x), h.y}, 10);
    EXPECT_EQ(eq->GetHpFreq(), eq->XToFreq(to));
    EXPECT_GT(wnd->recorder.Count(L"equalizer_hp"), 1);
    // A hidden handle cannot be caught.
    eq->setCurEqHpLp(0, 25000);
    wnd->Press(h);
    EXPECT_EQ(eq->GetCaptureState(), UIEqualizer::NOT_CAPTURED);
    wnd->Release(h);
}

TEST_F(CurveControl, FewerBandsLeaveNothingWhereTheOthersWere) {
    Open();
    eq->SetDragAllDirection(true);
    eq->SetEqData(bands.data(), 31, 20);
    const POINT old12 = eq->GetBandPoint(12);
    const POINT oldBar = Centre(eq->GetQBarRect(0));
    std::vector<EqBand> eleven;
    for (int i = 0; i < 11; ++i) eleven.emplace_back(6.0f, 1.41f, static_cast<int>(20.0 * std::pow(2.0, i)), 1);
    eq->SetEqData(eleven.data(), 11, 20);  // the selected band is one the output no longer has
    EXPECT_EQ(eq->GetBandCount(), 11);
    wnd->Press(old12);
    EXPECT_EQ(eq->GetCaptureState(), UIEqualizer::NOT_CAPTURED);
    wnd->Release(old12);
    wnd->Press(oldBar);
    EXPECT_EQ(eq->GetCaptureState(), UIEqualizer::NOT_CAPTURED);
    wnd->Release(oldBar);
    wnd->Move(old12);
    EXPECT_EQ(EqNotices(), 0);
    // The eleven bands themselves are live.
    wnd->Move(eq->GetBandPoint(5));
    ASSERT_EQ(EqNotices(), 1);
    EXPECT_EQ(wnd->recorder.notices.back().userData, L"5");
}

TEST_F(CurveControl, LosingTheMouseEndsTheDrag) {
    Open();
    eq->SetDragAllDirection(false);
    const POINT p = eq->GetBandPoint(6);
    wnd->Press(p);
    wnd->Move(POINT{p.x, p.y - 30}, true);
    const float dragged = eq->GetEqData()[6].gain;
    EXPECT_GT(dragged, 0.0f);
    const int before = EqNotices();
    wnd->Send(WM_KILLFOCUS, 0, POINT{0, 0});  // the window loses the mouse
    wnd->Move(POINT{p.x, p.y - 80});           // the button is no longer held
    EXPECT_EQ(eq->GetCaptureState(), UIEqualizer::NOT_CAPTURED);
    EXPECT_EQ(EqNotices(), before + 1);  // the drag's closing notice
    EXPECT_FLOAT_EQ(eq->GetEqData()[6].gain, dragged);
    wnd->Move(POINT{p.x, p.y - 100});
    EXPECT_FLOAT_EQ(eq->GetEqData()[6].gain, dragged);
}

TEST_F(CurveControl, APressAfterTheMouseWasLostEndsTheOldDragFirst) {
    Open();
    eq->SetDragAllDirection(false);
    const POINT p = eq->GetBandPoint(6);
    wnd->Press(p);
    wnd->Move(POINT{p.x, p.y - 30}, true);
    const float dragged = eq->GetEqData()[6].gain;
    const int before = EqNotices();
    wnd->Send(WM_KILLFOCUS, 0, POINT{0, 0});
    // The pointer has not moved since: the next message is a press on another band.
    const POINT q = eq->GetBandPoint(9);
    wnd->Press(q);
    EXPECT_EQ(EqNotices(), before + 1);  // the lost drag's closing notice
    EXPECT_EQ(wnd->recorder.notices.back().userData, L"6");
    EXPECT_FLOAT_EQ(eq->GetEqData()[6].gain, dragged);
    EXPECT_EQ(eq->GetCaptureState(), UIEqualizer::INDEX_CAPTURED);
    EXPECT_EQ(eq->GetCurrentBand(), 9);
    wnd->Release(q);
}

TEST_F(CurveControl, OwnerThatPushesTheBandsBackDuringTheDrag) {
    // The manager's way: every notice stores the band (gain to a tenth of a dB) and hands
    // the whole table back with the band as the current one.
    Open();
    eq->SetDragAllDirection(true);
    wnd->recorder.onNotice = [this](DuiLib::TNotifyUI&) {
        int i = std::stoi(eq->GetUserData());
        bands[i] = eq->GetEqData()[i];
        bands[i].gain = std::round(bands[i].gain * 10.0f) / 10.0f;
        eq->SetEqData(bands.data(), 31, i);
    };
    const POINT p = eq->GetBandPoint(20);
    wnd->Drag(p, POINT{p.x - 25, p.y + 45}, 9);
    EXPECT_EQ(bands[20].freq, eq->XToFreq(p.x - 25));
    EXPECT_NEAR(bands[20].gain, eq->YToGain(p.y + 45), 0.05f);
    EXPECT_LT(bands[20].gain, 0.0f);
    EXPECT_EQ(eq->GetCurrentBand(), 20);
}

TEST_F(CurveControl, AttributesOfTheSkin) {
    Open();
    EXPECT_TRUE(eq->SetAttribute(L"curvecolor", L"#FF112233 #FF445566"));
    EXPECT_EQ(eq->GetCurveColorCount(), 2);
    EXPECT_EQ(eq->GetCurveColor(1), 0xFF445566u);
    EXPECT_TRUE(eq->SetAttribute(L"curvecolor", L"#FF112233#FF445566"));
    EXPECT_EQ(eq->GetCurveColorCount(), 1);
    EXPECT_EQ(eq->GetCurveColor(0), 0xFF112233u);
    std::wstring many;
    for (int k = 0; k < 14; ++k) many += L"#FF0000" + std::to_wstring(10 + k) + L" ";
    EXPECT_TRUE(eq->SetAttribute(L"curvecolor", many.c_str()));
    EXPECT_EQ(eq->GetCurveColorCount(), 12);

    EXPECT_EQ(eq->GetTextStyle(), static_cast<UINT>(DT_CENTER | DT_VCENTER | DT_SINGLELINE));
    EXPECT_TRUE(eq->SetAttribute(L"align", L"right"));
    EXPECT_EQ(eq->GetTextStyle() & (DT_CENTER | DT_RIGHT), static_cast<UINT>(DT_RIGHT));
    EXPECT_TRUE(eq->SetAttribute(L"valign", L"bottom"));
    EXPECT_EQ(eq->GetTextStyle() & (DT_VCENTER | DT_BOTTOM), static_cast<UINT>(DT_BOTTOM));
    EXPECT_TRUE(eq->SetAttribute(L"wordbreak", L"true"));
    EXPECT_EQ(eq->GetTextStyle() & (DT_SINGLELINE | DT_WORDBREAK), static_cast<UINT>(DT_WORDBREAK));
    EXPECT_TRUE(eq->SetAttribute(L"textcolor", L"#FF123456"));
    EXPECT_EQ(eq->GetTextColor(), 0xFF123456u);
    EXPECT_FALSE(eq->SetAttribute(L"textcolor", L"#zz"));
    EXPECT_EQ(eq->GetTextColor(), 0xFF123456u);
    EXPECT_TRUE(eq->SetAttribute(L"font", L"3"));
    EXPECT_EQ(eq->GetFont(), 3);
    EXPECT_TRUE(eq->SetAttribute(L"bkcolor", L"#FF202020"));  // the base's
    EXPECT_EQ(eq->GetInterface(L"Curve"), static_cast<void*>(eq));
}

// The windows' CreateControl turns the two tags into the controls.
class CurveTags : public DuiLib::IDialogBuilderCallback {
public:
    DuiLib::CControlUI* CreateControl(LPCTSTR tag) override {
        if (DuiLib::NameIs(tag, L"Curve")) return new UIEqualizer;
        if (DuiLib::NameIs(tag, L"CurveAc")) return new UIEqualizerAc;
        return nullptr;
    }
};

TEST(CurveLayout, TheLayoutBuilderSetsTheSkinAttributes) {
    DuiLib::CPaintManagerUI::SetInstance(nullptr);
    CurveTags tags;
    DuiLib::CDialogBuilder builder;
    std::unique_ptr<DuiLib::CControlUI> root(builder.Create(
        L"<Container>"
        L"<Curve name=\"equalizer\" bkcolor=\"#FF101010\" curvecolor=\"#FF112233 #FF445566 #FF778899\" "
        L"bypassfont=\"2\" font=\"1\" align=\"left\" valign=\"top\" curvelogo=\"logo.png\"/>"
        L"<CurveAc name=\"chart\" valign=\"bottom\" textcolor=\"#FF00FF00\"/>"
        L"</Container>",
        nullptr, &tags));
    ASSERT_NE(root, nullptr) << builder.GetLastErrorMessage();
    auto* container = static_cast<DuiLib::CContainerUI*>(root->GetInterface(L"Container"));
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->GetCount(), 2);
    auto* eq = static_cast<UIEqualizer*>(container->GetItemAt(0)->GetInterface(L"Curve"));
    ASSERT_NE(eq, nullptr);
    EXPECT_EQ(std::wstring(eq->GetClass()), L"UIEqualizer");
    EXPECT_EQ(eq->GetCurveColorCount(), 3);
    EXPECT_EQ(eq->GetCurveColor(2), 0xFF778899u);
    EXPECT_EQ(eq->GetFont(), 1);
    EXPECT_EQ(eq->GetBkColor(), 0xFF101010u);
    EXPECT_EQ(eq->GetCurveLogo(), L"logo.png");
    EXPECT_EQ(eq->GetTextStyle(), static_cast<UINT>(DT_SINGLELINE));
    std::wstring value;
    EXPECT_TRUE(eq->GetAttribute(L"bypassfont", value));
    EXPECT_EQ(value, L"2");
    auto* chart = static_cast<UIEqualizerAc*>(container->GetItemAt(1)->GetInterface(L"Curve"));
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(std::wstring(chart->GetClass()), L"UIEqualizerAc");
    EXPECT_EQ(chart->GetTextStyle(), static_cast<UINT>(DT_BOTTOM | DT_SINGLELINE));
}

// ---- What a repaint shows ----

// Eight flat curves, one per output, each at its own gain.
constexpr float kCurveGains[8] = {-17.0f, -13.0f, -8.0f, -3.0f, 2.0f, 4.0f, 7.0f, 11.0f};
constexpr DWORD kCurveColors[8] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00,
                                   0xFF00FFFF, 0xFFFF00FF, 0xFFFF8000, 0xFF8080FF};

void FillFlatCurves(std::vector<double>& freqs, std::vector<double>& gains) {
    freqs.assign(8 * 512, 0.0);
    gains.assign(8 * 512, 0.0);
    for (int k = 0; k < 8; ++k) {
        MakeLogFrequencyGrid(48000.0, 512, freqs.data() + k * 512);
        for (int i = 0; i < 512; ++i) gains[k * 512 + i] = kCurveGains[k];
    }
}

bool Near(QRgb pixel, DWORD argb, int tolerance = 24) {
    return std::abs(qRed(pixel) - static_cast<int>((argb >> 16) & 0xFF)) <= tolerance &&
           std::abs(qGreen(pixel) - static_cast<int>((argb >> 8) & 0xFF)) <= tolerance &&
           std::abs(qBlue(pixel) - static_cast<int>(argb & 0xFF)) <= tolerance;
}

TEST_F(CurveControl, EightCurvesAndTheGridAtOneAndAHalfScale) {
    Open(144);
    ASSERT_TRUE(eq->SetAttribute(L"bkcolor", L"#FF000000"));
    std::wstring colors;
    for (DWORD c : kCurveColors) colors += (colors.empty() ? L"" : L" ") + DuiLib::FormatColor(c);
    ASSERT_TRUE(eq->SetAttribute(L"curvecolor", colors.c_str()));
    ASSERT_EQ(eq->GetCurveColorCount(), 8);
    std::vector<double> freqs, gains;
    FillFlatCurves(freqs, gains);
    const int visible[8] = {1, 1, 1, 0, 1, 1, 1, 1};
    eq->SetCurves(freqs.data(), gains.data(), 8, 2, visible);
    QImage image = wnd->Render();

    const RECT P = eq->GetPlotRect();
    const int x = eq->FreqToX(1500.0f);  // between two grid lines, clear of the band labels
    for (int k = 0; k < 8; ++k) {
        const int y = eq->GainToY(kCurveGains[k]);
        QRgb px = image.pixel(x, y);
        if (k == 3) {
            EXPECT_TRUE(Near(px, 0xFF000000)) << "hidden curve " << k << " " << std::hex << px;
        } else {
            EXPECT_TRUE(Near(px, kCurveColors[k])) << "curve " << k << " " << std::hex << px;
        }
    }
    // Solid frequency grid lines at 100 Hz and 1 kHz, the 0-dB line, the frame.
    const int yClear = eq->GainToY(-1.5f);
    for (float f : {100.0f, 1000.0f}) {
        const int gx = eq->FreqToX(f);
        EXPECT_TRUE(Near(image.pixel(gx, yClear), 0xFF444444, 4)) << f;
        EXPECT_TRUE(Near(image.pixel(gx + 3, yClear), 0xFF000000, 4)) << f;
    }
    EXPECT_TRUE(Near(image.pixel(eq->FreqToX(700.0f) + 4, static_cast<int>(eq->GetZeroDbY())), 0xFF444444, 4));
    EXPECT_TRUE(Near(image.pixel(P.left + 300, P.top), 0xFF444444, 4));
    // Outside the plot the window's own background.
    EXPECT_TRUE(Near(image.pixel(P.left - 5, P.top + 50), 0xFFFFFFFF, 4));
}

TEST_F(CurveControl, CurrentCurveIsDrawnEvenWhenHiddenAndWithoutColours) {
    Open();
    ASSERT_TRUE(eq->SetAttribute(L"bkcolor", L"#FF000000"));
    std::vector<double> freqs, gains;
    FillFlatCurves(freqs, gains);
    const int visible[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    eq->SetCurves(freqs.data(), gains.data(), 8, 1, visible);
    QImage image = wnd->Render();
    const int x = eq->FreqToX(1500.0f);
    EXPECT_TRUE(Near(image.pixel(x, eq->GainToY(kCurveGains[1])), 0xFF00C000)) << "current curve green";
    EXPECT_TRUE(Near(image.pixel(x, eq->GainToY(kCurveGains[0])), 0xFF646464)) << "others grey";
    EXPECT_TRUE(Near(image.pixel(x, eq->GainToY(kCurveGains[2])), 0xFF000000));
    // A current curve past the eight slots draws nothing and reads nothing.
    eq->SetCurves(freqs.data(), gains.data(), 8, 9, visible);
    image = wnd->Render();
    EXPECT_TRUE(Near(image.pixel(x, eq->GainToY(kCurveGains[0])), 0xFF646464));
    // count 0 keeps what there is.
    eq->SetCurves(freqs.data(), gains.data(), 0, 0, visible);
    image = wnd->Render();
    EXPECT_TRUE(Near(image.pixel(x, eq->GainToY(kCurveGains[0])), 0xFF646464));
}

// Pixels of the all-flat text's grey in the band of the plot where it is centred.
int BypassTextPixels(const QImage& image, const RECT& P) {
    int n = 0;
    const int mid = (P.top + 40 + P.bottom) / 2;
    for (int y = mid - 8; y <= mid + 8; ++y) {
        for (int x = P.left; x < P.right; ++x) n += Near(image.pixel(x, y), 0xFF777777, 10) ? 1 : 0;
    }
    return n;
}

TEST_F(CurveControl, FlatBandsShowTheBypassTextUnlessALogoIsSet) {
    Open();
    ASSERT_TRUE(eq->SetAttribute(L"bkcolor", L"#FF000000"));
    ASSERT_TRUE(eq->IsAllFlat());
    EXPECT_GT(BypassTextPixels(wnd->Render(), eq->GetPlotRect()), 20);
    bands[4].gain = -0.5f;
    eq->SetEqData(bands.data(), 31, -1);
    EXPECT_FALSE(eq->IsAllFlat());
    EXPECT_EQ(BypassTextPixels(wnd->Render(), eq->GetPlotRect()), 0);
    eq->SetEqData(bands.data(), 0, -1);  // no bands: flat again, and no point is shown
    EXPECT_TRUE(eq->IsAllFlat());
    EXPECT_GT(BypassTextPixels(wnd->Render(), eq->GetPlotRect()), 20);
    ASSERT_TRUE(eq->SetAttribute(L"curvelogo", L"file='images/no_such_logo.png'"));
    EXPECT_EQ(BypassTextPixels(wnd->Render(), eq->GetPlotRect()), 0);
}

// The manager hands the bands over while the window is still being built, before the
// layout has given the control its place.
TEST(CurveControlBeforeLayout, BandsHandedOverFirstAreFoundWhereTheLayoutPutsThem) {
    auto* eq = new UIEqualizer;
    std::vector<EqBand> bands = Bands31();
    eq->SetEqData(bands.data(), 31, -1);
    CurveWindow wnd(eq, kLayoutPos, kLayoutSize);
    ASSERT_EQ(eq->GetPos(), kLayoutPos);
    curve::CurveGeometry plot;
    ASSERT_TRUE(plot.SetPlot(kLayoutPos, 100));
    const POINT p7{plot.FreqToX(static_cast<float>(bands[7].freq)), plot.GainToY(bands[7].gain)};
    // The pointer reaches the band before the first repaint.
    wnd.Move(p7);
    EXPECT_EQ(eq->GetCurrentBand(), 7);
    ASSERT_EQ(wnd.recorder.Count(L"equalizer_eq"), 1);
    EXPECT_EQ(wnd.recorder.notices.back().userData, L"7");
}

}  // namespace

namespace {

// The plot's picture is kept between paints; whatever changes must still show at the next
// paint: a curve that changed once (it goes back into the kept picture), one that keeps
// changing (stroked live), a hidden one, another current curve, the background colour.
TEST_F(CurveControl, EveryChangeShowsAtTheNextPaintDespiteTheKeptPicture) {
    Open();
    ASSERT_TRUE(eq->SetAttribute(L"bkcolor", L"#FF000000"));
    std::vector<double> freqs, gains;
    FillFlatCurves(freqs, gains);
    int visible[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    const int x = eq->FreqToX(1500.0f);
    auto colourAt = [&](float gainDb) { return wnd->Render().pixel(x, eq->GainToY(gainDb)); };
    auto moveCurve = [&](int k, float gainDb) {
        for (int j = 0; j < 512; ++j) gains[static_cast<std::size_t>(k) * 512 + j] = gainDb;
    };
    eq->SetCurves(freqs.data(), gains.data(), 8, 0, visible);
    const QRgb grey = colourAt(kCurveGains[4]);
    ASSERT_FALSE(Near(grey, 0xFF000000));
    eq->SetCurves(freqs.data(), gains.data(), 8, 0, visible);  // nothing changes
    EXPECT_TRUE(Near(colourAt(kCurveGains[4]), grey));

    // Curve 4 moves once, then step by step as a linked partner does in a drag.
    for (float g : {-1.0f, -5.5f, 9.0f}) {
        moveCurve(4, g);
        eq->SetCurves(freqs.data(), gains.data(), 8, 0, visible);
        EXPECT_TRUE(Near(colourAt(g), grey)) << g;
        EXPECT_TRUE(Near(colourAt(kCurveGains[4]), 0xFF000000)) << g;  // not left behind
    }
    // It stops changing: still where it went, and nowhere else.
    eq->SetCurves(freqs.data(), gains.data(), 8, 0, visible);
    EXPECT_TRUE(Near(colourAt(9.0f), grey));
    EXPECT_TRUE(Near(colourAt(-5.5f), 0xFF000000));

    // Hidden, then another current curve, then another background.
    visible[4] = 0;
    eq->SetCurves(freqs.data(), gains.data(), 8, 0, visible);
    EXPECT_TRUE(Near(colourAt(9.0f), 0xFF000000));
    visible[4] = 1;
    eq->SetCurves(freqs.data(), gains.data(), 8, 4, visible);
    EXPECT_TRUE(Near(colourAt(9.0f), 0xFF00C000)) << "the current curve is green";
    EXPECT_TRUE(Near(colourAt(kCurveGains[0]), grey)) << "the old current curve is grey";
    ASSERT_TRUE(eq->SetAttribute(L"bkcolor", L"#FF202020"));
    EXPECT_TRUE(Near(colourAt(-16.0f), 0xFF202020));
}

// A curve equal to the current one lies wholly under it and need not be stroked; what shows
// is the current curve either way.
TEST_F(CurveControl, ACurveEqualToTheCurrentOneShowsAsTheCurrentOne) {
    Open();
    ASSERT_TRUE(eq->SetAttribute(L"bkcolor", L"#FF000000"));
    std::vector<double> freqs, gains;
    FillFlatCurves(freqs, gains);
    const int visible[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    std::copy_n(gains.begin(), 512, gains.begin() + 512);  // curve 1 equals curve 0
    const int x = eq->FreqToX(1500.0f);
    for (int step = 0; step < 3; ++step) {  // step by step, as in a drag of linked outputs
        for (int j = 0; j < 1024; ++j) gains[j] += 0.5;
        eq->SetCurves(freqs.data(), gains.data(), 8, 0, visible);
        EXPECT_TRUE(Near(wnd->Render().pixel(x, eq->GainToY(static_cast<float>(gains[0]))), 0xFF00C000)) << step;
    }
}

}  // namespace
