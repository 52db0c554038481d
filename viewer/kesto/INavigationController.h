#pragma once
// Where kesto navigation stands and the door for commands into its state machine. The filters and
// the navigation system read it; the navigation controller implements it.

#include <cstdint>

#include "foundation/signal/Signal.h"
#include "viewer/navigation/NavigationCommand.h"
#include "viewer/scene/PathPosition.h"

namespace talvo::viewer {
class TopicInfo;
class ZObject;
}  // namespace talvo::viewer

namespace talvo::viewer::kesto {

class INavigationController {
public:
    virtual ~INavigationController() = default;
    virtual void GoToPathPosition(const PathPosition& position) = 0;
    virtual void HandleCommand(const NavigationCommand& command) = 0;
    virtual void OnFlightEnded() = 0;
    virtual void OnSlideshowEnded() = 0;
    virtual PathPosition GetPathPosition() const = 0;
    virtual Signal<PathPosition>& GetPathPositionSignal() = 0;
    // Null when none.
    virtual TopicInfo* GetCurrentTopic() const = 0;
    virtual ZObject* GetCurrentObject() const = 0;
    virtual Signal<ZObject*>& GetFocusSignal() = 0;
    virtual ZObject* GetTargetObject() const = 0;
    virtual ZObject* GetPreviousObject() const = 0;
    virtual bool IsInFlight() const = 0;
    // 0 while no flight runs, else the NavigationMode that started it.
    virtual int32_t GetFlightKind() const = 0;
    virtual bool IsOnPath() const = 0;
};

}  // namespace talvo::viewer::kesto
