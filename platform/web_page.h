// Opening a web page in the desktop's default browser.
//
// The desktop implementation asks Qt (platform/qt_web_page.cpp, in vl42_platform_qt).
// Tests install an opener that records the address instead of starting a browser.
#pragma once

#include <functional>
#include <string>

// Opens url in the default browser. True when the desktop took the address (or the
// installed opener returned true); false when url is empty, is not a well-formed address,
// or the desktop refuses it. An empty url never reaches the opener. User-interface thread
// only.
bool OpenWebPage(const std::wstring& url);

// Replaces what OpenWebPage does: from now on it calls opener with the address and returns
// its result. An empty function restores the desktop's browser. Not thread-safe: install
// and remove it on the user-interface thread, outside any call of OpenWebPage.
using WebPageOpener = std::function<bool(const std::wstring& url)>;
void SetWebPageOpener(WebPageOpener opener);
