// The maker's web page, opened in the desktop's default browser. The address is the
// build setting VL42_MAKER_URL (ui/CMakeLists.txt).
#pragma once

#include <functional>
#include <string>

// The maker's web address as built in.
std::wstring MakerWebAddress();

// Opens url in the default browser; false when the desktop refuses or url is empty.
bool OpenWebPage(const std::wstring& url);

// Replaces what OpenWebPage does (tests record the address instead of starting a
// browser); an empty function restores the desktop's browser.
using WebPageOpener = std::function<bool(const std::wstring& url)>;
void SetWebPageOpener(WebPageOpener opener);
