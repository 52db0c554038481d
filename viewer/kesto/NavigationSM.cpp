/*
 * Implements kesto navigation as a boost::statechart machine. OnPath and its substates follow the
 * path cursor through stops, normal and faster flights and slideshow jumps. OffPath covers free
 * navigation and flights to objects that are not on the path. RootState takes the two
 * state-setting events in any state. Reactions change the shared fields (cursor, topic, current,
 * target and previous object, flight kind, playing video) through NavigationSM helpers, which also
 * issue the world actions. A flight finishes only when EvFlightEnded arrives. Many reactions post
 * a follow-up event and transit, so that the state they enter does the work.
 */
#include "viewer/kesto/NavigationSM.h"

#include <algorithm>

#include <boost/mpl/list.hpp>
#include <boost/statechart/custom_reaction.hpp>
#include <boost/statechart/simple_state.hpp>
#include <boost/statechart/state.hpp>

#include "viewer/kesto/NavigationEvents.h"
#include "viewer/scene/ObjectKind.h"
#include "viewer/scene/SceneObjects.h"
#include "viewer/scene/SceneQueries.h"
#include "viewer/scene/ZObject.h"

namespace talvo::viewer::kesto {

namespace mpl = boost::mpl;

namespace {

// Flight kinds stored for moves along the path and for flights that focus an object.
constexpr int32_t kPathHint = static_cast<int32_t>(NavigationMode::PathNavigation);
constexpr int32_t kObjectFlightHint = static_cast<int32_t>(NavigationMode::FreeNavigation);
// Speed factor used when a step in the flight's own direction re-flies the running flight.
constexpr float kJetSpeedFactor = 3.0f;

}  // namespace

// Objects of this kind are shown alone and played instead of being shown within their topic; see
// ShowPosition.
bool NavigationSM::IsShownAlone(const ZObject* object) {
    return object != nullptr && object->GetKind() == ZObjectKind::VideoEmbedded;
}

struct OnPath;
struct OnPathStopped;
struct OnPathInFlight;
struct OnPathInNormalFlight;
struct OnPathInJetFlight;
struct OnPathSlideshowMode;
struct OffPath;
struct OffPathFreeNavigation;
struct OffPathInFlight;

// The initial substate is OnPath, whose initial substate is OnPathStopped, so initiate() always
// lands in OnPathStopped.
struct RootState : sc::simple_state<RootState, NavigationSM, OnPath> {
    using reactions = mpl::list<sc::custom_reaction<EvSetNavigationStateFocused>,
                                sc::custom_reaction<EvSetNavigationStateFree>>;
    sc::result react(const EvSetNavigationStateFocused& event);
    sc::result react(const EvSetNavigationStateFree& event);
};

// A full sc::state rather than a simple_state, so its constructor and destructor can reach the
// machine and keep IsOnPath equal to being inside OnPath.
struct OnPath : sc::state<OnPath, RootState, OnPathStopped> {
    using reactions = mpl::list<sc::custom_reaction<EvStep>, sc::custom_reaction<EvGoToPath>,
                                sc::custom_reaction<EvFlyToObject>, sc::custom_reaction<EvFreeNavigation>>;
    explicit OnPath(my_context context) : my_base(context) { outermost_context().SetOnPath(true); }
    ~OnPath() { outermost_context().SetOnPath(false); }
    sc::result react(const EvStep& event);
    sc::result react(const EvGoToPath& event);
    sc::result react(const EvFlyToObject& event);
    sc::result react(const EvFreeNavigation& event);
};

// Has no reactions of its own, so its events go to OnPath. Events no active state reacts to, such
// as EvFlightEnded, are discarded here.
struct OnPathStopped : sc::simple_state<OnPathStopped, OnPath> {};

// forward remembers the running flight's direction so the step reactions of the substates can tell
// a reversal apart.
struct OnPathInFlight : sc::simple_state<OnPathInFlight, OnPath, OnPathInNormalFlight> {
    using reactions = mpl::list<sc::custom_reaction<EvStartPathFlight>, sc::custom_reaction<EvFlightEnded>>;
    sc::result react(const EvStartPathFlight& event);
    sc::result react(const EvFlightEnded& event);
    bool forward = true;
};

struct OnPathInNormalFlight : sc::simple_state<OnPathInNormalFlight, OnPathInFlight> {
    using reactions = sc::custom_reaction<EvStep>;
    sc::result react(const EvStep& event);
};

struct OnPathInJetFlight : sc::simple_state<OnPathInJetFlight, OnPathInFlight> {
    using reactions = sc::custom_reaction<EvStep>;
    sc::result react(const EvStep& event);
};

// forward is the slideshow's direction; a step the other way leaves slideshow mode.
struct OnPathSlideshowMode : sc::simple_state<OnPathSlideshowMode, OnPath> {
    using reactions = mpl::list<sc::custom_reaction<EvSlideshowJump>, sc::custom_reaction<EvStep>,
                                sc::custom_reaction<EvSlidehowEnded>>;
    sc::result react(const EvSlideshowJump& event);
    sc::result react(const EvStep& event);
    sc::result react(const EvSlidehowEnded& event);
    bool forward = true;
};

// Reacts to the same four events as OnPath. Every reaction except free navigation reposts the
// event for OnPath to handle.
struct OffPath : sc::simple_state<OffPath, RootState, OffPathFreeNavigation> {
    using reactions = mpl::list<sc::custom_reaction<EvStep>, sc::custom_reaction<EvGoToPath>,
                                sc::custom_reaction<EvFlyToObject>, sc::custom_reaction<EvFreeNavigation>>;
    sc::result react(const EvStep& event);
    sc::result react(const EvGoToPath& event);
    sc::result react(const EvFlyToObject& event);
    sc::result react(const EvFreeNavigation& event);
};

struct OffPathFreeNavigation : sc::simple_state<OffPathFreeNavigation, OffPath> {};

struct OffPathInFlight : sc::simple_state<OffPathInFlight, OffPath> {
    using reactions = mpl::list<sc::custom_reaction<EvStartOffPathFlight>, sc::custom_reaction<EvFlightEnded>>;
    sc::result react(const EvStartOffPathFlight& event);
    sc::result react(const EvFlightEnded& event);
};

// ---- RootState

sc::result RootState::react(const EvSetNavigationStateFocused& event) {
    NavigationSM& sm = outermost_context();
    // An invalid position leaves both the state and the world unchanged.
    if (!sm.GetCursor().IsValid(event.position)) return discard_event();
    sm.ApplyPathPosition(event.position, event.animateTopic);
    ZObject* const shown = sm.GetPathPositionObject(sm.GetCursor().GetPosition());
    ZObject* const x = event.object;
    // The object counts as on the path only when it is the object shown at the new position;
    // otherwise the machine ends in OffPath.
    const bool onPath = shown == x;
    const bool alreadyFocused = x != nullptr && x == sm.GetCurrentObject();
    const auto transition = static_cast<FlightTransitionType>(event.transition);
    // Example: asking for the object already in focus with PathEagle starts no flight and only
    // changes state. An Instant request for another object jumps the camera to it.
    if (alreadyFocused || transition == FlightTransitionType::Instant) {
        if (!alreadyFocused) sm.FocusAtOnce(x);
        if (onPath) return transit<OnPathStopped>();
        return transit<OffPathFreeNavigation>();
    }
    // The flight kind is FreeNavigation even when the object lies on the path.
    sm.Fly(x, kObjectFlightHint, transition, event.speedFactor);
    if (onPath) return transit<OnPathInNormalFlight>();
    return transit<OffPathInFlight>();
}

sc::result RootState::react(const EvSetNavigationStateFree& event) {
    NavigationSM& sm = outermost_context();
    if (!sm.GetCursor().IsValid(event.position)) return discard_event();
    sm.ApplyPathPosition(event.position, event.animateTopic);
    // Nothing is in focus in free navigation, and any running flight is forgotten; its later
    // EvFlightEnded reaches OffPathFreeNavigation and is dropped.
    sm.SetCurrentObject(nullptr);
    sm.SetFlightKind(0);
    if (event.animateCamera) {
        sm.Actions().MoveCamera(event.camera);
    } else {
        sm.Actions().SetCamera(event.camera);
    }
    return transit<OffPathFreeNavigation>();
}

// ---- OnPath

sc::result OnPath::react(const EvStep& event) {
    NavigationSM& sm = outermost_context();
    const PathPosition old = sm.GetCursor().GetPosition();
    // Step fails at either end of the path, and the event is then dropped with the state
    // unchanged.
    if (!sm.GetCursor().Step(event.forward)) return discard_event();
    // Posts EvStartPathFlight. The OnPathInFlight entered by the transition below handles it once
    // this reaction returns.
    sm.StartPathFlight(old, kPathHint);
    return transit<OnPathInNormalFlight>();
}

sc::result OnPath::react(const EvGoToPath& event) {
    NavigationSM& sm = outermost_context();
    const PathPosition old = sm.GetCursor().GetPosition();
    // A position the cursor does not accept drops the event.
    if (!sm.GetCursor().SetPosition(event.position)) return discard_event();
    sm.StartPathFlight(old, event.hint);
    return transit<OnPathInNormalFlight>();
}

sc::result OnPath::react(const EvFlyToObject& event) {
    NavigationSM& sm = outermost_context();
    // An object that has a position on the path becomes a path move to that position, handled by
    // this state's EvGoToPath reaction.
    if (const std::optional<PathPosition> position = sm.FindPathPositionOfObject(event.object)) {
        post_event(EvGoToPath(*position, event.hint));
        return discard_event();
    }
    // Otherwise the flight leaves the path, and the OffPathInFlight entered here handles the
    // posted event.
    post_event(EvStartOffPathFlight(event.object, event.hint));
    return transit<OffPathInFlight>();
}

sc::result OnPath::react(const EvFreeNavigation& event) {
    // OffPath's reaction applies the gesture when it receives the reposted event after the
    // transition.
    post_event(event.intrusive_from_this());
    return transit<OffPathFreeNavigation>();
}

// ---- OnPathInFlight

sc::result OnPathInFlight::react(const EvStartPathFlight& event) {
    NavigationSM& sm = outermost_context();
    forward = event.forward;
    // A target that is already in focus needs no flight: the position is shown and the machine
    // stops at once.
    const bool arrived = event.target != nullptr && event.target == sm.GetCurrentObject();
    if (!arrived) sm.Fly(event.target, event.hint, event.transition, 1.0f);
    sm.ShowPosition(event.target, sm.GetCurrentTopic(), sm.GetCursor().GetPosition(), event.fadeKind);
    if (arrived) return transit<OnPathStopped>();
    // The machine stays in flight until EvFlightEnded arrives.
    return discard_event();
}

sc::result OnPathInFlight::react(const EvFlightEnded&) {
    NavigationSM& sm = outermost_context();
    // Focus moves to the target only when the flight ends; during the flight the current object is
    // null (see Retarget).
    sm.SetCurrentObject(sm.GetTargetObject());
    sm.SetFlightKind(0);
    return transit<OnPathStopped>();
}

// A step the same way as the flight re-issues it faster; a step back first moves the cursor back
// and re-targets the flight.
sc::result OnPathInNormalFlight::react(const EvStep& event) {
    NavigationSM& sm = outermost_context();
    bool& forward = context<OnPathInFlight>().forward;
    if (event.forward != forward) {
        // When the reverse step fails at the path's end, the flight carries on as it was.
        if (!sm.GetCursor().Step(event.forward)) return discard_event();
        forward = event.forward;
        TopicInfo* const before = sm.GetCurrentTopic();
        const PathPosition position = sm.GetCursor().GetPosition();
        sm.SetTopic(sm.GetPathPositionTopic(position));
        // No direction is passed, so an unchanged topic fades as Action.
        const TransitionType kind = NavigationSM::FadeKind(before, sm.GetCurrentTopic(), std::nullopt);
        ZObject* const object = sm.GetPathPositionObject(position);
        sm.Retarget(object);
        sm.ShowPosition(object, sm.GetCurrentTopic(), position, kind);
    }
    if (sm.GetTargetObject() == nullptr || sm.GetTargetObject() != sm.GetCurrentObject()) {
        // Refly keeps the flight kind, so the flight's end is still handled by OnPathInFlight.
        sm.Refly(sm.GetTargetObject(), FlightTransitionType::PathEagle, kJetSpeedFactor);
    }
    return transit<OnPathInJetFlight>();
}

sc::result OnPathInJetFlight::react(const EvStep& event) {
    NavigationSM& sm = outermost_context();
    bool& forward = context<OnPathInFlight>().forward;
    // A step during a fast flight stops flying. The cursor moves only when the direction reverses,
    // and the posted jump lands at the cursor's position at once.
    if (event.forward != forward) {
        if (!sm.GetCursor().Step(event.forward)) return discard_event();
        forward = event.forward;
    }
    post_event(EvSlideshowJump(forward));
    return transit<OnPathSlideshowMode>();
}

// ---- OnPathSlideshowMode

sc::result OnPathSlideshowMode::react(const EvSlideshowJump& event) {
    NavigationSM& sm = outermost_context();
    // Any running flight is abandoned. The camera jumps, and a late EvFlightEnded finds no
    // reaction in this state.
    sm.SetFlightKind(0);
    forward = event.forward;
    const PathPosition position = sm.GetCursor().GetPosition();
    sm.SetCurrentObject(sm.GetPathPositionObject(position));
    sm.SetTopic(sm.GetPathPositionTopic(position));
    sm.Actions().JumpToObject(sm.GetCurrentObject());
    sm.ShowPosition(sm.GetCurrentObject(), sm.GetCurrentTopic(), position, TransitionType::Instant);
    // Each jump restarts the timer. When the timer runs out, EvSlidehowEnded returns the machine
    // to OnPathStopped.
    sm.Actions().StartSlideshowTimer();
    return discard_event();
}

sc::result OnPathSlideshowMode::react(const EvStep& event) {
    NavigationSM& sm = outermost_context();
    // A step in the slideshow's direction jumps again when the cursor can move. A step the other
    // way, or one past the end, is reposted from OnPathStopped to OnPath, which starts a normal
    // path flight or drops the step.
    if (event.forward == forward && sm.GetCursor().Step(event.forward)) {
        post_event(EvSlideshowJump(event.forward));
        return discard_event();
    }
    post_event(event.intrusive_from_this());
    return transit<OnPathStopped>();
}

sc::result OnPathSlideshowMode::react(const EvSlidehowEnded&) { return transit<OnPathStopped>(); }

// ---- OffPath

sc::result OffPath::react(const EvStep&) {
    // A step back onto the path always aims at the cursor's position, whatever its direction. The
    // reposted EvGoToPath is handled by OnPath.
    post_event(EvGoToPath(outermost_context().GetCursor().GetPosition(), kPathHint));
    return transit<OnPathInNormalFlight>();
}

sc::result OffPath::react(const EvGoToPath& event) {
    // Reposted after entering OnPathStopped, so OnPath's reaction handles it as if the machine had
    // been on the path.
    post_event(event.intrusive_from_this());
    return transit<OnPathStopped>();
}

sc::result OffPath::react(const EvFlyToObject& event) {
    post_event(event.intrusive_from_this());
    return transit<OnPathStopped>();
}

sc::result OffPath::react(const EvFreeNavigation& event) {
    NavigationSM& sm = outermost_context();
    // Free navigation clears focus and forgets any flight before the gesture moves the camera.
    sm.SetCurrentObject(nullptr);
    sm.SetFlightKind(0);
    INavigationSystemActions& actions = sm.Actions();
    struct Apply {
        INavigationSystemActions& actions;
        void operator()(const PanPayload& p) const { actions.PanCamera(p.targetCenter); }
        void operator()(const RotatePayload& p) const { actions.RotateCamera(p.point, p.angle); }
        void operator()(const ZoomPayload& p) const { actions.ZoomCamera(p.point, p.size); }
        void operator()(const MoveCameraPayload& p) const { actions.MoveCamera(p.camera); }
    };
    std::visit(Apply{actions}, event.gesture);
    // A video that was shown alone is released and its topic is shown again around it.
    if (sm.GetPlayingVideo() != nullptr) {
        const PathPosition position = sm.GetCursor().GetPosition();
        sm.ReleasePlayingVideo(position);
        actions.ShowTopic(sm.GetCurrentTopic(), position, TransitionType::Action);
    }
    return transit<OffPathFreeNavigation>();
}

sc::result OffPathInFlight::react(const EvStartOffPathFlight& event) {
    NavigationSM& sm = outermost_context();
    // The topic becomes the one enclosing the object; changing the topic pauses all embedded
    // videos.
    sm.SetTopic(FindEnclosingTopic(event.object));
    const TransitionType kind =
        sm.GetCurrentTopic() != nullptr ? TransitionType::FlyToTopic : TransitionType::FlyToOverview;
    sm.ShowPosition(event.object, sm.GetCurrentTopic(), sm.GetCursor().GetPosition(), kind);
    // When the object is already in focus only the scene changes, and no flight starts.
    if (event.object != nullptr && event.object == sm.GetCurrentObject()) return transit<OffPathFreeNavigation>();
    sm.Fly(event.object, event.hint, FlightTransitionType::FreeEagle, 1.0f);
    return discard_event();
}

sc::result OffPathInFlight::react(const EvFlightEnded&) {
    NavigationSM& sm = outermost_context();
    sm.SetFlightKind(0);
    sm.SetCurrentObject(sm.GetTargetObject());
    return transit<OffPathFreeNavigation>();
}

// ---- NavigationSM

NavigationSM::NavigationSM(INavigationSystemActions& actions, const ZPath& path, const NavigationConfig& config)
    : actions_(&actions), path_(&path), cursor_(path), config_(config) {
    // Enters RootState, OnPath and OnPathStopped, which sets IsOnPath.
    initiate();
}

// The states write the machine's fields when they exit: end them while the fields still exist.
NavigationSM::~NavigationSM() { terminate(); }

void NavigationSM::JumpToPathPosition(const PathPosition& position) {
    // Restarting the machine leaves whatever state it was in and lands in OnPathStopped.
    terminate();
    initiate();
    // With no steps, nothing is shown or moved after the reset.
    if (path_->GetSteps().empty()) return;
    cursor_.SetPosition(position);
    const PathPosition at = cursor_.GetPosition();
    currentTopic_ = GetPathPositionTopic(at);
    currentObject_ = GetPathPositionObject(at);
    // The jump replaces a running flight, whose end never arrives.
    flightKind_ = 0;
    ShowPosition(currentObject_, currentTopic_, at, TransitionType::Instant);
    actions_->JumpToObject(currentObject_);
}

std::string_view NavigationSM::GetStateName() const {
    // Only the innermost states are checked; the name is empty when none of them is active.
    if (state_cast<const OnPathStopped*>() != nullptr) return "OnPathStopped";
    if (state_cast<const OnPathInNormalFlight*>() != nullptr) return "OnPathInNormalFlight";
    if (state_cast<const OnPathInJetFlight*>() != nullptr) return "OnPathInJetFlight";
    if (state_cast<const OnPathSlideshowMode*>() != nullptr) return "OnPathSlideshowMode";
    if (state_cast<const OffPathFreeNavigation*>() != nullptr) return "OffPathFreeNavigation";
    if (state_cast<const OffPathInFlight*>() != nullptr) return "OffPathInFlight";
    return "";
}

// Scans the step's actions from the given 1-based action number down to the first. Example: with
// actions [Zoom A, other, Zoom B], action 2 checks the other action and then Zoom A, and returns
// A. Action 0 checks nothing and returns nullopt.
std::optional<ZObject*> NavigationSM::FindZoomTarget(const PathStep& step, int32_t action) {
    for (int32_t a = std::min(action, static_cast<int32_t>(step.actions.size())); a >= 1; --a) {
        if (const auto* zoom = std::get_if<ZoomToAction>(&step.actions[static_cast<size_t>(a - 1)].action)) {
            return zoom->target;
        }
    }
    return std::nullopt;
}

ZObject* NavigationSM::PositionObjectIn(const PathStep& step, int32_t fromAction) {
    // Without a zoom at or before the action, the position's object is the container of the topic
    // that encloses the step's target.
    return FindZoomTarget(step, fromAction).value_or(GetTopicContainer(FindEnclosingTopic(step.target)));
}

ZObject* NavigationSM::FindPathPositionObject(const ZPath& path, const PathPosition& position) {
    const auto& steps = path.GetSteps();
    // A step outside the path has no object.
    if (position.step < 0 || static_cast<size_t>(position.step) >= steps.size()) return nullptr;
    return PositionObjectIn(steps[static_cast<size_t>(position.step)], position.action);
}

TopicInfo* NavigationSM::FindPathPositionTopic(const ZPath& path, const PathPosition& position) {
    const ZObject* object = FindPathPositionObject(path, position);
    TopicInfo* topic = FindEnclosingTopic(object);
    // A topic's cover object is shown from the topic above it, so that topic counts as the
    // position's topic.
    if (topic != nullptr && IsCoverObjectOfTopic(object)) return topic->GetParentTopic();
    return topic;
}

// Searches in three phases. Example with the cursor at {3,2}: first step 3 at actions 2, 1 and 0.
// Then steps 2, 1 and 0, where the first step targeting the object decides the result. Only when
// no earlier step targets the object are steps 4 onward checked, and the first of them that
// targets it returns its action 0.
std::optional<PathPosition> NavigationSM::FindPathPositionOfObject(const ZObject* object) const {
    const auto& steps = path_->GetSteps();
    const PathPosition from = cursor_.GetPosition();
    if (from.step < 0 || static_cast<size_t>(from.step) >= steps.size()) return std::nullopt;
    const auto stepAt = [&](int32_t s) -> const PathStep& { return steps[static_cast<size_t>(s)]; };
    for (int32_t a = from.action; a >= 0; --a) {
        if (PositionObjectIn(stepAt(from.step), a) == object) return PathPosition{from.step, a};
    }
    for (int32_t s = from.step - 1; s >= 0; --s) {
        if (stepAt(s).target != object) continue;
        const TopicInfo* enclosing = FindEnclosingTopic(object);
        const TopicInfo* parent = enclosing != nullptr ? enclosing->GetParentTopic() : nullptr;
        // When the object's topic sits directly under the current topic, the earlier step is
        // entered at its start; otherwise its latest matching action is used.
        if (parent == currentTopic_) return PathPosition{s, 0};
        for (auto a = static_cast<int32_t>(stepAt(s).actions.size()); a >= 0; --a) {
            if (PositionObjectIn(stepAt(s), a) == object) return PathPosition{s, a};
        }
        return std::nullopt;
    }
    for (auto s = static_cast<size_t>(from.step) + 1; s < steps.size(); ++s) {
        if (steps[s].target == object) return PathPosition{static_cast<int32_t>(s), 0};
    }
    return std::nullopt;
}

// Example: topics A and B under the same parent P give PageFade. A to null gives FlyToOverview. A
// to A gives Action going forward and Instant going back.
TransitionType NavigationSM::FadeKind(const TopicInfo* before, const TopicInfo* after, std::optional<bool> forward) {
    if (before == after) return forward.value_or(true) ? TransitionType::Action : TransitionType::Instant;
    if (before != nullptr && after != nullptr && before->GetParentTopic() != nullptr &&
        before->GetParentTopic() == after->GetParentTopic()) {
        return TransitionType::PageFade;
    }
    return after == nullptr ? TransitionType::FlyToOverview : TransitionType::FlyToTopic;
}

void NavigationSM::SetTopic(TopicInfo* topic) {
    // Changing the topic pauses all embedded videos, so a video does not keep playing after its
    // topic is left.
    if (topic != currentTopic_) actions_->PauseAllEmbeddedVideos();
    currentTopic_ = topic;
}

// At rest the current object becomes the previous one. Example: with X in focus, flying to Y
// leaves previous X and target Y. Reversing back to X mid-flight makes Y the previous object.
void NavigationSM::Retarget(ZObject* object) {
    if (flightKind_ == 0) {
        previousObject_ = currentObject_;
    } else if (object == previousObject_) {
        previousObject_ = targetObject_;
    }
    targetObject_ = object;
    // The current object stays null until EvFlightEnded makes the target current.
    currentObject_ = nullptr;
}

void NavigationSM::Fly(ZObject* object, int32_t kind, FlightTransitionType transition, float speedFactor) {
    Retarget(object);
    flightKind_ = kind;
    actions_->TransitionToObject(object, transition, speedFactor);
}

// Unlike Fly, Refly leaves the flight kind as it is.
void NavigationSM::Refly(ZObject* object, FlightTransitionType transition, float speedFactor) {
    Retarget(object);
    actions_->TransitionToObject(object, transition, speedFactor);
}

// No flight is asked for, so no EvFlightEnded follows.
void NavigationSM::FocusAtOnce(ZObject* object) {
    currentObject_ = object;
    flightKind_ = 0;
    actions_->JumpToObject(object);
}

void NavigationSM::ReleasePlayingVideo(const PathPosition& position) {
    if (playingVideo_ == nullptr) return;
    // A video stays playing only when focus changes do not pause videos and the video is still on
    // screen at the position.
    bool pause = config_.focusChangePausesVideos;
    if (!pause) {
        const std::vector<ZObject*> videos = actions_->GetStepVideos(position);
        pause = std::find(videos.begin(), videos.end(), playingVideo_) == videos.end();
    }
    if (pause) actions_->PauseEmbeddedVideo(playingVideo_);
    playingVideo_ = nullptr;
}

void NavigationSM::ShowPosition(ZObject* object, TopicInfo* topic, const PathPosition& position, TransitionType kind) {
    // A video is shown alone and played. Other embedded videos are paused, and the video is
    // remembered so a later position can release it.
    if (IsShownAlone(object)) {
        playingVideo_ = object;
        actions_->ShowOnlyObject(object, kind);
        actions_->PauseOtherEmbeddedVideos(object);
        actions_->PlayEmbeddedVideo(object);
        return;
    }
    ReleasePlayingVideo(position);
    actions_->ShowTopic(topic, position, kind);
}

void NavigationSM::StartPathFlight(const PathPosition& old, int32_t hint) {
    const PathPosition position = cursor_.GetPosition();
    TopicInfo* const before = currentTopic_;
    SetTopic(GetPathPositionTopic(position));
    // Example: moving from {2,1} to {2,3} counts as forward, so an unchanged topic fades as
    // Action.
    const TransitionType kind = FadeKind(before, currentTopic_, position >= old);
    const FlightTransitionType transition =
        hint == kPathHint ? FlightTransitionType::PathEagle : FlightTransitionType::FreeEagle;
    // The posted event is handled after the caller's transition into OnPathInNormalFlight.
    post_event(EvStartPathFlight(GetPathPositionObject(position), position >= old, transition, hint, kind));
}

void NavigationSM::ApplyPathPosition(const PathPosition& position, bool animateTopic) {
    const PathPosition old = cursor_.GetPosition();
    cursor_.SetPosition(position);
    const bool changed = old != position;
    TopicInfo* const before = currentTopic_;
    SetTopic(GetPathPositionTopic(cursor_.GetPosition()));
    TransitionType kind = TransitionType::Instant;
    if (animateTopic) {
        kind = FadeKind(before, currentTopic_, position >= old);
        // With animation, an unchanged position whose fade is not Instant leaves the scene as it
        // is. Without animation, the topic is always shown again at once.
        if (!changed && kind != TransitionType::Instant) return;
    }
    ReleasePlayingVideo(cursor_.GetPosition());
    actions_->ShowTopic(currentTopic_, cursor_.GetPosition(), kind);
}

}  // namespace talvo::viewer::kesto
