// The equaliser curve control at 150 %: one repaint with eight response curves, and one
// band drag step, from the mouse move through the owner's handling (which stores the band,
// recomputes that output's response with the filter mathematics and hands bands and
// curves back) to the finished repaint.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cmath>
#include <string>
#include <vector>

#include "manager/filter_math.h"
#include "manager/profile.h"
#include "toolkit/container_ui.h"
#include "toolkit/paint_manager.h"
#include "ui/ui_equalizer.h"

namespace {

constexpr int kN = 512;
const RECT kLayoutPos{40, 30, 940, 330};

// An owner in the manager's manner: on "equalizer_eq" it stores the band and recomputes
// output 0's curve (high-pass, low-pass and every band) before pushing everything back.
class Owner final : public DuiLib::INotifyUI {
public:
    explicit Owner(UIEqualizer* eq) : mEq(eq), mFreqs(8 * kN), mGains(8 * kN) {
        for (int i = 0; i < kWideBandCount; ++i) {
            mBands.emplace_back(static_cast<float>(-6.0 + std::fmod(2.3 * i, 12.0)), 1.41f, g_IsoBandFreqs[i], 1);
        }
        for (int k = 0; k < 8; ++k) Recompute(k);
    }

    void Notify(DuiLib::TNotifyUI& msg) override {
        if (msg.sType != L"equalizer_eq") return;
        int i = std::stoi(mEq->GetUserData());
        if (i < 0 || i >= kWideBandCount) return;
        mBands[i] = mEq->GetEqData()[i];
        Recompute(0);
        Push(i);
    }

    void Recompute(int ch) {
        double* grid = &mFreqs[ch * kN];
        double* total = &mGains[ch * kN];
        MakeLogFrequencyGrid(kCurveSampleRateHz, kN, grid);
        std::vector<double> part(kN);
        CalcCrossoverResponse(2, 40.0 + 20.0 * ch, 4, 2, kN, grid, total);
        CalcCrossoverResponse(1, 12000.0 - 1000.0 * ch, 4, 2, kN, grid, part.data());
        for (int j = 0; j < kN; ++j) total[j] += part[j];
        for (const EqBand& b : mBands) {
            CalcPeakingResponse(kCurveSampleRateHz, b.freq, b.gain + ch, b.q, grid, part.data(), kN);
            for (int j = 0; j < kN; ++j) total[j] += part[j];
        }
    }

    void Push(int currentBand) {
        mEq->SetEqData(mBands.data(), kWideBandCount, currentBand);
        mEq->setCurEqHpLp(40, 12000);
        const int shown[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        mEq->SetCurves(mFreqs.data(), mGains.data(), 8, 0, shown);
    }

private:
    UIEqualizer* mEq;
    std::vector<EqBand> mBands;
    std::vector<double> mFreqs, mGains;
};

struct Fixture {
    Fixture() {
        DuiLib::CPaintManagerUI::SetInstance(nullptr);
        widget = new QWidget;
        pm.Init(nullptr, widget, L"bench");
        pm.SetDPI(144);
        widget->resize(1500, 600);
        eq = new UIEqualizer;
        eq->SetFloat(true);
        eq->SetFloatPos(kLayoutPos);
        eq->SetAttribute(L"bkcolor", L"#FF101010");
        eq->SetAttribute(L"curvecolor",
                         L"#FFFF0000 #FF00FF00 #FF0000FF #FFFFFF00 #FF00FFFF #FFFF00FF #FFFF8000 #FF8080FF");
        eq->SetDragAllDirection(true);
        auto* root = new DuiLib::CContainerUI;
        root->Add(eq);
        pm.AttachDialog(root);
        pm.UpdateLayout();
        owner = new Owner(eq);
        pm.AddNotifier(owner);
        owner->Push(-1);
        const RECT& rc = eq->GetPos();
        image = QImage(rc.right, rc.bottom, QImage::Format_ARGB32_Premultiplied);
    }
    ~Fixture() {
        pm.RemoveNotifier(owner);
        delete owner;
    }
    void Repaint() {
        QPainter painter(&image);
        eq->DoPaint(&painter, eq->GetPos(), nullptr);
    }
    void Send(UINT msg, WPARAM wParam, POINT pt) {
        LRESULT lres = 0;
        pm.MessageHandler(msg, wParam, MAKELPARAM(pt.x, pt.y), lres);
    }

    QWidget* widget;
    DuiLib::CPaintManagerUI pm;
    UIEqualizer* eq;
    Owner* owner;
    QImage image;
};

Fixture& Shared() {
    static Fixture* f = new Fixture;  // kept for the whole run: the application outlives it
    return *f;
}

void BM_RepaintEightCurves(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        f.Repaint();
        benchmark::DoNotOptimize(f.image.constBits());
    }
}
BENCHMARK(BM_RepaintEightCurves)->Unit(benchmark::kMicrosecond);

void BM_BandDragStep(benchmark::State& state) {
    Fixture& f = Shared();
    const POINT p = f.eq->GetBandPoint(15);
    f.Send(WM_LBUTTONDOWN, MK_LBUTTON, p);
    int step = 0;
    for (auto _ : state) {
        // Alternate between two positions so that every move edits the band.
        ++step;
        POINT to{p.x + (step & 1 ? 12 : -12), p.y + (step & 1 ? -9 : 9)};
        f.Send(WM_MOUSEMOVE, MK_LBUTTON, to);
        f.Repaint();
        benchmark::DoNotOptimize(f.image.constBits());
    }
    f.Send(WM_LBUTTONUP, 0, p);
}
BENCHMARK(BM_BandDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace
