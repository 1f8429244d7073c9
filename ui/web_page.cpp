/*
 * Opens a web address through a replaceable function or, when none is set, through Qt's desktop
 * services.
 */
#include "ui/web_page.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

#ifndef VL42_MAKER_URL
#error "VL42_MAKER_URL is a build setting of ui/CMakeLists.txt"
#endif

namespace {

WebPageOpener& Opener() {
    static WebPageOpener opener;
    return opener;
}

}  // namespace

std::wstring MakerWebAddress() { return QString::fromUtf8(VL42_MAKER_URL).toStdWString(); }

bool OpenWebPage(const std::wstring& url) {
    if (url.empty()) return false;
    // An empty std::function tests false, which selects the desktop's browser below.
    if (Opener()) return Opener()(url);
    // StrictMode makes a malformed address invalid instead of letting Qt correct it.
    QUrl u(QString::fromStdWString(url), QUrl::StrictMode);
    if (!u.isValid()) return false;
    return QDesktopServices::openUrl(u);
}

void SetWebPageOpener(WebPageOpener opener) { Opener() = std::move(opener); }
