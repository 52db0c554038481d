#include "host/log/TextLog.h"

#include <atomic>

namespace talvo::host {

std::string DiagnosticsLogPath(const std::string& data_folder) {
    return data_folder + "/logs/diagnostics.log";
}

std::string AsctimeUtc(std::time_t seconds) {
    std::tm parts{};
    char text[64] = {};  // asctime_r needs 26; a year past 9999 is longer
    if (::gmtime_r(&seconds, &parts) == nullptr || ::asctime_r(&parts, text) == nullptr) return {};
    std::string result(text);
    if (!result.empty() && result.back() == '\n') result.pop_back();
    return result;
}

const char* TextLogLevelName(log::LogLevel level) {
    const char* name = log::LevelName(level);
    return name != nullptr ? name : "UNKOWN";
}

TextLog::TextLog(const std::string& path, Clock clock)
    : stream_(path, std::ios::out | std::ios::app | std::ios::binary), clock_(clock) {}

void TextLog::Write(log::LogLevel level, std::string_view category, std::string_view message) {
    if (static_cast<int32_t>(level) < static_cast<int32_t>(min_level_)) return;
    std::string line;
    line.reserve(message.size() + category.size() + 48);
    line += '[';
    line += TextLogLevelName(level);
    line += ", ";
    line += category;
    line += ", ";
    line += AsctimeUtc(clock_());
    line += "] ";
    line += message;
    line += '\n';
    std::lock_guard lock(mutex_);
    if (!stream_.is_open()) return;
    stream_.write(line.data(), static_cast<std::streamsize>(line.size()));
    stream_.flush();
}

namespace {
std::atomic<TextLog*> g_process_text_log{nullptr};
}  // namespace

void SetProcessTextLog(TextLog* text_log) { g_process_text_log.store(text_log); }

void TextLogSink(log::LogLevel level, const char* category, const std::string& message) {
    if (TextLog* text_log = g_process_text_log.load()) text_log->Write(level, category != nullptr ? category : "", message);
}

}  // namespace talvo::host
