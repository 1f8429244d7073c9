// The firmware update windows against the virtual processor with a modelled USB interval of
// 1 ms per report (real clock), through the real main window:
//   - manual_flash_256KiB: the firmware update window, a 256 KiB DSP-flash image, the
//     processor in its boot loader: from the click on "update_btn" to "${update_ok}". Beside
//     it the engine alone on the same image (UpgradeStart and UpgradeStep on one thread), and
//     the counter window_over_engine, which should stay below 1.1;
//   - forced_mcu64_flash256: the forced update without the factory reset, 64 KiB MCU and
//     256 KiB DSP-flash images built in, the processor on MCU firmware 1.3: the connection
//     reads it back and offers the update (answered yes); then from the click on
//     "update_btn" to "${update_finish}", across the restarts and reconnections.
//     net_ms leaves out the engine's two 8-second waits for the processor to come back in
//     its boot loader (one before each image; the restarts themselves take 1 ms here);
//     bound_ms is what the wire needs (two reports per acknowledged exchange), ratio their
//     quotient.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "device/hid_backend.h"
#include "platform/codepage.h"
#include "platform/file_dialogs.h"
#include "platform/file_util.h"
#include "platform/resources.h"
#include "sim/virtual_processor.h"
#include "skin/skin_password.h"
#include "tests/device/test_images.h"
#include "toolkit/duilib.h"
#include "ui/force_update_wnd.h"
#include "ui/main_wnd.h"
#include "ui/message_sink_ui.h"
#include "ui/update_fw_wnd.h"
#include "ui/update_worker.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kUsbIntervalMs = 1;
constexpr std::size_t kFlashBytes = 256 * 1024;
constexpr std::size_t kMcuBytes = 64 * 1024;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Exchanges the wire carries for an image: one per block, the enter-mode and the start
// command; a DSP-flash image adds the restart command.
double Exchanges(std::size_t bytes, std::size_t block, bool flash) {
    return static_cast<double>((bytes + block - 1) / block) + 2 + (flash ? 1 : 0);
}

// The question of the forced update answered yes at once; everything else as the program.
class YesSink : public CProgramMessageSink {
public:
    Answer MessageBox(HWND, const wchar_t*, const wchar_t*) override { return Answer::First; }
};

struct Rig {
    Rig() : dir(platform::MakePrivateTempDir("vl42_bench_wnd")) {
        DuiLib::CPaintManagerUI::SetInstance(nullptr);
        const auto skin = platform::FindResource("ZIPRES", "IDR_ZIPRES");
        DuiLib::CPaintManagerUI::SetResourceZip(skin.data(), skin.size(), VL42_SKIN_PASSWORD);
        DuiLib::CResourceManager::GetInstance()->LoadResource(L"xml\\res.xml");
        hid::SetBackend(&sim);
        sim.SetUsbIntervalMs(kUsbIntervalMs);
        sim.SetRestartMs(1);
        wnd = std::make_unique<CMainWnd>();
        ok = wnd->CreateMainWindow() && !dir.empty();
        wnd->GetManager().SetMessageSink(&sink);
        DuiLib::CResourceManager::GetInstance()->SetLanguage(L"en");
    }
    DspDevice& Device() { return wnd->GetManager().GetDevice(); }

    // The processor in its boot loader, opened. The link is told the mode a handshake would
    // have told it (the handshake itself would open the main window's boot-mode notice).
    bool OpenInBootLoader() {
        sim.EditState([](sim::ProcessorState& s) { s.mode = sim::DeviceMode::Boot; });
        Device().CloseHIDDevice(false);
        QThreadSleep(20);
        Device().OpenHIDDevice();
        Device().mcu_is_normal_mode.store(0);
        return Device().IsOpen();
    }
    static void QThreadSleep(int ms) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }

    sim::VirtualProcessor sim;
    YesSink sink;
    std::unique_ptr<CMainWnd> wnd;
    std::string dir;
    bool ok = false;
};

Rig& Shared() {
    static Rig* rig = new Rig;  // kept for the whole run: the application outlives it
    return *rig;
}

// A left click at the centre of a control, as the window system delivers one.
void Click(DuiLib::WindowImplBase& w, const wchar_t* name) {
    DuiLib::CControlUI* c = w.GetPaintManager().FindControl(name);
    QWidget* widget = w.GetWidget();
    if (!c || !widget) return;
    w.GetPaintManager().UpdateLayout();
    const RECT& rc = c->GetPos();
    const QPointF at((rc.left + rc.right) / 2.0, (rc.top + rc.bottom) / 2.0);
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent move(QEvent::MouseMove, at, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
}

std::wstring Tips(DuiLib::WindowImplBase& w) {
    DuiLib::CControlUI* c = w.GetPaintManager().FindControl(L"update_tips");
    return c ? c->GetRawText() : std::wstring();
}

// Runs step every millisecond while open() runs its modal loop.
template <class Open>
void WithTimer(const std::function<void()>& step, Open open) {
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, step);
    timer.start(1);
    open();
    timer.stop();
}

double EngineOnlyMs(Rig& rig, const std::wstring& path) {
    if (!rig.OpenInBootLoader()) return -1;
    const auto begin = Clock::now();
    if (rig.Device().UpgradeStart(path.c_str()) != 0) return -1;
    int result = 0;
    do {
        result = rig.Device().UpgradeStep();
    } while (result <= 100);
    const auto end = Clock::now();
    return result == 101 ? Ms(end - begin) : -1;
}

