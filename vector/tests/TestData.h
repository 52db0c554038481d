/*
 * Finds the outside SWF test data, lists its parse files and render tests in a fixed order, and
 * reads any file whole into bytes; the macro makes a test require that data before it uses these
 * helpers.
 */
#pragma once
// The outside SWF test files.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/testing/OutsideTestData.h"

namespace talvo::xvg::test {

inline std::filesystem::path SwfTestDataDir() {
    return ::talvo::test::OutsideTestData("swf");
}

// parse/*.swf and render/*/test.swf, sorted.
inline std::vector<std::filesystem::path> SwfTestFiles() {
    std::vector<std::filesystem::path> files;
    const auto dir = SwfTestDataDir();
    // With this error code, a missing parse or render folder lists nothing instead of throwing.
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(dir / "parse", error)) {
        if (e.path().extension() == ".swf") files.push_back(e.path());
    }
    for (const auto& e : std::filesystem::directory_iterator(dir / "render", error)) {
        if (std::filesystem::exists(e.path() / "test.swf")) files.push_back(e.path() / "test.swf");
    }
    // Directory order is unspecified, so sorting keeps runs and failure traces stable.
    std::sort(files.begin(), files.end());
    return files;
}

inline std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The bytes are read unformatted; a file that cannot be opened reads as empty.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#define TALVO_REQUIRE_SWF_TESTDATA() TALVO_REQUIRE_OUTSIDE_DATA(::talvo::xvg::test::SwfTestDataDir())

}  // namespace talvo::xvg::test
