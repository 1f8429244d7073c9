/*
 * Formats diagnostic lines in a fixed stack buffer, cutting off what does not fit, and passes them
 * to one process-wide sink.
 */
#include "toolkit/dui_trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace DuiLib {
namespace {

std::atomic<TraceSink> g_sink{nullptr};

}  // namespace

void SetTraceSink(TraceSink sink) { g_sink.store(sink); }

void DuiTrace(const char* format, ...) {
    // Read once, so a concurrent SetTraceSink(nullptr) cannot slip in between the test and the
    // call.
    TraceSink sink = g_sink.load();
    if (!sink || !format) return;
    char line[1024];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    if (n < 0) return;
    sink(line);
}

}  // namespace DuiLib
