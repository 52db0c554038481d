/*
 * Forwards activity codes to the optional analytics logger and the user-activity callback. It
 * remembers the last code each receiver was handed, so ReportIfChanged can skip repeats.
 */
#include "viewer/navigation/PresentLogger.h"

#include <array>

namespace talvo::viewer {

int32_t LinkObjectTypeCode(ZObjectKind kind) {
    // By ZObjectKind value, Unknown (0) to RichText (26).
    static constexpr std::array<int32_t, 27> kCodes = {27, 24, 17, 21, 21, 27, 27, 15, 10, 27, 4, 6, 6, 6,
                                                       7,  2,  5,  5,  27, 6,  9,  3,  19, 6,  0, 29, 2};
    const auto index = static_cast<size_t>(kind);
    // A kind beyond the table's end falls back to 27.
    return index < kCodes.size() ? kCodes[index] : 27;
}

void PresentLogger::Report(int32_t code) {
    if (logger_ != nullptr) {
        logger_->SetContext(code);
        // lastLogged_ moves only when a logger exists, so without one it keeps its old value while
        // activity_ still updates.
        lastLogged_ = code;
    }
    activity_ = code;
    if (callback_) callback_(static_cast<UserActivityType>(code));
}

void PresentLogger::ReportIfChanged(int32_t code) {
    if (logger_ != nullptr && code != lastLogged_) {
        logger_->SetContext(code);
        lastLogged_ = code;
    }
    if (code != activity_) {
        activity_ = code;
        if (callback_) callback_(static_cast<UserActivityType>(code));
    }
}

void PresentLogger::ReportLink(const std::string& url, const std::string& objectId, ZObjectKind kind) {
    if (logger_ != nullptr) logger_->LogEvent(url, objectId, LinkObjectTypeCode(kind));
}

}  // namespace talvo::viewer
