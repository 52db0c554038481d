/*
 * Hands each navigation command to the state machine as the matching event, forwards flight and
 * slideshow ends, and after every call sets the focus signal to the machine's current object. The
 * machine handles every event its reactions post before process_event returns. The object
 * announced is therefore the one the machine settles on, not an intermediate one.
 */
#include "viewer/kesto/NavigationController.h"

#include "viewer/kesto/NavigationEvents.h"

namespace talvo::viewer::kesto {

// Building the block builds the machine, which enters OnPathStopped at once.
NavigationController::NavigationController(INavigationSystemActions& actions, const ZPath& path,
                                           const NavigationConfig& config)
    : block_(std::make_unique<Block>(actions, path, config)) {}

NavigationController::~NavigationController() = default;

void NavigationController::GoToPathPosition(const PathPosition& position) {
    // Not an event: the machine is reset and placed at the position without animation, whatever
    // state it was in.
    block_->machine.JumpToPathPosition(position);
    AnnounceFocus();
}

void NavigationController::HandleCommand(const NavigationCommand& command) {
    NavigationSM& machine = block_->machine;
    switch (command.GetKind()) {
        case CommandKind::Step:
            machine.process_event(EvStep(command.Get<StepPayload>()->forward));
            break;
        case CommandKind::GoToPath:
            // Path commands always carry the PathNavigation hint, so the flight that follows uses
            // the path's eagle flight.
            machine.process_event(EvGoToPath(command.Get<GoToPathPayload>()->position,
                                             static_cast<int32_t>(NavigationMode::PathNavigation)));
            break;
        case CommandKind::FlyToObject: {
            const auto* p = command.Get<FlyToObjectPayload>();
            // The payload's transition is passed on as the event's hint, which the machine stores
            // as the flight kind.
            machine.process_event(EvFlyToObject(p->object, p->transition));
            break;
        }
        case CommandKind::Pan:
            // Pan, zoom, rotate and move-camera share one event, which carries the payload in a
            // variant that OffPath visits.
            machine.process_event(EvFreeNavigation(*command.Get<PanPayload>()));
            break;
        case CommandKind::Zoom:
            machine.process_event(EvFreeNavigation(*command.Get<ZoomPayload>()));
            break;
        case CommandKind::Rotate:
            machine.process_event(EvFreeNavigation(*command.Get<RotatePayload>()));
            break;
        case CommandKind::MoveCamera:
            machine.process_event(EvFreeNavigation(*command.Get<MoveCameraPayload>()));
            break;
        case CommandKind::SetNavigationStateFocused: {
            const auto* p = command.Get<FocusedStatePayload>();
            machine.process_event(
                EvSetNavigationStateFocused(p->position, p->object, p->animateTopic != 0, p->transition, p->speedFactor));
            break;
        }
        case CommandKind::SetNavigationStateFree: {
            const auto* p = command.Get<FreeStatePayload>();
            machine.process_event(EvSetNavigationStateFree(p->position, p->camera, p->animateTopic, p->animateCamera));
            break;
        }
        default:
            break;
    }
    AnnounceFocus();
}

void NavigationController::OnFlightEnded() {
    block_->machine.process_event(EvFlightEnded());
    AnnounceFocus();
}

void NavigationController::OnSlideshowEnded() {
    block_->machine.process_event(EvSlidehowEnded());
    AnnounceFocus();
}

// Runs after every entry point, so the signal is set even when the machine discarded the event.
void NavigationController::AnnounceFocus() { block_->focus.Set(block_->machine.GetCurrentObject()); }

}  // namespace talvo::viewer::kesto
