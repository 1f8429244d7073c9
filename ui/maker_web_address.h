// The maker's web page, opened in the desktop's default browser (platform/web_page.h,
// which also lets tests replace the browser). The address is the build setting
// VL42_MAKER_URL (ui/CMakeLists.txt).
#pragma once

#include <string>

#include "platform/web_page.h"

// The maker's web address as built in.
std::wstring MakerWebAddress();
