#pragma once
// Everything the kesto state machine does to the world: camera moves, flights, fading the scene to
// a topic or a single object, the slideshow timer and the embedded videos. The kesto navigation
// system implements it; tests record the calls.

#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

#include "viewer/camera/Camera.h"
#include "viewer/navigation/NavigationCommand.h"
#include "viewer/scene/PathPosition.h"

namespace talvo::viewer {
class TopicInfo;
class ZObject;
}  // namespace talvo::viewer

namespace talvo::viewer::kesto {

// How the camera reaches an object: along the path's eagle flight, the flatter free-navigation
// one, or at once (the machine puts the camera there itself and never asks for a flight).
enum class FlightTransitionType : int32_t { PathEagle = 0, FreeEagle = 1, Instant = 2 };

class INavigationSystemActions {
public:
    virtual ~INavigationSystemActions() = default;

    virtual void PanCamera(glm::dvec2 center) = 0;
    virtual void ZoomCamera(glm::dvec2 anchor, glm::dvec2 size) = 0;
    virtual void RotateCamera(glm::dvec2 anchor, float angle) = 0;
    // Glides there.
    virtual void MoveCamera(const Camera& camera) = 0;
    virtual void SetCamera(const Camera& camera) = 0;
    // The camera frames the object (null: the overview) at once.
    virtual void JumpToObject(ZObject* object) = 0;
    // A flight that ends by calling the controller's OnFlightEnded.
    virtual void TransitionToObject(ZObject* object, FlightTransitionType type, float speedFactor) = 0;
    // Fades the scene to what the topic shows at the position.
    virtual void ShowTopic(TopicInfo* topic, const PathPosition& position, TransitionType type) = 0;
    virtual void ShowOnlyObject(ZObject* object, TransitionType type) = 0;
    virtual void StartSlideshowTimer() = 0;
    virtual void PlayEmbeddedVideo(ZObject* object) = 0;
    virtual void PauseEmbeddedVideo(ZObject* object) = 0;
    virtual void PauseAllEmbeddedVideos() = 0;
    virtual void PauseOtherEmbeddedVideos(ZObject* object) = 0;
    // The embedded videos on screen at the position.
    virtual std::vector<ZObject*> GetStepVideos(const PathPosition& position) = 0;
};

}  // namespace talvo::viewer::kesto
