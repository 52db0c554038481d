#pragma once
// The outside SWF test files: ../shared/testdata/swf beside the checkout, or below TALVO_TESTDATA.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace talvo::xvg::test {

inline std::filesystem::path SwfTestDataDir() {
    const char* custom = std::getenv("TALVO_TESTDATA");
    return (custom != nullptr ? std::filesystem::path(custom) : std::filesystem::path(TALVO_SOURCE_DIR) / "../shared/testdata") /
           "swf";
}

// parse/*.swf and render/*/test.swf, sorted.
inline std::vector<std::filesystem::path> SwfTestFiles() {
    std::vector<std::filesystem::path> files;
    const auto dir = SwfTestDataDir();
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(dir / "parse", error)) {
        if (e.path().extension() == ".swf") files.push_back(e.path());
    }
    for (const auto& e : std::filesystem::directory_iterator(dir / "render", error)) {
        if (std::filesystem::exists(e.path() / "test.swf")) files.push_back(e.path() / "test.swf");
    }
    std::sort(files.begin(), files.end());
    return files;
}

inline std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#define TALVO_REQUIRE_SWF_TESTDATA()                                                                    \
    if (!std::filesystem::exists(::talvo::xvg::test::SwfTestDataDir())) {                               \
        GTEST_SKIP() << "outside test data ../shared/testdata/swf is absent (TALVO_TESTDATA names another place)"; \
    }

}  // namespace talvo::xvg::test
