/*
 * Opens the diagnostics log, makes it the process text log that TextLogSink writes to, and points
 * the engine logger there; destruction only clears that pointer.
 */
#include "host/log/ProgramLog.h"

#include <filesystem>
#include <system_error>

namespace talvo::host {

ProgramLog::ProgramLog(const std::string& data_folder, TextLog::RunStartListener run_start)
    : path_(DiagnosticsLogPath(data_folder)) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
    log_ = std::make_unique<TextLog>(path_, &TextLog::CurrentTime, TextLogLimits{}, std::move(run_start));
    SetProcessTextLog(log_.get());
    log::SetSink(&TextLogSink);
}

ProgramLog::~ProgramLog() { SetProcessTextLog(nullptr); }

}  // namespace talvo::host
