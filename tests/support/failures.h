// The failures a piece of test code reports, caught instead of failing the test that runs
// it: for tests of the fixtures themselves, which must show that a wait or a script fails
// and what its message says.
#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// The messages of the failures fn reports on this thread, in order.
inline std::vector<std::string> FailuresOf(const std::function<void()>& fn) {
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        fn();
    }
    std::vector<std::string> out;
    for (int i = 0; i < results.size(); ++i) out.emplace_back(results.GetTestPartResult(i).message());
    return out;
}

// The messages one after another, for a failure's own message.
inline std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n---\n";
    return out;
}

}  // namespace testsupport
