#pragma once
// The process-wide logger. Every line has a level and a category and goes to each registered
// sink in registration order. Sinks are called from any thread and must be thread-safe; the sink
// list, the enabled flag and the minimum level are set up before other threads log.

#include <cstdint>
#include <string>

#include "foundation/format/Format.h"

namespace talvo::log {

enum class LogLevel : int32_t { Trace = 0, Debug = 1, Info = 2, Warn = 3, Error = 4 };

// The category the whole engine logs under.
inline constexpr const char* kDefaultCategory = "talvo_log:default";

using LogSink = void (*)(LogLevel level, const char* category, const std::string& message);

// "TRACE" .. "ERROR"; nullptr for a value outside the five levels.
const char* LevelName(LogLevel level);

void Write(LogLevel level, const char* category, const std::string& message);

void SetSink(LogSink sink);  // replaces every registered sink; null leaves none
void AddSink(LogSink sink);
void SetEnabled(bool enabled);
void SetMinLevel(LogLevel level);

// Writes "LEVEL\tcategory\tmessage\n" to standard output and flushes it.
void DefaultSink(LogLevel level, const char* category, const std::string& message);

struct Entry {
    LogLevel level;
    const char* category;
    void Write(const char* message) const;
};

// Formats before the level test, so a suppressed line still costs its formatting.
template <class... Args>
void Printf(LogLevel level, const char* category, const char* fmt, const Args&... args) {
    Write(level, category, format::Format(fmt, args...));
}

// Shorthands under the engine's category.
template <class... Args>
void Trace(const char* fmt, const Args&... args) { Printf(LogLevel::Trace, kDefaultCategory, fmt, args...); }
template <class... Args>
void Debug(const char* fmt, const Args&... args) { Printf(LogLevel::Debug, kDefaultCategory, fmt, args...); }
template <class... Args>
void Info(const char* fmt, const Args&... args) { Printf(LogLevel::Info, kDefaultCategory, fmt, args...); }
template <class... Args>
void Warn(const char* fmt, const Args&... args) { Printf(LogLevel::Warn, kDefaultCategory, fmt, args...); }
template <class... Args>
void Error(const char* fmt, const Args&... args) { Printf(LogLevel::Error, kDefaultCategory, fmt, args...); }

}  // namespace talvo::log
