/*
 * Each event is a boost::statechart event that holds copies of its parameters. A reaction that
 * hands an event on to another state reposts the same object through intrusive_from_this instead
 * of building a new one. Object pointers are only referenced, never owned.
 */
#pragma once
// The events of the kesto state machine. The controller turns commands into the first eight; the
// machine posts the last three to itself.

#include <cstdint>
#include <variant>

#include <boost/statechart/event.hpp>

#include "viewer/camera/Camera.h"
#include "viewer/kesto/INavigationSystemActions.h"
#include "viewer/navigation/NavigationCommand.h"
#include "viewer/scene/PathPosition.h"

namespace talvo::viewer::kesto {

namespace sc = boost::statechart;

// forward gives the step's direction and is passed to the cursor's Step.
struct EvStep : sc::event<EvStep> {
    explicit EvStep(bool forward) : forward(forward) {}
    bool forward;
};

// `hint` becomes the flight kind: a NavigationMode (PathNavigation for path commands).
struct EvGoToPath : sc::event<EvGoToPath> {
    EvGoToPath(PathPosition position, int32_t hint) : position(position), hint(hint) {}
    PathPosition position;
    int32_t hint;
};

// hint becomes the flight kind once a flight to the object starts.
struct EvFlyToObject : sc::event<EvFlyToObject> {
    EvFlyToObject(ZObject* object, int32_t hint) : object(object), hint(hint) {}
    ZObject* object;  // null: the overview
    int32_t hint;
};

using FreeGesture = std::variant<PanPayload, RotatePayload, ZoomPayload, MoveCameraPayload>;

// OffPath visits the variant and applies the single gesture it holds to the camera.
struct EvFreeNavigation : sc::event<EvFreeNavigation> {
    explicit EvFreeNavigation(FreeGesture gesture) : gesture(gesture) {}
    FreeGesture gesture;
};

// Handled by the root state, so it applies in every state. A position the cursor finds invalid
// discards it.
struct EvSetNavigationStateFocused : sc::event<EvSetNavigationStateFocused> {
    EvSetNavigationStateFocused(PathPosition position, ZObject* object, bool animateTopic, int32_t transition,
                                float speedFactor)
        : position(position), object(object), animateTopic(animateTopic), transition(transition),
          speedFactor(speedFactor) {}
    PathPosition position;
    ZObject* object;
    bool animateTopic;
    int32_t transition;  // a FlightTransitionType; Instant jumps
    float speedFactor;
};

// animateCamera chooses a gliding MoveCamera over an immediate SetCamera. Either way the machine
// ends off the path with nothing in focus.
struct EvSetNavigationStateFree : sc::event<EvSetNavigationStateFree> {
    EvSetNavigationStateFree(PathPosition position, const Camera& camera, bool animateTopic, bool animateCamera)
        : position(position), camera(camera), animateTopic(animateTopic), animateCamera(animateCamera) {}
    PathPosition position;
    Camera camera;
    bool animateTopic;
    bool animateCamera;
};

// Sent when the flight started through TransitionToObject ends. States that have no reaction to it
// drop it.
struct EvFlightEnded : sc::event<EvFlightEnded> {};
// The slideshow timer ran out.
struct EvSlidehowEnded : sc::event<EvSlidehowEnded> {};

// Posted to enter or advance slideshow mode. Its reaction jumps straight to the cursor's position
// and restarts the slideshow timer.
struct EvSlideshowJump : sc::event<EvSlideshowJump> {
    explicit EvSlideshowJump(bool forward) : forward(forward) {}
    bool forward;
};

// Posted by StartPathFlight after the cursor has moved. target is the new position's object,
// forward tells whether the position did not go back, and fadeKind is how the scene changes to it.
struct EvStartPathFlight : sc::event<EvStartPathFlight> {
    EvStartPathFlight(ZObject* target, bool forward, FlightTransitionType transition, int32_t hint,
                      TransitionType fadeKind)
        : target(target), forward(forward), transition(transition), hint(hint), fadeKind(fadeKind) {}
    ZObject* target;
    bool forward;
    FlightTransitionType transition;
    int32_t hint;
    TransitionType fadeKind;
};

// Posted by OnPath when the object has no position on the path; OffPathInFlight turns it into a
// free flight.
struct EvStartOffPathFlight : sc::event<EvStartOffPathFlight> {
    EvStartOffPathFlight(ZObject* object, int32_t hint) : object(object), hint(hint) {}
    ZObject* object;
    int32_t hint;
};

}  // namespace talvo::viewer::kesto
