#pragma once
// Comparing captured log lines with an expected sequence.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talvo::test {

// One line of `expected` ending in '*' matches any line that begins with the text before it.
inline void ExpectLines(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
    ASSERT_EQ(actual.size(), expected.size()) << ::testing::PrintToString(actual);
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string& want = expected[i];
        if (!want.empty() && want.back() == '*') {
            EXPECT_EQ(actual[i].rfind(want.substr(0, want.size() - 1), 0), 0u) << "line " << i << ": " << actual[i];
        } else {
            EXPECT_EQ(actual[i], want) << "line " << i;
        }
    }
}

}  // namespace talvo::test
