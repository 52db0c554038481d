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

// Outside text (document text, entry names, URLs) reaches messages, so control characters are
// written as escapes and no message can forge a line of its own. A single line feed that ends
// the message stays: some messages have always ended with one.
std::string EscapeControls(const std::string& message) {
    static const char kHex[] = "0123456789abcdef";
    const std::size_t end = !message.empty() && message.back() == '\n' ? message.size() - 1 : message.size();
    std::string out;
    out.reserve(message.size());
    for (std::size_t i = 0; i < end; ++i) {
        const auto c = static_cast<unsigned char>(message[i]);
        if (c >= 0x20 && c != 0x7F) {
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    if (end != message.size()) out += '\n';
    return out;
}

}  // namespace

const char* LevelName(LogLevel level) {
    auto index = static_cast<int32_t>(level);
    return index >= 0 && index < 5 ? kLevelNames[index] : nullptr;
}

void Write(LogLevel level, const char* category, const std::string& message) {
    LoggerState& state = State();
    if (!state.enabled || level < state.minLevel) return;
    const std::string escaped = EscapeControls(message);
    for (LogSink sink : state.sinks) sink(level, category, escaped);
}

void SetSink(LogSink sink) {
    // Null leaves no sink: lines are dropped.
    State().sinks.clear();
    if (sink != nullptr) State().sinks.push_back(sink);
}

void AddSink(LogSink sink) {
    if (sink != nullptr) State().sinks.push_back(sink);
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
