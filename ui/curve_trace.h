// Debugger-output lines of the curve controls: formatted with C printf rules and written
// through the toolkit's OutputDebugStringW (standard error when VL42_DEBUG_OUTPUT is set),
// apart from the debug log.
#pragma once

namespace curve {

void DebugOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace curve
