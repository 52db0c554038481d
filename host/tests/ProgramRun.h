#pragma once
// Runs talvo-viewer as a user would, with the data and cache folders inside a test's own folder.

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/testing/TempFolder.h"

namespace talvo::host {

// The program's exit code; its output is appended to `log` (a file in the test's folder). A run
// that takes longer than two minutes is stopped.
inline int RunViewerProgram(const talvo::test::TempFolder& folder, const std::string& arguments,
                            const std::string& log = "log.txt") {
    const std::string command = "XDG_DATA_HOME=\"" + folder.File("data") + "\" XDG_CACHE_HOME=\"" +
                                folder.File("cache") + "\" timeout -s KILL 120 \"" TALVO_VIEWER_PROGRAM "\" " +
                                arguments + " >>\"" + folder.File(log) + "\" 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace talvo::host
