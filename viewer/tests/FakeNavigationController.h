#pragma once
// A kesto navigation controller whose focus the test sets: the topic and object in focus, a
// running flight's kind and target. Commands and position changes do nothing.

#include "viewer/kesto/INavigationController.h"

namespace talvo::viewer::testing {

class FakeNavigationController final : public kesto::INavigationController {
public:
    void GoToPathPosition(const PathPosition&) override {}
    void HandleCommand(const NavigationCommand&) override {}
    void OnFlightEnded() override {}
    void OnSlideshowEnded() override {}
    PathPosition GetPathPosition() const override { return {}; }
    Signal<PathPosition>& GetPathPositionSignal() override { return position; }
    TopicInfo* GetCurrentTopic() const override { return topic; }
    ZObject* GetCurrentObject() const override { return current; }
    Signal<ZObject*>& GetFocusSignal() override { return focus; }
    ZObject* GetTargetObject() const override { return target; }
    ZObject* GetPreviousObject() const override { return nullptr; }
    bool IsInFlight() const override { return flightKind != 0; }
    int32_t GetFlightKind() const override { return flightKind; }
    bool IsOnPath() const override { return true; }

    TopicInfo* topic = nullptr;
    ZObject* current = nullptr;
    ZObject* target = nullptr;
    int32_t flightKind = 0;
    Signal<PathPosition> position;
    Signal<ZObject*> focus{nullptr};
};

}  // namespace talvo::viewer::testing
