#pragma once
// The state machine of kesto navigation. It decides whether the camera flies along the path, speeds
// up a running flight, cuts through steps in a slideshow burst or leaves the path for free roaming,
// and keeps track of the object in focus, the object a flight heads for and the one before it.
//
// States (initial inner states marked *):
//   RootState
//     OnPath *                  onPath is true while inside
//       OnPathStopped *
//       OnPathInFlight          remembers the flight's direction
//         OnPathInNormalFlight *
//         OnPathInJetFlight     the same target, three times as fast
//       OnPathSlideshowMode     steps jump at once; a timer ends the burst
//     OffPath
//       OffPathFreeNavigation *
//       OffPathInFlight
//
// The machine acts only through INavigationSystemActions. Events posted by reactions are handled in
// the same call, after the event in progress.

#include <cstdint>
#include <optional>
#include <string_view>

#include <boost/statechart/state_machine.hpp>

#include "viewer/kesto/INavigationSystemActions.h"
#include "viewer/kesto/NavigationConfig.h"
#include "viewer/navigation/PathCursor.h"
#include "viewer/scene/ZPath.h"

namespace talvo::viewer::kesto {

namespace sc = boost::statechart;

struct RootState;

class NavigationSM : public sc::state_machine<NavigationSM, RootState> {
public:
    // Starts in OnPathStopped at (0, 0) without acting; the path outlives the machine.
    NavigationSM(INavigationSystemActions& actions, const ZPath& path, const NavigationConfig& config);
    ~NavigationSM();

    // Restarts the machine in OnPathStopped and shows the position at once, camera included. On an
    // empty path only the restart happens.
    void JumpToPathPosition(const PathPosition& position);

    const PathCursor& GetCursor() const { return cursor_; }
    PathCursor& GetCursor() { return cursor_; }
    TopicInfo* GetCurrentTopic() const { return currentTopic_; }
    ZObject* GetCurrentObject() const { return currentObject_; }
    ZObject* GetTargetObject() const { return targetObject_; }
    ZObject* GetPreviousObject() const { return previousObject_; }
    ZObject* GetPlayingVideo() const { return playingVideo_; }
    // 0 while no flight runs, else the NavigationMode of the request that started it.
    int32_t GetFlightKind() const { return flightKind_; }
    bool IsOnPath() const { return onPath_; }
    // The innermost active state, for logs and tests.
    std::string_view GetStateName() const;

    // The object a position shows: the latest zoom action at or before it within its step, else the
    // container of the topic around the step's target.
    ZObject* GetPathPositionObject(const PathPosition& position) const { return FindPathPositionObject(*path_, position); }
    // The same for any path; null for a position outside it. Thumbnails show what stepping shows.
    static ZObject* FindPathPositionObject(const ZPath& path, const PathPosition& position);
    // The topic around that object; for a cover object the topic above.
    TopicInfo* GetPathPositionTopic(const PathPosition& position) const { return FindPathPositionTopic(*path_, position); }
    static TopicInfo* FindPathPositionTopic(const ZPath& path, const PathPosition& position);
    // An object a position shows alone, without its topic: an embedded video.
    static bool IsShownAlone(const ZObject* object);
    // Where on the path the object is shown, searched from the cursor: back within its step, then
    // back through earlier steps, then forward.
    std::optional<PathPosition> FindPathPositionOfObject(const ZObject* object) const;

    // The target of the latest zoom action at or before `action` within the step (null for a zoom
    // to the overview); no value when there is none.
    static std::optional<ZObject*> FindZoomTarget(const PathStep& step, int32_t action);

    // The fade between the topics shown before and after a move; without a direction a move
    // within one topic counts as forward.
    static TransitionType FadeKind(const TopicInfo* before, const TopicInfo* after, std::optional<bool> forward);

    // The steps the states share.
    INavigationSystemActions& Actions() { return *actions_; }
    void SetOnPath(bool onPath) { onPath_ = onPath; }
    void SetCurrentObject(ZObject* object) { currentObject_ = object; }
    void SetFlightKind(int32_t kind) { flightKind_ = kind; }
    // Leaving the topic pauses every embedded video.
    void SetTopic(TopicInfo* topic);
    // A new flight target; the focus is dropped until it arrives.
    void Retarget(ZObject* object);
    void Fly(ZObject* object, int32_t kind, FlightTransitionType transition, float speedFactor);
    // Keeps the flight kind: a jet flight is the same flight, faster.
    void Refly(ZObject* object, FlightTransitionType transition, float speedFactor);
    void FocusAtOnce(ZObject* object);
    void ReleasePlayingVideo(const PathPosition& position);
    // An embedded video is shown alone and played; anything else shows its topic.
    void ShowPosition(ZObject* object, TopicInfo* topic, const PathPosition& position, TransitionType kind);
    // The cursor already moved from `old`: switch topic and post the flight to the new position.
    void StartPathFlight(const PathPosition& old, int32_t hint);
    // Moves the cursor for a restored state and shows its topic.
    void ApplyPathPosition(const PathPosition& position, bool animateTopic);

private:
    static ZObject* PositionObjectIn(const PathStep& step, int32_t fromAction);

    INavigationSystemActions* actions_;
    const ZPath* path_;
    bool onPath_ = true;
    int32_t flightKind_ = 0;
    TopicInfo* currentTopic_ = nullptr;
    ZObject* currentObject_ = nullptr;
    ZObject* previousObject_ = nullptr;
    ZObject* targetObject_ = nullptr;
    ZObject* playingVideo_ = nullptr;
    PathCursor cursor_;
    NavigationConfig config_;
};

}  // namespace talvo::viewer::kesto
