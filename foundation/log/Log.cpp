#include "foundation/log/Log.h"

#include <cstdio>
#include <vector>

namespace talvo::log {
namespace {

struct LoggerState {
    std::vector<LogSink> sinks{&DefaultSink};
    bool enabled = true;
    LogLevel minLevel = LogLevel::Trace;
};

LoggerState& State() {
    static LoggerState state;
    return state;
}

constexpr const char* kLevelNames[] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR"};

}  // namespace

const char* LevelName(LogLevel level) {
    auto index = static_cast<int32_t>(level);
    return index >= 0 && index < 5 ? kLevelNames[index] : nullptr;
}

void Write(LogLevel level, const char* category, const std::string& message) {
    LoggerState& state = State();
    if (!state.enabled || level < state.minLevel) return;
    for (LogSink sink : state.sinks) sink(level, category, message);
}

void SetSink(LogSink sink) {
    State().sinks.assign(1, sink);
}

void AddSink(LogSink sink) {
    State().sinks.push_back(sink);
}

void SetEnabled(bool enabled) {
    State().enabled = enabled;
}

void SetMinLevel(LogLevel level) {
    State().minLevel = level;
}

void DefaultSink(LogLevel level, const char* category, const std::string& message) {
    const char* name = LevelName(level);
    // One write per line so that lines from several threads do not interleave.
    std::string line;
    line.reserve(message.size() + 32);
    line += name != nullptr ? name : "";
    line += '\t';
    line += category != nullptr ? category : "";
    line += '\t';
    line += message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void Entry::Write(const char* message) const {
    log::Write(level, category, message != nullptr ? std::string(message) : std::string());
}

}  // namespace talvo::log
