// Connecting against the virtual processor with a modelled USB latency of 1 ms per report
// (either direction, real clock), through the real main window and manager:
//   - Connect: from the call to the connected look of "btnConnect" with the loading window
//     gone: the announcement, the handshake, 62 read-back requests, every reply applied on
//     the user-interface thread, the 1000 ms wait, the connected notice;
//   - ReadSceneStatus: one stored scene's read-back on a worker (77 requests and the
//     1000 ms wait after the scene's load), the replies applied meanwhile.
// The counter ideal_ratio is the time over what the wire and the mandated waits need:
// 2 ms per request and reply plus 1000 ms (Connect 63 x 2 + 1000 = 1126 ms, a scene
// 77 x 2 + 1000 = 1154 ms).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <memory>
#include <thread>

#include "device/hid_backend.h"
#include "platform/clock.h"
#include "platform/resources.h"
#include "sim/virtual_processor.h"
#include "skin/skin_password.h"
#include "toolkit/duilib.h"
#include "ui/main_wnd.h"

namespace {

constexpr DWORD kUsbIntervalMs = 1;
constexpr double kConnectIdealS = (63 * 2 + 1000) / 1000.0;
constexpr double kSceneIdealS = (77 * 2 + 1000) / 1000.0;

struct Fixture {
    Fixture() {
        DuiLib::CPaintManagerUI::SetInstance(nullptr);
        const auto skin = platform::FindResource("ZIPRES", "IDR_ZIPRES");
        DuiLib::CPaintManagerUI::SetResourceZip(skin.data(), skin.size(), VL42_SKIN_PASSWORD);
        DuiLib::CResourceManager::GetInstance()->LoadResource(L"xml\\res.xml");
        hid::SetBackend(&sim);
        sim.SetUsbIntervalMs(kUsbIntervalMs);
        wnd = std::make_unique<CMainWnd>();
        ok = wnd->CreateMainWindow();
        if (ok) button = wnd->GetPaintManager().FindControlAs<DuiLib::CSButtonUI>(L"btnConnect");
        ok = ok && button;
    }
    EqualizerManager& Manager() { return wnd->GetManager(); }
    // Runs the event loop (and the loading window's loop inside it) until done holds.
    template <class Done>
    void PumpUntil(Done done) {
        while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    bool Connected() { return button->IsSelected() && !wnd->GetLoadingWnd(); }
    void Connect() {
        Manager().Connect(false);
        PumpUntil([&] { return Connected() || !Manager().GetDevice().IsOpen(); });
    }
    void Disconnect() {
        Manager().Disconnect();
        PumpUntil([&] { return !sim.IsOpenNow(); });
    }

    sim::VirtualProcessor sim;
    std::unique_ptr<CMainWnd> wnd;
    DuiLib::CSButtonUI* button = nullptr;
    bool ok = false;
};

Fixture& Shared() {
    static Fixture* f = new Fixture;  // kept for the whole run: the application outlives it
    return *f;
}

void BM_ConnectToConnectedLook(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ok) {
        state.SkipWithError("the main window could not be set up");
        return;
    }
    for (auto _ : state) {
        f.Connect();
        state.PauseTiming();
        const bool connected = f.Connected();
        f.Disconnect();
        state.ResumeTiming();
        if (!connected) {
            state.SkipWithError("the connection failed");
            return;
        }
    }
    state.counters["ideal_ratio"] = benchmark::Counter(static_cast<double>(state.iterations()) * kConnectIdealS,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConnectToConnectedLook)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ReadSceneStatus(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ok) {
        state.SkipWithError("the main window could not be set up");
        return;
    }
    f.Connect();
    if (!f.Connected()) {
        state.SkipWithError("the connection failed");
        return;
    }
    f.Manager().GetDevice().DisableCmdQueue();  // as the scene workers run
    bool answered = true;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        bool ok = false;
        std::thread worker([&] {
            ok = f.Manager().ReadSceneStatus(3);
            done = true;
        });
        f.PumpUntil([&] { return done.load(); });
        worker.join();
        answered = answered && ok;
    }
    f.Disconnect();
    if (!answered) state.SkipWithError("a request of the scene was not answered");
    state.counters["ideal_ratio"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSceneIdealS,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadSceneStatus)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
