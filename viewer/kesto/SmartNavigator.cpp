/*
 * Turns free zoom commands into snapping flights. Process passes every non-zoom command through
 * unchanged. It cancels a zoom that keeps the target height, or one that repeats the direction of
 * a snap flight already running, and otherwise asks SnapOut or SnapIn. Both ask FindCandidate for
 * an object, which filters the scene's hits at the zoom point and weighs plain objects against
 * zoom areas. They then test the candidate with Ratio (its framing height over the requested
 * height) and IsClose (its framing centre against the camera's target position). A resulting
 * FlyToObject is reported as smart navigation.
 */
#include "viewer/kesto/SmartNavigator.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "viewer/kesto/ObjectHits.h"
#include "viewer/scene/Scene.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/scene/SceneQueries.h"

namespace talvo::viewer::kesto {

namespace {

// Snap flights carry these as their flight kind, which lets Process recognise a snap already in
// progress.
constexpr auto kSnapOut = static_cast<int32_t>(NavigationMode::SnapOut);
constexpr auto kSnapIn = static_cast<int32_t>(NavigationMode::SnapIn);

// Lines, arrows, markers, pencils, slides, animated images and rich text are never snapped to.
bool IsSnapKind(ZObjectKind kind) {
    switch (kind) {
        case ZObjectKind::Group: case ZObjectKind::BracketFrame: case ZObjectKind::RectangleFrame:
        case ZObjectKind::CircleFrame: case ZObjectKind::InvisibleFrame: case ZObjectKind::ZoomArea:
        case ZObjectKind::SwfGraphics: case ZObjectKind::Image: case ZObjectKind::Square: case ZObjectKind::Circle:
        case ZObjectKind::Triangle: case ZObjectKind::Text: case ZObjectKind::VideoExternal:
        case ZObjectKind::VideoEmbedded: case ZObjectKind::Pdf: case ZObjectKind::ChartPdf: case ZObjectKind::Shape:
        case ZObjectKind::TopicContainer:
            return true;
        default:
            return false;
    }
}

}  // namespace

SmartNavigator::SmartNavigator(const INavigationController& navigationController, CameraForObject cameraForObject,
                               const Scene& scene, const CameraController& cameraController, PresentLogger& reporter)
    : navigationController_(navigationController),
      cameraForObject_(std::move(cameraForObject)),
      scene_(scene),
      cameraController_(cameraController),
      reporter_(reporter) {}

void SmartNavigator::Process(NavigationCommand& out, const NavigationCommand& in) {
    const ZoomPayload* zoom = in.Get<ZoomPayload>();
    // A zoom command without a payload also passes through unchanged.
    if (in.GetKind() != CommandKind::Zoom || zoom == nullptr) {
        out = in;
        return;
    }
    const double targetHeight = cameraController_.GetTargetSize().y;
    if (zoom->size.y == targetHeight) {
        out = NavigationCommand();
        return;
    }
    // Example: a requested height of 300 against a target height of 200 gives 1.5, which is a zoom
    // out.
    const bool zoomOut = zoom->size.y / targetHeight > 1.0;
    // Zero means no flight is running. A running snap in the same direction swallows further zooms
    // in that direction until it ends.
    const int32_t runningSnap = navigationController_.IsInFlight() ? navigationController_.GetFlightKind() : 0;
    if (runningSnap == (zoomOut ? kSnapOut : kSnapIn)) {
        out = NavigationCommand();
        return;
    }
    out = zoomOut ? SnapOut(in, *zoom) : SnapIn(in, *zoom);
    // Only a zoom that became a flight is reported; a zoom that passed through is not.
    if (out.GetKind() == CommandKind::FlyToObject) {
        reporter_.Report(static_cast<int32_t>(UserActivityType::SmartNavigation));
    }
}

NavigationCommand SmartNavigator::SnapOut(const NavigationCommand& in, const ZoomPayload& zoom) const {
    // A candidate holding a null object means the overview, and it is tested through its framing
    // like any other object.
    if (const std::optional<ZObject*> candidate = FindCandidate(zoom.point, true)) {
        const double r = Ratio(*candidate, zoom);
        // Example with the default ratios: a framing 1.3 times the requested height snaps out,
        // while one 1.7 times that height does not.
        if (r > 1.0 && r < zoomOutSnapRatio_ && IsClose(*candidate)) return NavigationCommand::FlyToObject(*candidate, kSnapOut);
    }
    // Out of the topic in focus, or past it to the level above.
    ZObject* const topicObject = GetTopicContainer(navigationController_.GetCurrentTopic());
    const double r = Ratio(topicObject, zoom);
    // When the requested view is still well inside the topic's framing, the zoom stays free.
    // Example: a ratio of 2 is above the default 1.6.
    if (r > zoomOutSnapRatio_) return in;
    // Between 1 and the snap-out ratio the flight goes to the topic container itself, with no
    // closeness test.
    if (r > 1.0) return NavigationCommand::FlyToObject(topicObject, kSnapOut);
    // When the requested view is already taller than the topic's framing, the flight goes one
    // level further out.
    if (topicObject != nullptr) return NavigationCommand::FlyToObject(GetNavigationParent(topicObject), kSnapOut);
    return in;
}

NavigationCommand SmartNavigator::SnapIn(const NavigationCommand& in, const ZoomPayload& zoom) const {
    const std::optional<ZObject*> candidate = FindCandidate(zoom.point, false);
    if (!candidate) return in;
    // A child topic's container is snapped into whatever its ratio and distance are.
    if (IsTopicContainer(*candidate)) return NavigationCommand::FlyToObject(*candidate, kSnapIn);
    const double r = Ratio(*candidate, zoom);
    // Example: for a requested height of 100, a framing of 80 gives 0.8, which lies inside 0.6 to
    // 1 and snaps. A framing of 50 gives 0.5 and leaves the zoom free.
    if (r > zoomInSnapRatio_ && r < 1.0 && IsClose(*candidate)) return NavigationCommand::FlyToObject(*candidate, kSnapIn);
    return in;
}

std::optional<ZObject*> SmartNavigator::FindCandidate(glm::dvec2 point, bool zoomOut) const {
    ZObject* const current = navigationController_.GetCurrentObject();
    const TopicInfo* const topic = navigationController_.GetCurrentTopic();
    ZObject* const topicObject = GetTopicContainer(topic);
    // Zooming out while the topic's container is in focus goes straight to its navigation parent.
    // The optional then holds whatever parent comes back, null included.
    if (zoomOut && topicObject != nullptr && topicObject == current) return GetNavigationParent(current);

    std::vector<ZObject*> objects = scene_.GetObjectsAt(point);
    if (!zoomOut) {
        // Hits inside a child topic move to the front while keeping their scene order, so one of
        // them becomes `others.front()` below.
        std::stable_partition(objects.begin(), objects.end(), [&](const ZObject* o) { return IsInChildTopicOf(topic, o); });
    }
    std::vector<ZObject*> zoomAreas;
    std::vector<ZObject*> others;
    for (ZObject* o : objects) {
        if (!IsHitAt(*o, point)) continue;
        // A topic's cover or visual object stands for the topic container that holds it.
        if (IsCoverObjectOfTopic(o) || IsVisualObjectOfTopic(o)) o = o->GetParent();
        // When zooming in, only direct children of the focused topic's container are considered.
        if (o == nullptr || (!zoomOut && o->GetParent() != topicObject)) continue;
        if (!IsSnapKind(o->GetKind())) continue;
        // A stack chapter is entered at its first page; without one there is nothing to snap to.
        if (IsStackChapterContainer(o)) o = FirstPageSubtopic(FindEnclosingTopic(o));
        // The object already in focus is never a snap target.
        if (o == nullptr || o == current) continue;
        (o->GetKind() == ZObjectKind::ZoomArea ? zoomAreas : others).push_back(o);
    }
    const Camera& camera = cameraController_.GetCamera();
    ZObject* const area =
        zoomOut ? FindSmallestLargerArea(zoomAreas, camera) : FindLargestFittingArea(zoomAreas, camera);
    // When both kinds are found, a zoom area beats a plain object but not a topic container.
    if (!others.empty()) return area == nullptr || IsTopicContainer(others.front()) ? others.front() : area;
    if (area != nullptr) return area;
    return std::nullopt;
}

// How much taller the object's framing is than the requested view.
double SmartNavigator::Ratio(const ZObject* object, const ZoomPayload& zoom) const {
    const double height = cameraForObject_(object).sy;
    // Degenerate heights give a ratio of 1, which fails every candidate test because the ranges
    // exclude 1. In SnapOut's topic fallback, a ratio of 1 leads to the parent.
    if (zoom.size.y <= 0.0 || height <= 0.0) return 1.0;
    return height / zoom.size.y;
}

bool SmartNavigator::IsClose(const ZObject* object) const {
    const glm::dvec2 offset = cameraForObject_(object).GetPosition() - cameraController_.GetTargetPosition();
    const glm::dvec2 view = cameraController_.GetCamera().GetSize();
    // Squared lengths avoid a square root. Example: ratio 0.2 and a 1600x900 view give a limit of
    // 0.04 x (2,560,000 + 810,000) = 134,800, so the centre offset must stay under about 367
    // units.
    const double limit = centerDistanceRatio_ * centerDistanceRatio_ * glm::dot(view, view);
    return glm::dot(offset, offset) < limit;
}

}  // namespace talvo::viewer::kesto
