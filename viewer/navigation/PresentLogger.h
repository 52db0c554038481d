#pragma once
// Reports how the user navigates a presentation, and which links they open, to the two optional
// receivers the host installs: an analytics logger and a user-activity callback.

#include <cstdint>
#include <functional>
#include <string>

#include "viewer/scene/ObjectKind.h"

namespace talvo::viewer {

// The user-activity codes the viewer reports.
enum class UserActivityType : int32_t {
    None = 0,
    DragPan = 1,
    Zoom = 2,          // wheel or pinch
    StepForward = 3,   // by key
    StepBackward = 4,  // by key
    GoUp = 5,
    VideoActivity1 = 6,  // 6 to 8: video activity by video type
    VideoActivity2 = 7,
    VideoActivity3 = 8,
    FlyToObject = 9,
    SmartNavigation = 10,
};

// The host's analytics side.
class IPresentVitrelLogger {
public:
    virtual ~IPresentVitrelLogger() = default;
    virtual void SetContext(int32_t activity) = 0;
    virtual void LogEvent(const std::string& url, const std::string& objectId, int32_t objectType) = 0;
};

class PresentLogger {
public:
    // Not owned; may be null.
    void SetLogger(IPresentVitrelLogger* logger) { logger_ = logger; }
    void SetUserActivityCallback(std::function<void(UserActivityType)> callback) { callback_ = std::move(callback); }

    // Reaches both receivers every time.
    void Report(int32_t code);
    // Reaches each receiver only when the code differs from the last one it was handed.
    void ReportIfChanged(int32_t code);
    // To the logger only, with the object type code of the kind.
    void ReportLink(const std::string& url, const std::string& objectId, ZObjectKind kind);

    int32_t GetLastLogged() const { return lastLogged_; }
    int32_t GetActivity() const { return activity_; }

private:
    IPresentVitrelLogger* logger_ = nullptr;
    int32_t lastLogged_ = 0;
    int32_t activity_ = 0;
    std::function<void(UserActivityType)> callback_;
};

// The object type code of the analytics event for a scene object kind.
int32_t LinkObjectTypeCode(ZObjectKind kind);

}  // namespace talvo::viewer
