// The program's start: from the call of RunProgram to the end of the main window's first
// paint, offscreen, against the virtual processor: unplugged (the first connection attempt
// fails at once) and plugged in (the first attempt opens the device and starts the read-back,
// whose loading window then opens over the window). Each iteration is a whole run in a
// private directory and runtime directory; only the start is timed (manual time). Goal: at
// most 300 ms.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "platform/file_util.h"
#include "sim/virtual_processor.h"
#include "toolkit/duilib.h"
#include "toolkit/win_api.h"
#include "ui/main_wnd.h"
#include "ui/run_program.h"

namespace {

using Clock = std::chrono::steady_clock;

CMainWnd* MainWnd() {
    for (HWND h : DuiLib::detail::AllWindows())
        if (auto* w = dynamic_cast<CMainWnd*>(DuiLib::CWindowWnd::FromHandle(h))) return w;
    return nullptr;
}

// Paints the main window's first paint event itself (inside the delivery Qt is making, so
// the painting is the one Qt asked for) and notes when it has ended.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (mInside || painted || event->type() != QEvent::Paint) return false;
        CMainWnd* main = MainWnd();
        if (!main || watched != main->GetWidget()) return false;
        mInside = true;
        QCoreApplication::sendEvent(watched, event);
        mInside = false;
        end = Clock::now();
        painted = true;
        return true;
    }
    bool painted = false;
    Clock::time_point end;

private:
    bool mInside = false;
};

void BM_StartUpToFirstPaint(benchmark::State& state) {
    const bool plugged = state.range(0) != 0;
    const std::string home = platform::MakePrivateTempDir("vl42_bench_start");
    const std::filesystem::path oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(home);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    setenv("VL42_SIMULATOR", "1", 1);
    if (plugged) sim::SharedProcessor().Replug();
    else sim::SharedProcessor().UnplugNow();
    DuiLib::CPaintManagerUI::SetInstance(nullptr);  // the application, for the filter and timers

    for (auto _ : state) {
        FirstPaint watch;
        qApp->installEventFilter(&watch);
        // After the paint: the window is left to finish its start (the read-back), then closed.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            CMainWnd* main = MainWnd();
            if (!watch.painted || !main || main->IsBusy()) return;
            closer.stop();
            ::PostMessage(main->GetHWND(), WM_CLOSE, 0, 0);
        });
        closer.start(5);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { PostQuitMessage(0); });
        watchdog.start(30000);
        const Clock::time_point start = Clock::now();
        RunProgram();
        qApp->removeEventFilter(&watch);
        if (!watch.painted) {
            state.SkipWithError("the main window was never painted");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(watch.end - start).count());
    }
    std::filesystem::current_path(oldCwd);
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}
BENCHMARK(BM_StartUpToFirstPaint)->Arg(0)->Arg(1)->ArgName("plugged")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
