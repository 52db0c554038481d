/*
 * Turns what happens in the viewer into analytics events of the usage logger: navigation steps,
 * opened hyperlinks and the viewer's loading. Each logging method returns at once unless the
 * presentation is an edition export and a logger was given. Otherwise it sends an event name, a
 * number and a platform-tagged name, together with the presentation's analytics id and its own
 * fields. Two fixed tables turn integer codes into the names the events carry.
 */
#include "host/analytics/Vitrel.h"

#include <array>

namespace talvo::host {

// Each name sits at its NavigationTrigger value, so 3 gives "BACKWARD_KEYBOARD"; a code of -1 or
// 16 fails the bounds check and gives "UNDEFINED".
const char* NavigationTriggerName(int32_t code) {
    static constexpr std::array<const char*, 16> kNames = {
        "STOP_AUTOPLAY", "THUMBNAIL",      "FORWARD_NAVBAR",   "BACKWARD_KEYBOARD", "GO_TO_PATH",      "START_AUTOPLAY",
        "SCROLL_TO_OBJECT", "CLICK_TO_OBJECT", "ZOOM",         "DOUBLETAP",         "FORWARD_KEYBOARD", "BACKWARD_NAVBAR",
        "START_VIDEO",   "PAN",            "GO_UP",            "GO_TO_OVERVIEW"};
    return code >= 0 && code < static_cast<int32_t>(kNames.size()) ? kNames[static_cast<size_t>(code)] : "UNDEFINED";
}

// Same bounds rule over 31 names: 0 gives "TOPIC", 30 gives "FORMULA", and 31 or any negative code
// gives "UNDEFINED".
const char* AnalyticsObjectTypeName(int32_t code) {
    static constexpr std::array<const char*, 31> kNames = {
        "TOPIC",     "SUBTOPIC",   "TEXT",         "CHART",     "IMAGE",         "VIDEO",     "SHAPE",
        "ARROW",     "SYMBOL",     "PDF",          "LINE",      "TEXTSNIPPET",   "URL",       "BACKGROUND",
        "ANIMATION", "ZOOMAREA",   "THUMBNAIL",    "BASELINE",  "TOPIC_ZOOM_AREA", "PPT",     "MULTIPLE",
        "BRACKETFRAME", "MAP",     "MEDIA",        "GROUP",     "PAGE",          "PATH",      "ELEMENT",
        "CONNECTOR", "ANIMATEDIMAGE", "FORMULA"};
    return code >= 0 && code < static_cast<int32_t>(kNames.size()) ? kNames[static_cast<size_t>(code)] : "UNDEFINED";
}

// Keeps its own PresentationInfo, which later gives the edition check, the analytics id and the
// owner id.
Vitrel::Vitrel(PresentationInfo info, std::shared_ptr<PortableLogger> logger)
    : info_(std::move(info)), logger_(std::move(logger)) {}

void Vitrel::LogNavigate(NavigationTrigger trigger, int32_t total_steps, int32_t step_index, int32_t action_index) {
    if (!info_.IsEditionExport() || logger_ == nullptr) return;
    logger_->LogAnalyticsEvent("NavigateTalvo", 7325, "NavigateTalvoDesktopPortableWin",
                               {{"talvo_oid", info_.GetAnalyticsPresentationId()},
                                {"total_step_number", total_steps},
                                {"navigation_type", NavigationTriggerName(static_cast<int32_t>(trigger))},
                                {"step_index", step_index},
                                {"action_index", action_index}});
}

// An object type outside the table is still sent, named "UNDEFINED", rather than dropped.
void Vitrel::LogEvent(const std::string& url, const std::string& object_id, int32_t object_type) {
    if (!info_.IsEditionExport() || logger_ == nullptr) return;
    logger_->LogAnalyticsEvent("OpenHyperlink", 24277, "OpenHyperlinkDesktopPortableWin",
                               {{"talvo_oid", info_.GetAnalyticsPresentationId()},
                                {"hyperlink_url", url},
                                {"object_id", object_id},
                                {"object_type", AnalyticsObjectTypeName(object_type)}});
}

// WindowProgram calls this when loading reaches LoadingAssets; the user right always goes out as
// "UNKNOWN".
void Vitrel::LogLoadedViewer() {
    if (!info_.IsEditionExport() || logger_ == nullptr) return;
    logger_->LogAnalyticsEvent("LoadedViewer", 7282, "LoadedViewerDesktopPortableWin",
                               {{"talvo_oid", info_.GetAnalyticsPresentationId()},
                                {"presentation_user_right", "UNKNOWN"},
                                {"owner_id", info_.owner_id}});
}

}  // namespace talvo::host
