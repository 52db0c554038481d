#pragma once
// The program's plain-text diagnostics log: every line of the engine's logger, copied from INFO up,
// plus the host's own lines, one line per message with its level, category and UTC time. The file
// goes with crash reports, so each line is flushed as it is written.

#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/log/Log.h"

namespace talvo::host {

// "<data folder>/logs/diagnostics.log": where the program keeps its text log.
std::string DiagnosticsLogPath(const std::string& data_folder);

// The C library's asctime text of `seconds` since 1970 in UTC, without its newline:
// "Wed Dec  2 22:07:04 2026". Empty when the time cannot be broken down.
std::string AsctimeUtc(std::time_t seconds);

// The level's name in the log, "UNKOWN" (sic: readers of these logs match it) for a value outside
// the logger's five levels.
const char* TextLogLevelName(log::LogLevel level);

class TextLog {
public:
    using Clock = std::time_t (*)();

    // Appends to `path`, whose folder must exist. A file that does not open leaves the log failed:
    // writes then do nothing.
    explicit TextLog(const std::string& path, Clock clock = &CurrentTime);
    TextLog(const TextLog&) = delete;
    TextLog& operator=(const TextLog&) = delete;

    [[nodiscard]] bool IsOpen() const { return stream_.is_open(); }

    // "[LEVEL, category, time] message\n", the message's bytes unchanged; nothing below INFO.
    // Safe from any thread: a line is formatted, written and flushed whole under the log's lock.
    void Write(log::LogLevel level, std::string_view category, std::string_view message);
    void WriteInfo(std::string_view message) { Write(log::LogLevel::Info, {}, message); }
    void WriteWarning(std::string_view message) { Write(log::LogLevel::Warn, {}, message); }
    void WriteError(std::string_view message) { Write(log::LogLevel::Error, {}, message); }

private:
    static std::time_t CurrentTime() { return std::time(nullptr); }

    std::mutex mutex_;
    std::ofstream stream_;
    Clock clock_;
    log::LogLevel min_level_ = log::LogLevel::Info;
};

// The engine logger's sink that copies every line into the process's text log; it does nothing
// until a log is set. Set the log before other threads log, and clear it before the log goes.
void SetProcessTextLog(TextLog* text_log);
void TextLogSink(log::LogLevel level, const char* category, const std::string& message);

}  // namespace talvo::host
