/*
 * Tests hand it to code that expects an INavigationSystem, then read what that code asked for
 * through Take, and steer its answers through currentObject and inFlight. Every Signal getter
 * returns a reference to a member, so subscriptions stay valid for the lifetime of the object.
 * Pan, Zoom and Rotate keep only their latest arguments, so a test that needs earlier values has
 * to read them between calls.
 */
#pragma once
// A navigation system without the shared base that only notes what it is asked: each command-like
// call as one line in `calls` ("Step(1)", "FlyToObject(rect)", "Zoom", ...), with the camera
// arguments of the last Pan, Zoom and Rotate kept aside. Queries answer from a few settable fields.

#include <string>
#include <vector>

#include "viewer/navigation/INavigationSystem.h"
#include "viewer/scene/ZObject.h"

namespace talvo::viewer::testing {

class RecordingNavigationSystem : public INavigationSystem {
public:
    // Appends in call order; Take empties the list.
    void Note(std::string call) { calls.push_back(std::move(call)); }
    // The calls since the last Take, and forgets them.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    // What the canvas interaction uses.
    void GoToOverview() override { Note("GoToOverview"); }
    // StepForward and Step(true) both record "Step(1)", so a test cannot tell them apart. The same
    // holds for StepBackward and Step(false) with "Step(0)".
    void StepForward() override { Note("Step(1)"); }
    void StepBackward() override { Note("Step(0)"); }
    void Step(bool forward) override { Note(forward ? "Step(1)" : "Step(0)"); }
    void Up() override { Note("Up"); }
    void GoToStartPosition() override { Note("GoToStartPosition"); }
    void GoToLastStep() override { Note("GoToLastStep"); }
    // A null object is recorded as "FlyToObject(overview)". Otherwise the object's id goes in the
    // parentheses.
    void FlyToObject(ZObject* object) override { Note("FlyToObject(" + (object ? object->GetId() : "overview") + ")"); }
    void BeginGesture() override { Note("BeginGesture"); }
    void EndGesture() override { Note("EndGesture"); }
    void Pan(const glm::dvec2& centre) override {
        Note("Pan");
        panCentre = centre;
    }
    void Zoom(const glm::dvec2& point, const glm::dvec2& size) override {
        Note("Zoom");
        zoomPoint = point;
        zoomSize = size;
    }
    void Rotate(const glm::dvec2& point, float angle) override {
        Note("Rotate");
        rotatePoint = point;
        rotateAngle = angle;
    }
    // Reads the object's id, so the caller has to pass a non-null object.
    void PlayVideoOf(ZObject* object) override { Note("PlayVideoOf(" + object->GetId() + ")"); }
    // Returns whatever the test last put in currentObject.
    ZObject* GetCurrentObject() override { return currentObject; }
    // The test sets inFlight to make the caller see a flight still under way.
    bool IsInFlight() override { return inFlight; }

