// One band-drag step in the main window at 150 % with all eight curves shown and outputs 1
// and 2 linked, through the real equalizer manager against the virtual processor: the
// mouse move reaches the curve control, whose notification the manager handles (the band
// stored in both outputs, the band commands queued, both outputs' curves recomputed, the
// curve control and the band row refreshed), then the curve control is repainted. The
// counter frame_ratio is the step's time over one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <memory>

#include "device/hid_backend.h"
#include "platform/resources.h"
#include "sim/virtual_processor.h"
#include "skin/skin_password.h"
#include "toolkit/duilib.h"
#include "ui/main_wnd.h"
#include "ui/screen_info.h"
#include "ui/ui_equalizer.h"

namespace {

constexpr double kFrameUs = 1e6 / 60.0;

struct Fixture {
    Fixture() {
        DuiLib::CPaintManagerUI::SetInstance(nullptr);
        CScreenInfo::SetSource([] {  // one 1920 x 1080 monitor: 150 %
            ScreenLayout layout;
            layout.primary = RECT{0, 0, 1920, 1080};
            layout.monitors = {layout.primary};
            return layout;
        });
        const auto skin = platform::FindResource("ZIPRES", "IDR_ZIPRES");
        DuiLib::CPaintManagerUI::SetResourceZip(skin.data(), skin.size(), VL42_SKIN_PASSWORD);
        DuiLib::CResourceManager::GetInstance()->LoadResource(L"xml\\res.xml");
        hid::SetBackend(&sim);
        wnd = std::make_unique<CMainWnd>();
        ok = wnd->CreateMainWindow();
        if (!ok) return;
        EqualizerManager& manager = wnd->GetManager();
        manager.GetDevice().OpenHIDDevice();
        manager.GetDevice().EnableCmdQueue();
        Profile& live = manager.GetProfile();
        for (int k = 0; k < kOutputCount; ++k) {
            live.showChEqualizer[k] = 1;
            for (int i = 0; i < live.GetEqSize(k); ++i) live.GetEqBands(k)[i].gain = static_cast<float>((i * 7 + k) % 13 - 6);
            live.channels[k].bypass = 0;
            manager.CalcChannelResponse(k, false);
        }
        // Linking copies output 1's settings to output 2, as the link button does.
        live.CopyOutputConfig(0, 1);
        manager.CalcChannelResponse(1, false);
        live.linkMode = 1;
        live.linkOutputs[0] = 1;
        live.linkOutputs[1] = 0;
        manager.SetCurChannelChange(0);
        pm().UpdateLayout();
        curve = pm().FindControlAs<UIEqualizer>(L"equalizer");
        ok = curve != nullptr && manager.GetDevice().IsOpen();
        if (!ok) return;
        const RECT& rc = curve->GetPos();
        image = QImage(rc.right, rc.bottom, QImage::Format_ARGB32_Premultiplied);
    }
    DuiLib::CPaintManagerUI& pm() { return wnd->GetPaintManager(); }
    void Send(UINT msg, WPARAM wParam, POINT pt) {
        LRESULT lres = 0;
        pm().MessageHandler(msg, wParam, MAKELPARAM(pt.x, pt.y), lres);
    }
    void Repaint() {
        QPainter painter(&image);
        curve->DoPaint(&painter, curve->GetPos(), nullptr);
    }

    sim::VirtualProcessor sim;
    std::unique_ptr<CMainWnd> wnd;
    UIEqualizer* curve = nullptr;
    QImage image;
    bool ok = false;
};

Fixture& Shared() {
    static Fixture* f = new Fixture;  // kept for the whole run: the application outlives it
    return *f;
}

void BM_ManagerBandDragStep(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ok) {
        state.SkipWithError("the main window could not be set up");
        return;
    }
    const POINT p = f.curve->GetBandPoint(15);
    f.Send(WM_LBUTTONDOWN, MK_LBUTTON, p);
    int step = 0;
    for (auto _ : state) {
        // Two positions in turn, so that every move edits the band (gain only: graphic mode).
        ++step;
        f.Send(WM_MOUSEMOVE, MK_LBUTTON, POINT{p.x, p.y + (step & 1 ? -15 : 15)});
        f.Repaint();
        benchmark::DoNotOptimize(f.image.constBits());
    }
    f.Send(WM_LBUTTONUP, 0, p);
    state.counters["frame_ratio"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrameUs * 1e-6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ManagerBandDragStep)->Unit(benchmark::kMicrosecond);

}  // namespace