void BM_ManualWindowFlash(benchmark::State& state) {
    Rig& rig = Shared();
    if (!rig.ok) {
        state.SkipWithError("the main window could not be set up");
        return;
    }
    const std::string file = rig.dir + "/VL42.10_FLASH_UPG.bin";
    if (!test_images::WriteFile(file, test_images::MakeImage(test_images::kKindFlash, 62,
                                                             test_images::MakeData(kFlashBytes, 3)))) {
        state.SkipWithError("cannot write the image");
        return;
    }
    const std::wstring path = platform::Utf8ToWide(file);
    platform::SetFileDialogAnswer([path](const platform::FileDialogRequest&) { return path; });
    double windowMs = 0, engineMs = 0;
    for (auto _ : state) {
        if (!rig.OpenInBootLoader()) {
            state.SkipWithError("the processor is not in its boot loader");
            break;
        }
        Clock::time_point begin{}, end{};
        bool clicked = false, done = false;
        WithTimer(
            [&] {
                if (!g_pUpdateFwWnd || done) return;
                if (!clicked) {
                    Click(*g_pUpdateFwWnd, L"file_btn");
                    begin = Clock::now();
                    Click(*g_pUpdateFwWnd, L"update_btn");
                    clicked = true;
                } else if (Tips(*g_pUpdateFwWnd) == L"${update_ok}") {
                    end = Clock::now();
                    done = true;
                    Click(*g_pUpdateFwWnd, L"cancel_btn");
                } else if (Tips(*g_pUpdateFwWnd) == L"${update_fail}" || Tips(*g_pUpdateFwWnd) == L"${load_fw_fail}") {
                    Click(*g_pUpdateFwWnd, L"cancel_btn");  // not done: the run is skipped
                }
            },
            [&] { ShowUpdateFwWnd(rig.wnd->GetHWND(), &rig.Device(), L""); });
        JoinUpdateWorkers();
        if (!done) {
            state.SkipWithError("the update did not end with ${update_ok}");
            break;
        }
        windowMs = Ms(end - begin);
        state.SetIterationTime(windowMs / 1000.0);
        engineMs = EngineOnlyMs(rig, path);
    }
    platform::SetFileDialogAnswer(nullptr);
    state.counters["window_ms"] = windowMs;
    state.counters["engine_ms"] = engineMs;
    state.counters["window_over_engine"] = engineMs > 0 ? windowMs / engineMs : 0;
    state.counters["bound_ms"] = Exchanges(kFlashBytes, 50, true) * 2 * kUsbIntervalMs;
}

void BM_ForcedUpdate(benchmark::State& state) {
    Rig& rig = Shared();
    if (!rig.ok || platform::FindResource("BIN", "IDR_MCU_BIN").size() != kMcuBytes + 14) {
        state.SkipWithError("the main window or the built-in images are missing");
        return;
    }
    // The processor's restarts reach the manager as the main window hands the system's
    // notices on.
    EqualizerManager& manager = rig.wnd->GetManager();
    rig.sim.SetPlugListener([&manager](bool in) {
        QMetaObject::invokeMethod(
            qApp, [&manager, in] { in ? manager.DevicePlugin() : manager.DevicePlugOut(L"bench"); },
            Qt::QueuedConnection);
    });
    double totalMs = 0;
    for (auto _ : state) {
        Clock::time_point begin{}, end{};
        bool clicked = false, done = false, failed = false;
        WithTimer(
            [&] {
                if (!g_pForceUpdateWnd || done || failed) return;
                const std::wstring tips = Tips(*g_pForceUpdateWnd);
                if (!clicked) {
                    begin = Clock::now();
                    Click(*g_pForceUpdateWnd, L"update_btn");
                    clicked = true;
                } else if (tips == L"${update_finish}") {
                    end = Clock::now();
                    done = true;
                    Click(*g_pForceUpdateWnd, L"closebtn");
                } else if (tips == L"${update_fail}" || tips == L"${load_fw_fail}") {
                    failed = true;
                    Click(*g_pForceUpdateWnd, L"cancel_btn");
                }
            },
            [&] {
                // MCU firmware 1.3 on its normal firmware, disconnected (what the processor's
                // earlier restarts still bring in happens here too).
                rig.sim.EditState([](sim::ProcessorState& s) {
                    s.mode = sim::DeviceMode::Normal;
                    s.mcuSlaveVersion = 3;
                });
                Rig::QThreadSleep(100);
                manager.Disconnect();
                Rig::QThreadSleep(50);
                // The program's own way in: the connection reads the old firmware back and
                // offers the forced update (answered yes), whose window opens.
                manager.Connect(false);
                const auto until = Clock::now() + std::chrono::seconds(180);
                while (Clock::now() < until && !done && !failed) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            });
        // The read-back after the update.
        const auto until = Clock::now() + std::chrono::seconds(30);
        while (Clock::now() < until && !(rig.Device().IsOpen() && rig.Device().mQueueMode.load() == 1))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        JoinUpdateWorkers();
        if (!done) {
            state.SkipWithError("the forced update did not finish");
            break;
        }
        totalMs = Ms(end - begin);
        state.SetIterationTime(totalMs / 1000.0);
    }
    rig.sim.SetPlugListener({});
    // Each image restarts the processor into its boot loader and waits for it once.
    const double netMs = totalMs - 2.0 * DspDevice::kUpgReopenWaitMs;
    const double boundMs = (Exchanges(kMcuBytes, 32, false) + Exchanges(kFlashBytes, 50, true)) * 2 * kUsbIntervalMs;
    state.counters["total_ms"] = totalMs;
    state.counters["net_ms"] = netMs;
    state.counters["bound_ms"] = boundMs;
    state.counters["ratio"] = boundMs > 0 ? netMs / boundMs : 0;
}

}  // namespace

BENCHMARK(BM_ManualWindowFlash)->Name("manual_flash_256KiB")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForcedUpdate)->Name("forced_mcu64_flash256")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
