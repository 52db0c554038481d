/*
 * Writes log lines to one file, with size-based rotation and a cap on repeated lines. Write
 * shortens over-long words and messages, then builds a key from the level, the category and the
 * message's start, with digit runs folded to '#'. At most limits.alikeLines lines per key go
 * through; the rest are counted and written as "N more lines like …" every kCountEvery lines and
 * when the log is destroyed. WriteLineLocked formats and flushes each line, and it starts a new
 * file once the byte limit is reached. mutex_ guards all of this state, and the Locked methods
 * expect it held.
 */
#include "host/log/TextLog.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <iostream>

namespace talvo::host {

namespace {

// Lines alike share their level, their category and this much of their start, digits aside.
constexpr size_t kAlikeStartBytes = 48;
// Kinds of lines told apart; lines of further kinds are all written.
constexpr size_t kMaxAlikeKinds = 4096;
// A count of lines left out is written at the latest every this many of them.
constexpr int64_t kCountEvery = 1000;

// `size` or less, not in the middle of a UTF-8 sequence.
size_t WholeCharacters(std::string_view text, size_t size) {
    while (size > 0 && size < text.size() && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
    return size;
}

// Keeps at most `keep` bytes, stepped back to a character boundary, and notes what was dropped:
// "aé" (61 C3 A9) cut at 2 keeps only "a" and adds "...(2 more bytes)".
void AppendCut(std::string& out, std::string_view text, size_t keep) {
    const size_t kept = WholeCharacters(text, keep);
    out.append(text.substr(0, kept));
    out += "...(" + std::to_string(text.size() - kept) + " more bytes)";
}

bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

}  // namespace

std::string DiagnosticsLogPath(const std::string& data_folder) {
    return data_folder + "/logs/diagnostics.log";
}

// Empty when the time cannot be converted; asctime's trailing newline is removed.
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

std::string CutLongValues(std::string_view message, const TextLogLimits& limits) {
    std::string out;
    out.reserve(std::min(message.size(), limits.messageBytes + 32));
    size_t at = 0;
    while (at < message.size()) {
        size_t end = at;
        // Runs of blanks are copied unchanged, and only the words between them are measured
        // against wordBytes.
        if (IsBlank(message[at])) {
            while (end < message.size() && IsBlank(message[end])) ++end;
            out.append(message.substr(at, end - at));
        } else {
            while (end < message.size() && !IsBlank(message[end])) ++end;
            const std::string_view word = message.substr(at, end - at);
            if (word.size() > limits.wordBytes) {
                // A word over the limit keeps half the limit: with wordBytes 200, a 500-byte token
                // keeps 100 bytes and "...(400 more bytes)".
                AppendCut(out, word, limits.wordBytes / 2);
            } else {
                out.append(word);
            }
        }
        at = end;
    }
    // Applied after the word cuts, so the result exceeds messageBytes by no more than the "...(N
    // more bytes)" note.
    if (out.size() > limits.messageBytes) {
        std::string whole = std::move(out);
        out.clear();
        AppendCut(out, whole, limits.messageBytes);
    }
    return out;
}

TextLog::TextLog(const std::string& path, Clock clock, TextLogLimits limits, RunStartListener run_start)
    : path_(path),
      stream_(path, std::ios::out | std::ios::app | std::ios::binary),
      clock_(clock),
      limits_(limits),
      runStart_(std::move(run_start)) {
    // A log that did not open stays closed, and Write returns before writing.
    if (!stream_.is_open()) return;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path_, error);
    fileBytes_ = error ? 0 : static_cast<int64_t>(size);
    std::lock_guard lock(mutex_);
    // A file already at the limit is rotated at once, otherwise the listener learns the current
    // size.
    if (fileBytes_ >= limits_.fileBytes) {
        StartNewFileLocked();
    } else if (runStart_) {
        runStart_(fileBytes_);
    }
}

TextLog::~TextLog() {
    std::lock_guard lock(mutex_);
    WriteCountsLocked(true);
}

void TextLog::Write(log::LogLevel level, std::string_view category, std::string_view message) {
    if (static_cast<int32_t>(level) < static_cast<int32_t>(minLevel_)) return;
    const std::string cut = CutLongValues(message, limits_);
    // Numbers of any length stand for one another.
    std::string key = std::to_string(static_cast<int32_t>(level)) + '\t' + std::string(category) + '\t';
    // "took 12 ms" and "took 4031 ms" share the key "took # ms"; `kept` counts input characters,
    // so at most 48 of them shape the key.
    for (size_t i = 0, kept = 0; i < cut.size() && kept < kAlikeStartBytes; ++i, ++kept) {
        if (std::isdigit(static_cast<unsigned char>(cut[i]))) {
            while (i + 1 < cut.size() && std::isdigit(static_cast<unsigned char>(cut[i + 1]))) ++i;
            key += '#';
        } else {
            key += cut[i];
        }
    }
    std::lock_guard lock(mutex_);
    if (!stream_.is_open()) return;
    auto found = alike_.find(key);
    // Once 4096 kinds are known, a new kind is not tracked, and its lines always go through.
    if (found == alike_.end() && alike_.size() < kMaxAlikeKinds) {
        const std::string start = cut.substr(0, WholeCharacters(cut, kAlikeStartBytes));
        found = alike_.emplace(std::move(key), Alike{level, std::string(category), start}).first;
    }
    if (found != alike_.end()) {
        Alike& alike = found->second;
        if (alike.written >= limits_.alikeLines) {
            // When leftOut reaches 1000 the count is written at once and reset.
            if (++alike.leftOut >= kCountEvery) WriteCountsLocked(false);
            return;
        }
        ++alike.written;
    }
    WriteLineLocked(level, category, cut);
}

void TextLog::WriteLineLocked(log::LogLevel level, std::string_view category, std::string_view message) {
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
    stream_.write(line.data(), static_cast<std::streamsize>(line.size()));
    stream_.flush();
    // A failed write does not advance fileBytes_, so it cannot trigger rotation.
    if (!stream_.good()) {
        // A full disk takes the log with it: an error it cannot keep is said where it can be seen.
        stream_.clear();
        if (level >= log::LogLevel::Error) std::cerr << "talvo-viewer: " << message << std::endl;
        return;
    }
    fileBytes_ += static_cast<int64_t>(line.size());
    // Rotation happens after the line that crossed the limit, so files end slightly past
    // fileBytes.
    if (fileBytes_ >= limits_.fileBytes) StartNewFileLocked();
}

// Writes the counts that reached kCountEvery, or every count when `all`.
void TextLog::WriteCountsLocked(bool all) {
    if (!stream_.is_open()) return;
    for (auto& [key, alike] : alike_) {
        // Counts under kCountEvery wait until the destructor writes them all.
        if (alike.leftOut == 0 || (!all && alike.leftOut < kCountEvery)) continue;
        const std::string text = std::to_string(alike.leftOut) + " more lines like \"" + alike.start +
                                 "...\" were left out";
        alike.leftOut = 0;
        WriteLineLocked(alike.level, alike.category, text);
        // A rotation inside WriteLineLocked may leave the stream closed, and then nothing more can
        // be written.
        if (!stream_.is_open()) return;
    }
}

void TextLog::StartNewFileLocked() {
    stream_.close();
    std::error_code error;
    if (limits_.keptFiles <= 0) {
        std::filesystem::remove(path_, error);
    } else {
        // With keptFiles 3: ".3" is removed, ".2" becomes ".3", ".1" becomes ".2" and the current
        // file becomes ".1"; errors are ignored.
        std::filesystem::remove(path_ + "." + std::to_string(limits_.keptFiles), error);
        for (int32_t i = limits_.keptFiles - 1; i >= 1; --i) {
            std::filesystem::rename(path_ + "." + std::to_string(i), path_ + "." + std::to_string(i + 1), error);
        }
        std::filesystem::rename(path_, path_ + ".1", error);
    }
    // The new file is opened truncated, so a leftover file of that name starts empty.
    stream_.open(path_, std::ios::out | std::ios::trunc | std::ios::binary);
    fileBytes_ = 0;
    if (runStart_) runStart_(0);
}

namespace {
std::atomic<TextLog*> g_process_text_log{nullptr};
}  // namespace

void SetProcessTextLog(TextLog* text_log) { g_process_text_log.store(text_log); }

void TextLogSink(log::LogLevel level, const char* category, const std::string& message) {
    // A null category is logged as empty, and with no log set the line is dropped.
    if (TextLog* text_log = g_process_text_log.load()) text_log->Write(level, category != nullptr ? category : "", message);
}

}  // namespace talvo::host
