/*
 * Tests how test data kept outside the repository is located. OutsideTestData joins a relative
 * folder onto the TALVO_TESTDATA root, CheckOutsideTestData gives a verdict and message for that
 * path, and the TALVO_REQUIRE_OUTSIDE_DATA guard acts on the verdict inside a test. The verdict
 * depends on whether the folder exists and on the CI variable, so each case sets both through
 * ScopedEnv, which restores the process environment when its scope ends.
 */
#include "foundation/testing/OutsideTestData.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "foundation/testing/TempFolder.h"

namespace talvo::test {
namespace {

// Sets an environment variable for the scope (unset when `value` is empty) and puts the old one back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
        // The old value is copied into old_ before setenv runs, because a pointer returned by
        // getenv may not stay valid once the variable changes.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A run without the outside data skips locally and fails under CI, naming the folder either way.
TEST(OutsideTestDataTest, AbsentDataSkipsLocallyAndFailsUnderCI) {
    TempFolder folder;
    // Writing the file creates swf/render, so that folder exists while gif does not.
    folder.WriteFile("swf/render/README.md", "cases");
    const ScopedEnv root("TALVO_TESTDATA", folder.Path());
    EXPECT_EQ(OutsideTestData("swf/render"), std::filesystem::path(folder.Path()) / "swf/render");

    const struct {
        const char* relative;
        std::optional<std::string> ci;
        OutsideDataVerdict verdict;
    } cases[] = {
        {"swf/render", std::nullopt, OutsideDataVerdict::Present},
        {"swf/render", std::string("true"), OutsideDataVerdict::Present},
        {"gif", std::nullopt, OutsideDataVerdict::Skip},
        {"gif", std::string("false"), OutsideDataVerdict::Skip},
        {"gif", std::string(""), OutsideDataVerdict::Skip},
        {"gif", std::string("true"), OutsideDataVerdict::Fail},
        {"gif", std::string("1"), OutsideDataVerdict::Fail},
    };
    // With CI set to "true" or "1", a missing folder gives Fail; unset, empty or "false" give
    // Skip. A present folder is Present either way and has no message.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.relative) + " CI=" + c.ci.value_or("(unset)"));
        const ScopedEnv ci("CI", c.ci);
        const OutsideDataCheck check = CheckOutsideTestData(OutsideTestData(c.relative));
        EXPECT_EQ(check.verdict, c.verdict);
        if (c.verdict == OutsideDataVerdict::Present) {
            EXPECT_TRUE(check.message.empty());
        } else {
            EXPECT_NE(check.message.find(folder.Path() + "/gif"), std::string::npos) << check.message;
        }
    }
}

void RequireMissingFolder() {
    TALVO_REQUIRE_OUTSIDE_DATA(OutsideTestData("no-such-folder"));
    // This line is reached only if the guard returned without recording a fatal failure.
    ADD_FAILURE() << "went on without the folder";
}

TEST(OutsideTestDataTest, UnderCITheGuardFailsTheTest) {
    TempFolder folder;
    const ScopedEnv root("TALVO_TESTDATA", folder.Path());
    const ScopedEnv ci("CI", std::string("true"));
    EXPECT_FATAL_FAILURE(RequireMissingFolder(), "no-such-folder is absent");
}

}  // namespace
}  // namespace talvo::test
