// Shows the message box in a real window (run under Xvfb with the xcb platform), saves a
// screenshot of it to the path given as the first argument, then presses its confirm
// button. Exit code 0 when the box opened, was captured and returned 1.
#include <cstdio>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "platform/resources.h"
#include "skin/skin_password.h"
#include "toolkit/duilib.h"
#include "ui/msg_wnd.h"

using namespace DuiLib;

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    QString out = QString::fromLocal8Bit(argv[1]);
    CPaintManagerUI::SetInstance(nullptr);
    auto bytes = platform::FindResource("ZIPRES", "IDR_ZIPRES");
    if (!CPaintManagerUI::SetResourceZip(bytes.data(), bytes.size(), VL42_SKIN_PASSWORD)) return 3;
    CResourceManager* rm = CResourceManager::GetInstance();
    if (!rm->LoadResource(L"xml\\res.xml")) return 4;
    rm->LoadLanguage(L"lan/lan_cn.xml", L"cn_zh");
    rm->LoadLanguage(L"lan/lan_en.xml", L"en");
    rm->SetLanguage(L"cn_zh");

    bool captured = false;
    QTimer::singleShot(0, [&] {
        HWND h = FindWindowW(nullptr, L"msgwnd");
        auto* box = dynamic_cast<CMsgWnd*>(CWindowWnd::FromHandle(h));
        if (!box) {
            PostQuitMessage(5);
            return;
        }
        QWidget* widget = box->GetWidget();
        if (!QTest::qWaitForWindowExposed(widget)) {
            std::fprintf(stderr, "window not exposed\n");
        }
        QTest::qWait(200);  // let the window system show the first frame
        QPixmap shot = widget->screen() ? widget->screen()->grabWindow(widget->winId()) : QPixmap();
        if (shot.isNull()) shot = widget->grab();
        captured = !shot.isNull() && shot.save(out, "PNG");
        CPaintManagerUI& pm = box->GetPaintManager();
        pm.UpdateLayout();
        CControlUI* confirm = pm.FindControl(L"confirm_btn");
        if (!confirm) return;
        const RECT& rc = confirm->GetPos();
        QPoint pt((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, pt);
    });
    int result = CMsgWnd::MessageBoxWithButtons(nullptr, L"${tips}", L"${device_reboot}",
                                                {L"${confirm}", L"${cancel}", L""}, 2);
    std::printf("result %d captured %d platform %s\n", result, captured ? 1 : 0,
                QGuiApplication::platformName().toUtf8().constData());
    CPaintManagerUI::Term();
    return (result == 1 && captured) ? 0 : 1;
}
