#pragma once
// What the host and the viewer application ask of a presentation's navigation: stepping, going to
// path positions, autoplay, video, view modes, presenter notes and the signals they observe. Every
// request that moves the view becomes a navigation command; queries answer at once.

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "foundation/signal/Signal.h"
#include "viewer/scene/PathPosition.h"

namespace talvo::viewer {

class INavigator {
public:
    virtual ~INavigator() = default;

    virtual void GoToOverview() = 0;
    virtual void StepForward() = 0;
    virtual void StepBackward() = 0;
    virtual void Step(bool forward) = 0;
    virtual void Up() = 0;
    virtual void GoToPathPosition(const PathPosition& position) = 0;
    // Nothing on a path without steps.
    virtual void GoToStartPosition() = 0;
    virtual void GoToLastStep() = 0;
    // An empty id flies to the overview; an id the scene does not know does nothing.
    virtual void FlyToDocumentObject(const std::string& objectId) = 0;
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
    virtual void StopVideoPlay() = 0;
    virtual void StartAutoPlay(int intervalMs) = 0;
    virtual void StartAutoPlayWithVoiceover() = 0;
    virtual void StopAutoPlay() = 0;
    virtual bool IsAutoPlaying() = 0;
    virtual bool GetStateFlag() = 0;
    // Milliseconds; 0 while autoplay is off.
    virtual int GetAutoPlayInterval() = 0;
    virtual void StartAudioPlayback() = 0;
    virtual bool IsAudioPlaybackStarted() = 0;
    // The size is widened to the shape of the current view before the camera is built.
    virtual void SetNavigationStateFree(const PathPosition& position, const glm::dvec2& centre, float rotation,
                                        const glm::dvec2& size, bool animateTopic, bool animateCamera) = 0;
    // An empty id or one the scene does not know focuses no object.
    virtual void SetNavigationStateFocused(const PathPosition& position, const std::string& objectId,
                                           bool animateTopic, int transition, float speedFactor) = 0;
    virtual void ResumeVideo() = 0;
    virtual void PauseVideo() = 0;
    virtual void SeekVideo(int position) = 0;
    virtual void SetAutoStartVideos(bool autoStart) = 0;
    virtual std::vector<int> GetVideoViewIdsAt(const PathPosition& position) = 0;
    // Empty when no object is shown at the position.
    virtual std::string GetObjectIdAt(const PathPosition& position) = 0;
    virtual bool IsVideoObjectAt(const PathPosition& position) = 0;
    virtual PathPosition GetCurrentPathPosition() = 0;
    // 0 for a step outside the path.
    virtual int GetSubStepCount(int step) = 0;
    virtual int GetStepCount() = 0;
    virtual bool HasAudioAt(const PathPosition& position) = 0;
    virtual int GetNavigablePositionCount() = 0;
    // The invalid position (-1, -1), with a warning, for an index outside the list.
    virtual PathPosition GetNavigablePathPosition(int index) = 0;
    // The last navigable position at or before the given one; -1 when there is none.
    virtual int GetNavigableIndex(const PathPosition& position) = 0;
    virtual std::string GetCurrentObjectId() = 0;
    virtual Signal<std::string>& GetObjectIdSignal() = 0;
    virtual std::string GetCurrentTopicId() = 0;
    virtual PathPosition GetStartPosition() = 0;
    // Where the viewer stood when the presentation was opened again (from its saved state); (0, 0)
    // when nothing was restored or the navigation keeps no such position.
    virtual PathPosition GetStoredPathPosition() = 0;
    // The note of the last navigable position at or before the given one; the reference lives as
    // long as the path.
    virtual const std::string& GetPresenterNote(const PathPosition& position) = 0;
    virtual const std::string& GetCurrentPresenterNote() = 0;
    virtual Signal<PathPosition>& GetPathPositionSignal() = 0;
    // True while a camera transition or an opacity animation runs.
    virtual Signal<bool>& GetAnimatingSignal() = 0;
    virtual Signal<bool>& GetStateSignal() = 0;
    virtual Signal<bool>& GetVideoPlayingSignal() = 0;
    virtual void SetViewMode(int mode) = 0;
    virtual void SetViewModeAnimated(int mode) = 0;
    virtual int GetViewMode() = 0;
    virtual Signal<int>& GetAutoPlayIntervalSignal() = 0;
    virtual void SetCameraConstraintsEnabled(bool enabled) = 0;
    virtual void GoToStep(int step, int subStep) = 0;
};

}  // namespace talvo::viewer
