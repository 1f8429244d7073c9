/*
 * Passes an address to the installed opener, or else to the desktop through Qt after a strict
 * parse.
 */
#include <QDesktopServices>
#include <QString>
#include <QUrl>

#include "platform/web_page.h"

namespace {

WebPageOpener& Opener() {
    // Function-local, so it is built on first use.
    static WebPageOpener opener;
    return opener;
}

}  // namespace

bool OpenWebPage(const std::wstring& url) {
    if (url.empty()) return false;
    if (Opener()) return Opener()(url);
    QUrl u(QString::fromStdWString(url), QUrl::StrictMode);
    if (!u.isValid()) return false;
    return QDesktopServices::openUrl(u);
}

void SetWebPageOpener(WebPageOpener opener) { Opener() = std::move(opener); }
