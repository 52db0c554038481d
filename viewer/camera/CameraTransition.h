#pragma once
// An animated move of the camera: the camera for every moment since the move started. The camera
// controller holds at most one, samples it each frame and ends it once its duration has passed.
//
// Every transition gives exactly its start camera for t <= 0 and exactly its end camera for
// t >= duration, and its duration never changes.

#include "viewer/camera/Camera.h"

namespace talvo::viewer {

class CameraTransition {
public:
    virtual ~CameraTransition() = default;
    // Seconds.
    virtual float GetDuration() const = 0;
    // `t`: seconds since the start.
    virtual Camera Sample(float t) const = 0;
};

// A flight from one camera to another over a fixed time; the turn takes the short way round.
class FlightTransition : public CameraTransition {
public:
    FlightTransition(const Camera& from, const Camera& to, float duration);

    float GetDuration() const override { return duration_; }
    virtual const char* GetName() const = 0;

    const Camera& GetFrom() const { return from_; }
    const Camera& GetTo() const { return to_; }
    // The start rotation moved by a whole turn towards the end one when they lie more than half a
    // turn apart.
    float GetFromRotation() const { return fromRotation_; }
    float GetToRotation() const { return toRotation_; }

protected:
    Camera from_;
    Camera to_;
    float fromRotation_;
    float toRotation_;
    float duration_;
};

// The start rotation unwrapped by a whole turn so that going to `to` takes at most half a turn.
float UnwrapRotationTowards(float from, float to);

}  // namespace talvo::viewer
