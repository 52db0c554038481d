#pragma once
// The outside test data (files other projects wrote): ../shared/testdata beside the checkout, or where
// TALVO_TESTDATA says (a worktree whose parent has no shared/ folder). A local run without it skips
// the tests that need it, saying so; under CI=true its absence fails them, so that a run cannot pass
// by skipping.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace talvo::test {

inline std::filesystem::path OutsideTestDataRoot() {
    const char* custom = std::getenv("TALVO_TESTDATA");
    if (custom != nullptr && *custom != '\0') return std::filesystem::path(custom);
    return std::filesystem::path(TALVO_SOURCE_DIR) / ".." / "shared" / "testdata";
}

// `relative` below the outside test data ("swf/render", "gif/dispose_none.gif").
inline std::filesystem::path OutsideTestData(std::string_view relative) {
    return OutsideTestDataRoot() / std::filesystem::path(relative);
}

inline bool RunningUnderCI() {
    const char* ci = std::getenv("CI");
    if (ci == nullptr) return false;
    const std::string value(ci);
    return value == "true" || value == "TRUE" || value == "True" || value == "1";
}

enum class OutsideDataVerdict { Present, Skip, Fail };

struct OutsideDataCheck {
    OutsideDataVerdict verdict = OutsideDataVerdict::Present;
    std::string message;  // empty when present
};

inline OutsideDataCheck CheckOutsideTestData(const std::filesystem::path& needed) {
    std::error_code error;
    if (std::filesystem::exists(needed, error)) return {};
    if (RunningUnderCI()) {
        return {OutsideDataVerdict::Fail, "outside test data " + needed.string() +
                                              " is absent, and under CI=true a test may not skip for it"};
    }
    return {OutsideDataVerdict::Skip,
            "outside test data " + needed.string() + " is absent (TALVO_TESTDATA names another place)"};
}

}  // namespace talvo::test

// Returns from the test (skipped, or failed under CI) when `path` does not exist.
#define TALVO_REQUIRE_OUTSIDE_DATA(path)                                                             \
    if (const ::talvo::test::OutsideDataCheck talvoOutsideCheck = ::talvo::test::CheckOutsideTestData(path); \
        talvoOutsideCheck.verdict == ::talvo::test::OutsideDataVerdict::Fail) {                    \
        GTEST_FAIL() << talvoOutsideCheck.message;                                                  \
    } else if (talvoOutsideCheck.verdict == ::talvo::test::OutsideDataVerdict::Skip)               \
    GTEST_SKIP() << talvoOutsideCheck.message
