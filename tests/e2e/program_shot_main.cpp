// Runs the whole program in a real window (under Xvfb with the xcb platform) against the
// virtual processor, saves a picture of the connected main window to the path given as the
// first argument and closes it through "closebtn". Exit code 0 when the picture was taken and
// the program ended with 0; the current directory and XDG_RUNTIME_DIR are the caller's.
#include <cstdio>
#include <cstdlib>

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "toolkit/duilib.h"
#include "toolkit/win_api.h"
#include "ui/main_wnd.h"
#include "ui/run_program.h"

namespace {

CMainWnd* MainWnd() {
    for (HWND h : DuiLib::detail::AllWindows())
        if (auto* w = dynamic_cast<CMainWnd*>(DuiLib::CWindowWnd::FromHandle(h))) return w;
    return nullptr;
}

bool Connected(CMainWnd* w) {
    if (!w || w->IsBusy()) return false;
    auto* button = w->GetPaintManager().FindControlAs<DuiLib::CSButtonUI>(L"btnConnect");
    return button && button->IsSelected();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    setenv("VL42_SIMULATOR", "1", 1);
    bool captured = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CMainWnd* w = MainWnd();
        if (!Connected(w)) return;
        poll.stop();
        QWidget* widget = w->GetWidget();
        if (!QTest::qWaitForWindowExposed(widget)) std::fprintf(stderr, "window not exposed\n");
        QTest::qWait(300);  // the window system shows the first frames
        QPixmap shot = widget->screen() ? widget->screen()->grabWindow(widget->winId()) : QPixmap();
        if (shot.isNull()) shot = widget->grab();
        captured = !shot.isNull() && shot.save(out, "PNG");
        w->GetPaintManager().UpdateLayout();
        DuiLib::CControlUI* close = w->GetPaintManager().FindControl(L"closebtn");
        if (!close) {
            PostQuitMessage(0);
            return;
        }
        const RECT& rc = close->GetPos();
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { PostQuitMessage(0); });
    // The timers need the application, which RunProgram would make otherwise.
    DuiLib::CPaintManagerUI::SetInstance(nullptr);
    poll.start(20);
    watchdog.start(60000);
    const int result = RunProgram();
    std::printf("result %d captured %d platform %s\n", result, captured ? 1 : 0,
                QGuiApplication::platformName().toUtf8().constData());
    return result == 0 && captured ? 0 : 1;
}
