#pragma once
// Runs talvo-viewer as a user would, with the data and cache folders inside a test's own folder.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/testing/TempFolder.h"

namespace talvo::host {

// The shell command that runs the program with its output appended to `log` (a file in the test's
// folder); a run that takes longer than two minutes is stopped.
inline std::string ViewerCommand(const talvo::test::TempFolder& folder, const std::string& arguments,
                                 const std::string& log) {
    return "XDG_DATA_HOME=\"" + folder.File("data") + "\" XDG_CACHE_HOME=\"" + folder.File("cache") +
           "\" timeout -s KILL 120 \"" TALVO_VIEWER_PROGRAM "\" " + arguments + " >>\"" + folder.File(log) + "\" 2>&1";
}

// The program's exit code.
inline int RunViewerProgram(const talvo::test::TempFolder& folder, const std::string& arguments,
                            const std::string& log = "log.txt") {
    const int status = std::system(ViewerCommand(folder, arguments, log).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct MeasuredRun {
    int exitCode = -1;
    double seconds = 0.0;  // wall time
    int64_t peakKb = 0;  // the largest resident set of the program (and of the shell that ran it)
};

// RunViewerProgram in a child process of its own, whose resource use is the run's alone.
inline MeasuredRun RunViewerProgramMeasured(const talvo::test::TempFolder& folder, const std::string& arguments,
                                            const std::string& log = "log.txt") {
    const std::string command = ViewerCommand(folder, arguments, log);
    MeasuredRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKb = usage.ru_maxrss;
    return run;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The program's text log in the test's data folder, where every run keeps its lines.
inline std::string ReadProgramLog(const talvo::test::TempFolder& folder) {
    return ReadText(folder.File("data/talvo-viewer/logs/diagnostics.log"));
}

// What a run left on the terminal.
struct TerminalRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the program as RunViewerProgram does, with its standard output and standard error kept apart.
inline TerminalRun RunViewerAtTerminal(const talvo::test::TempFolder& folder, const std::string& arguments) {
    const std::string command = "XDG_DATA_HOME=\"" + folder.File("data") + "\" XDG_CACHE_HOME=\"" +
                                folder.File("cache") + "\" timeout -s KILL 120 \"" TALVO_VIEWER_PROGRAM "\" " +
                                arguments + " >\"" + folder.File("out.txt") + "\" 2>\"" + folder.File("err.txt") + "\"";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(folder.File("out.txt")),
            ReadText(folder.File("err.txt"))};
}

}  // namespace talvo::host
