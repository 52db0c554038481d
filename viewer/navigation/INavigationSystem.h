#pragma once
// The engine side of a presentation's navigation: the per-frame update, command execution,
// gestures, saved state, object visibility for thumbnails and the camera queries the views and
// the canvas interaction need.

#include <vector>

#include <glm/vec2.hpp>
#include <json/value.h>

#include "foundation/signal/Signal.h"
#include "viewer/camera/Camera.h"
#include "viewer/navigation/INavigator.h"
#include "viewer/navigation/NavigationCommand.h"
#include "viewer/navigation/ObjectSet.h"
#include "viewer/scene/PathPosition.h"

namespace talvo::viewer {

class ZObject;

class INavigationSystem : public INavigator {
public:
    // Once per frame, with the frame's time in seconds.
    virtual void Update(double timeSeconds) = 0;
    // Null flies to the overview.
    virtual void FlyToObject(ZObject* object) = 0;
    // Stops autoplay for user-driven commands, then hands the command to HandleCommand.
    virtual void ExecuteCommand(const NavigationCommand& command) = 0;
    // The system's own reaction to a command; autoplay calls it directly so its steps never stop it.
    virtual void HandleCommand(NavigationCommand command) = 0;
    virtual void BeginGesture() = 0;
    virtual void EndGesture() = 0;
    virtual void Pan(const glm::dvec2& targetCentre) = 0;
    virtual void Zoom(const glm::dvec2& point, const glm::dvec2& size) = 0;
    virtual void Rotate(const glm::dvec2& point, float angle) = 0;
    virtual void SaveState(Json::Value& value) = 0;
    virtual void RestoreState(const Json::Value& value) = 0;
    virtual void PlayVideoOf(ZObject* videoObject) = 0;
    virtual bool IsStepMediaPlaying() = 0;
    virtual bool IsVideoEnded() = 0;
    // Milliseconds of the sound that starts at the position; 0 when it has none.
    virtual int GetStepAudioDuration(const PathPosition& position) = 0;
    virtual bool IsAudioPlaying() = 0;
    virtual ZObject* GetCurrentObject() = 0;
    virtual Signal<ZObject*>& GetCurrentObjectSignal() = 0;
    // The view's shape changed: the camera is fitted to the current object again.
    virtual void OnViewportChanged() = 0;
    virtual void OnSceneObjectsChanged(const std::vector<ZObject*>& changed) = 0;
    // One bit per scene object: those whose opacity is above 0.
    virtual ObjectSet GetVisibleObjects() = 0;
    // What the path shows at the position (for thumbnails of it).
    virtual ObjectSet GetVisibleObjectsAt(const PathPosition& position) = 0;
    // Opacity 1 for every set bit and 0 for the others.
    virtual void SetVisibleObjects(const ObjectSet& objects) = 0;
    virtual Camera GetCameraForObjectAt(const PathPosition& position, float aspect) = 0;
    virtual bool IsInFlight() = 0;
    virtual bool IsVideoActive() = 0;
    virtual bool HasPathSounds() = 0;
    virtual void EnableWebcam(bool on) = 0;
    virtual void SetPresenterVideoSize(int width, int height) = 0;
    virtual bool IsViewModeAnimating() = 0;
    virtual void CloseVideo() = 0;
};

}  // namespace talvo::viewer
