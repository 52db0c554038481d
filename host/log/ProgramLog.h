#pragma once
// The run's text log ("<data folder>/logs/diagnostics.log") as the engine logger's only sink. Every
// road of the program (the window, pictures, the --info report) keeps its lines there, so that the
// terminal carries only what was asked for (a report) and the one line that says why a run failed.

#include <memory>
#include <string>

#include "host/log/TextLog.h"

namespace talvo::host {

class ProgramLog {
public:
    // Makes the log's folder and opens the log; from then on the engine logger writes there alone.
    // A log that does not open drops the lines: they never fall back to the terminal.
    explicit ProgramLog(const std::string& data_folder, TextLog::RunStartListener run_start = {});
    // Lines logged after this (a thread that outlived the run) are dropped: the sink stays, with no
    // log to write to, and is never swapped while other threads may be logging through it.
    ~ProgramLog();
    ProgramLog(const ProgramLog&) = delete;
    ProgramLog& operator=(const ProgramLog&) = delete;

    TextLog& Get() { return *log_; }
    const std::string& GetPath() const { return path_; }

private:
    const std::string path_;
    std::unique_ptr<TextLog> log_;
};

}  // namespace talvo::host
