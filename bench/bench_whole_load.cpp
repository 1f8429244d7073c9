// Loading a whole-device file against the virtual processor with a modelled USB latency of
// 1 ms per report (either direction, real clock), through the real main window and manager:
// from the file dialog's answer to the reply of the last live command the device link's
// queue sent. In
// between: the file read, the ten scenes stored one direct command at a time (each waiting
// for its reply), the live configuration queued and worked off, the 200 ms wait after it.
// The 20-second wait for the device to store the scenes is left out: the timing stops at the
// last frame and a disconnect ends the wait.
// The counter ideal_ratio is the time over what the wire and the mandated wait need: 2 ms
// per command and reply plus 200 ms (2629 x 2 + 200 = 5458 ms).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>

#include "device/hid_backend.h"
#include "manager/profile_json.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/file_dialogs.h"
#include "platform/file_util.h"
#include "platform/resources.h"
#include "sim/virtual_processor.h"
#include "skin/skin_password.h"
#include "toolkit/duilib.h"
#include "ui/main_wnd.h"

namespace {

constexpr DWORD kUsbIntervalMs = 1;
// Per scene: two filters per output, every band (6 x 31 + 2 x 11), roles, trims, mutes,
// phases, delays, bypasses, seven sources' routing, the name and the store command; the live
// configuration: the same without name and store, with main volume and mute.
constexpr int kSceneCommands = 2 * 8 + 208 + 6 + 7 + 2;
constexpr int kCommands = 10 * kSceneCommands + kSceneCommands;
constexpr double kIdealS = (kCommands * 2 + 200) / 1000.0;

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
        dir = platform::MakePrivateTempDir("vl42_bench_whole");
        ok = ok && button && !dir.empty();
        if (!ok) return;
        // A file of ten scenes with names and distinct values.
        auto live = std::make_unique<Profile>();
        auto scenes = std::make_unique<Profile[]>(kSceneCount);
        char16_t names[kSceneCount][kSceneNameUnits] = {};
        for (int k = 0; k < kSceneCount; ++k) {
            scenes[k].channels[k % kOutputCount].gain = -static_cast<float>(k);
            names[k][0] = static_cast<char16_t>(u'A' + k);
        }
        path = platform::Utf8ToWide(dir + "/bench.wpf");
        ok = platform::WriteFileReplacing(dir + "/bench.wpf", ProfileJson::WholeFileText(*live, scenes.get(), names));
    }
    EqualizerManager& Manager() { return wnd->GetManager(); }
    template <class Done>
    void PumpUntil(Done done) {
        while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    bool Connected() { return button->IsSelected() && !wnd->GetLoadingWnd(); }
    void Connect() {
        Manager().Connect(false);
        PumpUntil([&] { return Connected() || !Manager().GetDevice().IsOpen(); });
    }

    sim::VirtualProcessor sim;
    std::unique_ptr<CMainWnd> wnd;
    DuiLib::CSButtonUI* button = nullptr;
    std::string dir;
    std::wstring path;
    bool ok = false;
};

Fixture& Shared() {
    static Fixture* f = new Fixture;  // kept for the whole run: the application outlives it
    return *f;
}

void BM_WholeDeviceLoad(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ok) {
        state.SkipWithError("the main window or the file could not be set up");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::time_point answered;
    platform::SetFileDialogAnswer([&](const platform::FileDialogRequest&) {
        answered = Clock::now();
        return f.path;
    });
    for (auto _ : state) {
        f.Connect();
        if (!f.Connected()) {
            state.SkipWithError("the connection failed");
            break;
        }
        // The load runs while the loading window's modal loop runs: a timer, which fires
        // inside that loop, watches the replies. Every command is answered, so the last reply
        // read ends the last command's exchange (the count is cheap to take; a copy of the
        // record would hold the processor up). Then a disconnect ends the 20-second wait.
        const std::size_t before = f.sim.RepliesSent();
        Clock::time_point sent;
        bool reached = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (reached || f.sim.RepliesSent() - before < static_cast<std::size_t>(kCommands)) return;
            sent = Clock::now();
            reached = true;
            f.Manager().Disconnect();
        });
        watch.start(1);
        f.Manager().LoadWholeConfigFromFile();
        f.PumpUntil([&] { return reached && !f.wnd->GetLoadingWnd() && !f.sim.IsOpenNow(); });
        watch.stop();
        f.Manager().JoinWorker();
        state.SetIterationTime(std::chrono::duration<double>(sent - answered).count());
    }
    platform::SetFileDialogAnswer(nullptr);
    state.counters["ideal_ratio"] = benchmark::Counter(static_cast<double>(state.iterations()) * kIdealS,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WholeDeviceLoad)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
