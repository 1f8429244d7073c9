// Shared by the leak-check test and the probe program it runs.
#pragma once

#include <cstddef>

// The size of each record the probe leaks on purpose: unusual, so that the test can find
// exactly that leak in the sanitizer's report.
inline constexpr std::size_t kLeakProbeRecordSize = 1237;
