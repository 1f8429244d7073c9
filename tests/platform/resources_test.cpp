/*
 * Checks that platform::FindResource returns the embedded bytes for a matching type and name, and
 * nothing otherwise.
 */
#include "platform/resources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Resources, EmbeddedFileIsFoundByTypeAndName) {
    auto bytes = platform::FindResource("TEST", "greeting");
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "embedded hello\n");
}

TEST(Resources, UnknownResourceIsEmpty) {
    EXPECT_TRUE(platform::FindResource("TEST", "missing").empty());
    // The name exists under TEST, so the type must match too.
    EXPECT_TRUE(platform::FindResource("BIN", "greeting").empty());
}

}  // namespace
