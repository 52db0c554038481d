#pragma once
// The analytics side of a viewing: navigation steps, opened links and the end of loading become
// analytics events of the usage logger. Only presentations exported by one of the product editions
// produce them; for any other every call does nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "host/info/PresentationInfo.h"
#include "host/usage/PortableLogger.h"
#include "viewer/navigation/PresentLogger.h"

namespace talvo::host {

// How the user moved, as the navigation event names it.
enum class NavigationTrigger : int32_t {
    StopAutoplay = 0,
    Thumbnail = 1,
    ForwardNavbar = 2,
    BackwardKeyboard = 3,
    GoToPath = 4,
    StartAutoplay = 5,
    ScrollToObject = 6,
    ClickToObject = 7,
    Zoom = 8,
    DoubleTap = 9,
    ForwardKeyboard = 10,
    BackwardNavbar = 11,
    StartVideo = 12,
    Pan = 13,
    GoUp = 14,
    GoToOverview = 15,
};

// "UNDEFINED" for a code outside the list.
const char* NavigationTriggerName(int32_t code);
const char* AnalyticsObjectTypeName(int32_t code);

class Vitrel final : public viewer::IPresentVitrelLogger {
public:
    Vitrel(PresentationInfo info, std::shared_ptr<PortableLogger> logger);

    void LogNavigate(NavigationTrigger trigger, int32_t total_steps, int32_t step_index, int32_t action_index);
    void LogLoadedViewer();

    // viewer::IPresentVitrelLogger.
    void SetContext(int32_t) override {}
    void LogEvent(const std::string& url, const std::string& object_id, int32_t object_type) override;

private:
    const PresentationInfo info_;
    const std::shared_ptr<PortableLogger> logger_;
};

}  // namespace talvo::host
