#pragma once
// The front of the kesto state machine: turns commands into events, feeds it the flight and
// slideshow ends, and announces the object in focus whenever it changes.

#include <memory>

#include "viewer/kesto/INavigationController.h"
#include "viewer/kesto/NavigationSM.h"

namespace talvo::viewer::kesto {

class NavigationController final : public INavigationController {
public:
    // The actions and the path outlive the controller.
    NavigationController(INavigationSystemActions& actions, const ZPath& path, const NavigationConfig& config);
    ~NavigationController() override;

    void GoToPathPosition(const PathPosition& position) override;
    // Kinds without an event (ZoomIn, Up, gestures, video and view-mode commands) only announce.
    void HandleCommand(const NavigationCommand& command) override;
    void OnFlightEnded() override;
    void OnSlideshowEnded() override;

    PathPosition GetPathPosition() const override { return block_->machine.GetCursor().GetPosition(); }
    Signal<PathPosition>& GetPathPositionSignal() override { return block_->machine.GetCursor().GetPositionSignal(); }
    TopicInfo* GetCurrentTopic() const override { return block_->machine.GetCurrentTopic(); }
    ZObject* GetCurrentObject() const override { return block_->machine.GetCurrentObject(); }
    Signal<ZObject*>& GetFocusSignal() override { return block_->focus; }
    ZObject* GetTargetObject() const override { return block_->machine.GetTargetObject(); }
    ZObject* GetPreviousObject() const override { return block_->machine.GetPreviousObject(); }
    bool IsInFlight() const override { return block_->machine.GetFlightKind() != 0; }
    int32_t GetFlightKind() const override { return block_->machine.GetFlightKind(); }
    bool IsOnPath() const override { return block_->machine.IsOnPath(); }

    const NavigationSM& GetMachine() const { return block_->machine; }

private:
    struct Block {
        Block(INavigationSystemActions& actions, const ZPath& path, const NavigationConfig& config)
            : machine(actions, path, config) {}
        NavigationSM machine;
        Signal<ZObject*> focus;
    };

    void AnnounceFocus();

    std::unique_ptr<Block> block_;
};

}  // namespace talvo::viewer::kesto
