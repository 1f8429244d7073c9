// The toolkit's diagnostic lines. The toolkit cannot use the program's debug log directly
// (it sits below it), so lines go to a sink that the program installs at start-up
// (the entry function points it at the debug log); with no sink they are dropped.
#pragma once

namespace DuiLib {

// Receives one finished line (ends in "\n" when the caller wrote one). Called on the
// thread that traced.
using TraceSink = void (*)(const char* line);

// Installs the sink (null: drop lines). Set it before windows exist.
void SetTraceSink(TraceSink sink);

// Formats one line (C printf rules, %ls for wide strings) of at most 1023 bytes and hands
// it to the sink.
void DuiTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace DuiLib
