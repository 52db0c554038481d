#pragma once
// The sample presentation with its vector graphic replaced by a file built in a test, for runs of
// talvo-viewer that write their output to log.txt in the test's folder.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/testing/TempFolder.h"

namespace talvo::host {

inline const std::string kSample = TALVO_SOURCE_DIR "/examples/sample/contents.portable";
inline const std::string kSampleSwf = "swfs/hill.swf-ff04bab3d8901cc8.swf";

// A copy of the sample whose vector graphic is `swf`.
inline std::string SampleWithSwf(const ::talvo::test::TempFolder& folder, const std::vector<uint8_t>& swf) {
    const std::string copy = folder.File("sample.portable");
    std::filesystem::copy(kSample, copy, std::filesystem::copy_options::recursive);
    std::ofstream(copy + "/" + kSampleSwf, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(swf.data()), static_cast<std::streamsize>(swf.size()));
    return copy;
}

inline std::string ReadLog(const ::talvo::test::TempFolder& folder) {
    std::ifstream log(folder.File("log.txt"));
    return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
}

}  // namespace talvo::host
