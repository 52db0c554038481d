/*
 * Replaces each Up command with a free-navigation flight to the object FindDestination picks;
 * every other command passes through unchanged.
 */
#include "viewer/kesto/UpNavigator.h"

#include "viewer/navigation/ObjectVisibility.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/scene/SceneQueries.h"

namespace talvo::viewer::kesto {

void UpNavigator::Process(NavigationCommand& out, const NavigationCommand& in) {
    if (in.GetKind() != CommandKind::Up) {
        out = in;
        return;
    }
    out = NavigationCommand::FlyToObject(FindDestination(), static_cast<int32_t>(NavigationMode::FreeNavigation));
}

ZObject* UpNavigator::FindDestination() const {
    ZObject* from = navigationController_.GetCurrentObject();
    // During a flight the target is the starting point. A flight into something the left object
    // holds is undone by returning to that object.
    if (navigationController_.IsInFlight()) {
        ZObject* previous = navigationController_.GetPreviousObject();
        from = navigationController_.GetTargetObject();
        if (from != nullptr && IsAncestorOf(previous, from)) return previous;
    }
    if (from != nullptr) return GetNavigationParent(from);
    return GetTopicContainer(navigationController_.GetCurrentTopic());
}

}  // namespace talvo::viewer::kesto
