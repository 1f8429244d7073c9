/*
 * Converts the build setting's UTF-8 address to a wide string on each call.
 */
#include "ui/maker_web_address.h"

#include "platform/codepage.h"

#ifndef VL42_MAKER_URL
#error "VL42_MAKER_URL is a build setting of ui/CMakeLists.txt"
#endif

std::wstring MakerWebAddress() { return platform::Utf8ToWide(VL42_MAKER_URL); }
