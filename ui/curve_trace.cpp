#include "ui/curve_trace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "toolkit/win_api.h"

namespace curve {

void DebugOutput(const char* format, ...) {
    if (!format) return;
    char line[512];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    if (n < 0) return;
    // The lines are ASCII: numbers and fixed words.
    std::wstring wide(line, line + std::char_traits<char>::length(line));
    ::OutputDebugStringW(wide.c_str());
}

}  // namespace curve
