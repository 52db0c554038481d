/*
 * Keeps every line the capture sink receives in one process-wide vector guarded by one mutex, so
 * all LogCapture instances share the same lines. Constructing a capture installs that sink, and
 * destroying it puts back the default sink. The queries work on a copy of the lines.
 */
#include "foundation/log/LogCapture.h"

namespace talvo::log {
namespace {

std::mutex& CaptureMutex() {
    static std::mutex m;
    return m;
}

std::vector<CapturedLine>& CaptureLines() {
    static std::vector<CapturedLine> lines;
    return lines;
}

}  // namespace

LogCapture::LogCapture() {
    // Cleared first, so a test sees only lines logged after the capture began.
    Clear();
    // SetSink drops every other sink, including ones added with AddSink, and the destructor does
    // not bring them back.
    SetSink(&LogCapture::Sink);
}

LogCapture::~LogCapture() {
    SetSink(&DefaultSink);
}

void LogCapture::Sink(LogLevel level, const char* category, const std::string& message) {
    std::lock_guard lock(CaptureMutex());
    // Messages arrive already escaped by log::Write; a null category is stored as an empty string.
    CaptureLines().push_back({level, category != nullptr ? category : "", message});
}

std::vector<CapturedLine> LogCapture::Lines() const {
    std::lock_guard lock(CaptureMutex());
    // Returns a copy taken under the lock, so the queries below iterate without holding it.
    return CaptureLines();
}

std::vector<std::string> LogCapture::Messages() const {
    std::vector<std::string> out;
    for (const CapturedLine& line : Lines()) out.push_back(line.message);
    return out;
}

std::vector<std::string> LogCapture::Messages(LogLevel level) const {
    std::vector<std::string> out;
    for (const CapturedLine& line : Lines()) {
        if (line.level == level) out.push_back(line.message);
    }
    return out;
}

bool LogCapture::Contains(LogLevel level, const std::string& text) const {
    for (const CapturedLine& line : Lines()) {
        if (line.level == level && line.message.find(text) != std::string::npos) return true;
    }
    return false;
}

void LogCapture::Clear() {
    std::lock_guard lock(CaptureMutex());
    CaptureLines().clear();
}

}  // namespace talvo::log
