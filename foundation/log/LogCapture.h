#pragma once
// A sink that keeps the lines it receives, for tests that check exact log output.
// While a LogCapture lives it is the only sink; the default sink comes back when it ends.

#include <mutex>
#include <string>
#include <vector>

#include "foundation/log/Log.h"

namespace talvo::log {

struct CapturedLine {
    LogLevel level;
    std::string category;
    std::string message;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<CapturedLine> Lines() const;
    // The messages of the lines at `level` (all lines when level is omitted), in order.
    std::vector<std::string> Messages() const;
    std::vector<std::string> Messages(LogLevel level) const;
    // True when some line at `level` contains `text`.
    bool Contains(LogLevel level, const std::string& text) const;
    void Clear();

private:
    static void Sink(LogLevel level, const char* category, const std::string& message);
};

}  // namespace talvo::log