    // The rest answers with nothing.
    void GoToPathPosition(const PathPosition&) override { Note("GoToPathPosition"); }
    void FlyToDocumentObject(const std::string&) override {}
    void ZoomIn() override {}
    void ZoomOut() override {}
    void StopVideoPlay() override {}
    void StartAutoPlay(int) override {}
    void StartAutoPlayWithVoiceover() override {}
    void StopAutoPlay() override {}
    bool IsAutoPlaying() override { return false; }
    bool GetStateFlag() override { return false; }
    int GetAutoPlayInterval() override { return 0; }
    void StartAudioPlayback() override {}
    bool IsAudioPlaybackStarted() override { return false; }
    void SetNavigationStateFree(const PathPosition&, const glm::dvec2&, float, const glm::dvec2&, bool, bool) override {}
    void SetNavigationStateFocused(const PathPosition&, const std::string&, bool, int, float) override {}
    void ResumeVideo() override {}
    void PauseVideo() override {}
    void SeekVideo(int) override {}
    void SetAutoStartVideos(bool) override {}
    std::vector<int> GetVideoViewIdsAt(const PathPosition&) override { return {}; }
    std::string GetObjectIdAt(const PathPosition&) override { return {}; }
    bool IsVideoObjectAt(const PathPosition&) override { return false; }
    // Always position {0, 0}, whatever steps have been recorded.
    PathPosition GetCurrentPathPosition() override { return {0, 0}; }
    int GetSubStepCount(int) override { return 0; }
    int GetStepCount() override { return 0; }
    bool HasAudioAt(const PathPosition&) override { return false; }
    int GetNavigablePositionCount() override { return 0; }
    // The -1 answers here and in GetNavigableIndex report that no navigable position exists, which
    // fits the count of 0.
    PathPosition GetNavigablePathPosition(int) override { return {-1, -1}; }
    int GetNavigableIndex(const PathPosition&) override { return -1; }
    // Follows currentObject: its id, or an empty string when none is set.
    std::string GetCurrentObjectId() override { return currentObject ? currentObject->GetId() : std::string(); }
    Signal<std::string>& GetObjectIdSignal() override { return objectIdSignal; }
    std::string GetCurrentTopicId() override { return {}; }
    PathPosition GetStartPosition() override { return {0, 0}; }
    PathPosition GetStoredPathPosition() override { return {0, 0}; }
    // Both note getters return a reference to the same member, which stays empty.
    const std::string& GetPresenterNote(const PathPosition&) override { return note; }
    const std::string& GetCurrentPresenterNote() override { return note; }
    // Nothing here emits on these signals. A test that needs a notification has to trigger it
    // through the returned reference.
    Signal<PathPosition>& GetPathPositionSignal() override { return positionSignal; }
    Signal<bool>& GetAnimatingSignal() override { return animatingSignal; }
    Signal<bool>& GetStateSignal() override { return stateSignal; }
    Signal<bool>& GetVideoPlayingSignal() override { return videoPlayingSignal; }
    void SetViewMode(int) override {}
    void SetViewModeAnimated(int) override {}
    int GetViewMode() override { return 0; }
    Signal<int>& GetAutoPlayIntervalSignal() override { return intervalSignal; }
    void SetCameraConstraintsEnabled(bool) override {}
    void GoToStep(int, int) override {}
    void Update(double) override {}
    void ExecuteCommand(const NavigationCommand&) override {}
    void HandleCommand(NavigationCommand) override {}
    void SaveState(Json::Value&) override {}
    void RestoreState(const Json::Value&) override {}
    bool IsStepMediaPlaying() override { return false; }
    bool IsVideoEnded() override { return false; }
    int GetStepAudioDuration(const PathPosition&) override { return 0; }
    bool IsAudioPlaying() override { return false; }
    Signal<ZObject*>& GetCurrentObjectSignal() override { return currentObjectSignal; }
    void OnViewportChanged() override {}
    void OnSceneObjectsChanged(const std::vector<ZObject*>&) override {}
    ObjectSet GetVisibleObjects() override { return {}; }
    ObjectSet GetVisibleObjectsAt(const PathPosition&) override { return {}; }
    void SetVisibleObjects(const ObjectSet&) override {}
    Camera GetCameraForObjectAt(const PathPosition&, float) override { return {}; }
    bool IsVideoActive() override { return false; }
    bool HasPathSounds() override { return false; }
    void EnableWebcam(bool) override {}
    void SetPresenterVideoSize(int, int) override {}
    bool IsViewModeAnimating() override { return false; }
    void CloseVideo() override {}

    // Public, so tests can read and clear the record directly as well as through Take.
    std::vector<std::string> calls;
    glm::dvec2 panCentre{0.0, 0.0};
    glm::dvec2 zoomPoint{0.0, 0.0};
    glm::dvec2 zoomSize{0.0, 0.0};
    glm::dvec2 rotatePoint{0.0, 0.0};
    // Stays 0 until the first Rotate.
    float rotateAngle = 0.0f;
    // Not owned. The test keeps the object alive while it is set here.
    ZObject* currentObject = nullptr;
    bool inFlight = false;

private:
    std::string note;
    Signal<std::string> objectIdSignal;
    Signal<PathPosition> positionSignal;
    // The boolean signals start at false, the interval at 0 and the current object at null. The
    // string and position signals start at their default values.
    Signal<bool> animatingSignal{false};
    Signal<bool> stateSignal{false};
    Signal<bool> videoPlayingSignal{false};
    Signal<int> intervalSignal{0};
    Signal<ZObject*> currentObjectSignal{nullptr};
};

}  // namespace talvo::viewer::testing
