/*
 * Test double over NavigationSystemBase in which HandleCommand appends each command to `commands`
 * and, for step and go-to-path payloads, also moves `cursor`. The cursor then answers both
 * GetCurrentPathPosition and the path position signal, so the two agree. Media, audio and flight
 * queries return fields the test writes directly, and GetObjectAt reads step targets from the
 * base's path. The current object lives in `current`, and `objectId` is built from it.
 */
#pragma once
// A navigation system with no policy of its own, over the shared base: it records every command
// HandleCommand receives, moves a path cursor for Step and GoToPath, and answers the media and
// flight questions from plain fields the test sets.

#include <string>
#include <vector>

#include "viewer/navigation/NavigationSystemBase.h"
#include "viewer/navigation/ObjectIdSignal.h"
#include "viewer/navigation/PathCursor.h"

namespace talvo::viewer::testing {

class FakeNavigationSystem final : public NavigationSystemBase {
public:
    FakeNavigationSystem(Scene& scene, const ZPath& path, PresentLogger* reporter = nullptr)
        : NavigationSystemBase(scene, path, reporter), cursor(path) {}

    // Nothing is forwarded to the base. Both payload checks run on every command, and a command
    // with neither payload is only recorded.
    void HandleCommand(NavigationCommand command) override {
        commands.push_back(command);
        if (const auto* step = command.Get<StepPayload>()) cursor.Step(step->forward);
        if (const auto* go = command.Get<GoToPathPayload>()) cursor.SetPosition(go->position);
    }
    // Kinds come back in the order received, duplicates kept, so a test can compare the whole
    // sequence at once.
    std::vector<CommandKind> Kinds() const {
        std::vector<CommandKind> kinds;
        for (const NavigationCommand& c : commands) kinds.push_back(c.GetKind());
        return kinds;
    }
    // Gives tests access to the base's SetNavigablePositions; the vector is moved through, not
    // copied.
    void SetPositions(std::vector<PathPosition> positions) { SetNavigablePositions(std::move(positions)); }
    using NavigationSystemBase::GetAutoPlay;
    using NavigationSystemBase::PlayVideo;

    void StartAudioPlayback() override {}
    bool IsAudioPlaybackStarted() override { return false; }
    std::vector<int> GetVideoViewIdsAt(const PathPosition&) override { return {}; }
    // Reads the same cursor that Step and GoToPath move, so a recorded command shows up here at
    // once.
    PathPosition GetCurrentPathPosition() override { return cursor.GetPosition(); }
    bool HasAudioAt(const PathPosition&) override { return false; }
    Signal<std::string>& GetObjectIdSignal() override { return objectId; }
    PathPosition GetStartPosition() override { return {0, 0}; }
    PathPosition GetStoredPathPosition() override { return stored; }
    Signal<PathPosition>& GetPathPositionSignal() override { return cursor.GetPositionSignal(); }
    int GetViewMode() override { return 0; }
    void SaveState(Json::Value&) override {}
    void RestoreState(const Json::Value&) override {}
    void PlayVideoOf(ZObject*) override {}
    bool IsStepMediaPlaying() override { return mediaPlaying; }
    bool IsVideoEnded() override { return videoEnded; }
    // Indexes `audioMs` by step and returns 0 past its end. With {1200, 800}, step 1 gives 800 and
    // step 2 gives 0. A negative step wraps to a huge size_t and also gives 0.
    int GetStepAudioDuration(const PathPosition& position) override {
        const size_t step = static_cast<size_t>(position.step);
        return step < audioMs.size() ? audioMs[step] : 0;
    }
    bool IsAudioPlaying() override { return audioPlaying; }
    ZObject* GetCurrentObject() override { return current.Get(); }
    Signal<ZObject*>& GetCurrentObjectSignal() override { return current; }
    void OnSceneObjectsChanged(const std::vector<ZObject*>&) override {}
    ObjectSet GetVisibleObjectsAt(const PathPosition&) override { return {}; }
    bool IsInFlight() override { return inFlight; }
    bool HasPathSounds() override { return false; }
    void SetPresenterVideoSize(int, int) override {}
    bool IsViewModeAnimating() override { return false; }
    // Both bounds are checked, so step -1 or a step equal to the step count gives nullptr instead
    // of reading outside the path.
    ZObject* GetObjectAt(const PathPosition& position) override {
        const auto& steps = GetPath().GetSteps();
        return position.step >= 0 && position.step < static_cast<int>(steps.size())
                   ? steps[static_cast<size_t>(position.step)].target
                   : nullptr;
    }

    std::vector<NavigationCommand> commands;
    PathCursor cursor;
    PathPosition stored{0, 0};
    Signal<ZObject*> current{nullptr};
    // Must stay declared after `current`, because members are built in declaration order and this
    // signal takes `current` at construction.
    ObjectIdSignal objectId{current};
    bool mediaPlaying = false;
    bool videoEnded = false;
    bool audioPlaying = false;
    bool inFlight = false;
    std::vector<int> audioMs;  // by step
};

}  // namespace talvo::viewer::testing
