#pragma once
// A fuzzer's scratch folder: made on first use in /dev/shm where there is one (no disk writes at
// fuzzing speed), else in /tmp, and removed with everything in it when the run ends normally.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace talvo::test {

// `tag` names the fuzzer in the folder's name; the first call's tag names it for the whole run.
inline const std::string& FuzzScratchFolder(const char* tag) {
    static std::string folder;
    if (folder.empty()) {
        std::string pattern = (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm") : std::string("/tmp")) +
                              "/talvo-" + tag + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        folder = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
    }
    return folder;
}

}  // namespace talvo::test
