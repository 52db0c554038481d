#pragma once
// The program's plain-text diagnostics log: every line of the engine's logger, copied from INFO up,
// plus the host's own lines, one line per message with its level, category and UTC time. Each line
// is flushed as it is written (a crash report takes the end of the file). The log stays small: a
// file grown to its limit is set aside (the newest few kept) and a new one started; lines alike
// (same level, category and start, numbers aside) are written a few times and then only counted,
// the count written when the log ends; words too long to read (a data: address) are cut.

#include <ctime>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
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

struct TextLogLimits {
    // A file that reaches this size is set aside as "<path>.1" (an older one moves to "<path>.2" and
    // so on) and a new file is started.
    int64_t fileBytes = 1024 * 1024;
    int32_t keptFiles = 2;
    // Lines alike written before the rest of them are only counted.
    int32_t alikeLines = 10;
    // A word (a run without blanks) longer than this keeps its start only; so does a longer message.
    size_t wordBytes = 256;
    size_t messageBytes = 4096;
};

// The message as the log writes it: over-long words and messages cut, saying how much went.
std::string CutLongValues(std::string_view message, const TextLogLimits& limits);

class TextLog {
public:
    using Clock = std::time_t (*)();
    // Told where this run's lines begin in the file: its size when opened, 0 for a new file.
    using RunStartListener = std::function<void(int64_t offset)>;

    // Appends to `path`, whose folder must exist. A file that does not open leaves the log failed:
    // writes then do nothing.
    explicit TextLog(const std::string& path, Clock clock = &CurrentTime, TextLogLimits limits = {},
                     RunStartListener run_start = {});
    // Writes the counts of the lines left out.
    ~TextLog();
    TextLog(const TextLog&) = delete;
    TextLog& operator=(const TextLog&) = delete;

    [[nodiscard]] bool IsOpen() const { return stream_.is_open(); }

    // "[LEVEL, category, time] message\n", the message's bytes unchanged; nothing below INFO.
    // Safe from any thread: a line is formatted, written and flushed whole under the log's lock.
    void Write(log::LogLevel level, std::string_view category, std::string_view message);
    void WriteInfo(std::string_view message) { Write(log::LogLevel::Info, {}, message); }
    void WriteWarning(std::string_view message) { Write(log::LogLevel::Warn, {}, message); }
    void WriteError(std::string_view message) { Write(log::LogLevel::Error, {}, message); }

    static std::time_t CurrentTime() { return std::time(nullptr); }

private:
    // Under the lock.
    void WriteLineLocked(log::LogLevel level, std::string_view category, std::string_view message);
    void StartNewFileLocked();
    void WriteCountsLocked(bool all);

    struct Alike {
        log::LogLevel level{};
        std::string category;
        std::string start;  // the message's start, as written in the count's line
        int64_t written = 0;
        int64_t leftOut = 0;
    };

    std::mutex mutex_;
    const std::string path_;
    std::ofstream stream_;
    Clock clock_;
    const TextLogLimits limits_;
    RunStartListener runStart_;
    int64_t fileBytes_ = 0;
    std::map<std::string, Alike> alike_;
    log::LogLevel minLevel_ = log::LogLevel::Info;
};

// The engine logger's sink that copies every line into the process's text log; it does nothing
// until a log is set. Set the log before other threads log, and clear it before the log goes.
void SetProcessTextLog(TextLog* text_log);
void TextLogSink(log::LogLevel level, const char* category, const std::string& message);

}  // namespace talvo::host
