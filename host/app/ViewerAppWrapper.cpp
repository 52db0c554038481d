/*
 * Holds the viewer application, the open presentation's media asset manager and a share of the
 * analytics. Each navigation call finds the navigation system through Navigator(), and that system
 * can be null. When it is, commands are skipped, counts and steps answer 0, positions answer (0,
 * 0) and flags answer false. Observers of the path position, the flags and autoplay are attached
 * to the navigation system, so they can only take hold after a successful open. The loading status
 * observer goes on the viewer itself.
 */
#include "host/app/ViewerAppWrapper.h"

#include "foundation/log/Log.h"
#include "mam/manager/ErrorCode.h"

namespace talvo::host {

ViewerAppWrapper::ViewerAppWrapper(std::shared_ptr<Vitrel> analytics)
    : analytics_(std::move(analytics)), viewer_(std::make_unique<viewer::ViewerApp>()) {
    // The logger is a raw pointer into analytics_. The destructor resets viewer_ before
    // analytics_.
    viewer_->SetPresentLogger(analytics_.get());
}

ViewerAppWrapper::~ViewerAppWrapper() {
    // The explicit resets fix the teardown order even if the members are declared in a different
    // order.
    assets_.reset();
    viewer_.reset();
    analytics_.reset();
}

viewer::ViewerOpenResult ViewerAppWrapper::OpenPresentation(const Path& document, const std::string& media_folder,
                                                            const std::string& oid, const std::string& xml_revision,
                                                            int32_t logo_type,
                                                            const AssetManagerFactory& asset_manager_factory) {
    // The old manager is destroyed before the factory runs, so two managers never exist at once.
    // If the factory fails, GetMediaAssetManager answers null afterwards.
    assets_.reset();
    assets_ = asset_manager_factory();
    if (assets_ == nullptr) {
        log::Error("ViewerAppWrapper::OpenPresentation: no media asset manager");
        // The viewer's open is not tried without a manager.
        return viewer::ViewerOpenResult::FileUnreadable;
    }
    // With an empty folder the manager is not started, but it still goes to the viewer.
    if (!media_folder.empty()) {
        // A failed start only logs a warning, and the open goes on with the manager as it is.
        if (const mam::ErrorCode code = assets_->Init(Path(Root::None, media_folder)); code != mam::ErrorCode::kNoError) {
            log::Warn("ViewerAppWrapper::OpenPresentation: the media asset manager did not start (%s); media known "
                      "from the bundle only",
                      mam::ErrorCodeToString(code));
        }
    }
    // The viewer gets the manager by reference. The manager lives until the next open or until
    // this wrapper is destroyed.
    return viewer_->OpenFromFileLocal(document, oid, xml_revision, *assets_, logo_type);
}

void ViewerAppWrapper::SetUserActivityCallback(std::function<void(viewer::UserActivityType)> callback) {
    viewer_->SetUserActivityCallback(std::move(callback));
}

// viewer_ is null only after teardown. The viewer's own navigator can still be null before a
// document is open.
viewer::INavigator* ViewerAppWrapper::Navigator() { return viewer_ != nullptr ? viewer_->GetNavigator() : nullptr; }

void ViewerAppWrapper::AddLoadingStatusObserver(std::unique_ptr<Observer<viewer::LoadingStatus>> observer) {
    // A presentation without media is ready before the open returns: the observer hears where the
    // loading stands now, or it would wait for a change that never comes.
    viewer_->GetLoadingStatusSignal().Connect(std::move(observer), true);
}

void ViewerAppWrapper::AddPathPositionObserver(std::unique_ptr<Observer<viewer::PathPosition>> observer) {
    // Without a navigation system the observer goes out of scope here and is destroyed. Passing
    // false means it hears only later changes.
    if (viewer::INavigator* navigator = Navigator()) navigator->GetPathPositionSignal().Connect(std::move(observer), false);
}

void ViewerAppWrapper::AddFirstFlagObserver(std::unique_ptr<Observer<bool>> observer) {
    if (viewer::INavigator* navigator = Navigator()) navigator->GetAnimatingSignal().Connect(std::move(observer), false);
}

void ViewerAppWrapper::AddSecondFlagObserver(std::unique_ptr<Observer<bool>> observer) {
    if (viewer::INavigator* navigator = Navigator()) navigator->GetStateSignal().Connect(std::move(observer), false);
}

void ViewerAppWrapper::AddAutoPlayObserver(std::unique_ptr<Observer<int>> observer) {
    if (viewer::INavigator* navigator = Navigator()) navigator->GetAutoPlayIntervalSignal().Connect(std::move(observer), false);
}

void ViewerAppWrapper::NextStep() {
    if (viewer::INavigator* navigator = Navigator()) navigator->StepForward();
}
void ViewerAppWrapper::PreviousStep() {
    if (viewer::INavigator* navigator = Navigator()) navigator->StepBackward();
}
void ViewerAppWrapper::GoToOverview() {
    if (viewer::INavigator* navigator = Navigator()) navigator->GoToOverview();
}
void ViewerAppWrapper::Up() {
    if (viewer::INavigator* navigator = Navigator()) navigator->Up();
}
void ViewerAppWrapper::GoToPosition(const viewer::PathPosition& position) {
    if (viewer::INavigator* navigator = Navigator()) navigator->GoToPathPosition(position);
}
void ViewerAppWrapper::ZoomIn() {
    if (viewer::INavigator* navigator = Navigator()) navigator->ZoomIn();
}
void ViewerAppWrapper::ZoomOut() {
    if (viewer::INavigator* navigator = Navigator()) navigator->ZoomOut();
}
void ViewerAppWrapper::StartAutoPlay(int32_t interval_ms) {
    if (viewer::INavigator* navigator = Navigator()) navigator->StartAutoPlay(interval_ms);
}
void ViewerAppWrapper::StartAutoPlayWithVoiceover() {
    if (viewer::INavigator* navigator = Navigator()) navigator->StartAutoPlayWithVoiceover();
}
void ViewerAppWrapper::StopAutoPlay() {
    if (viewer::INavigator* navigator = Navigator()) navigator->StopAutoPlay();
}

int32_t ViewerAppWrapper::GetCurrentStep() {
    viewer::INavigator* navigator = Navigator();
    // Before a document is open, the step and the action both answer 0, which is the same as the
    // first position.
    return navigator != nullptr ? navigator->GetCurrentPathPosition().step : 0;
}
int32_t ViewerAppWrapper::GetCurrentAction() {
    viewer::INavigator* navigator = Navigator();
    return navigator != nullptr ? navigator->GetCurrentPathPosition().action : 0;
}
int32_t ViewerAppWrapper::GetStepCount() {
    viewer::INavigator* navigator = Navigator();
    return navigator != nullptr ? navigator->GetStepCount() : 0;
}
int32_t ViewerAppWrapper::GetNavigablePositionCount() {
    viewer::INavigator* navigator = Navigator();
    return navigator != nullptr ? navigator->GetNavigablePositionCount() : 0;
}
viewer::PathPosition ViewerAppWrapper::GetNavigablePathPosition(int32_t index) {
    viewer::INavigator* navigator = Navigator();
    // Without a navigation system any index answers (0, 0).
    return navigator != nullptr ? navigator->GetNavigablePathPosition(index) : viewer::PathPosition{0, 0};
}
int32_t ViewerAppWrapper::GetNavigableIndex(const viewer::PathPosition& position) {
    viewer::INavigator* navigator = Navigator();
    return navigator != nullptr ? navigator->GetNavigableIndex(position) : 0;
}
viewer::PathPosition ViewerAppWrapper::GetStoredPathPosition() {
    viewer::INavigator* navigator = Navigator();
    return navigator != nullptr ? navigator->GetStoredPathPosition() : viewer::PathPosition{0, 0};
}

bool ViewerAppWrapper::IsAtLastStep() {
    viewer::INavigator* navigator = Navigator();
    if (navigator == nullptr) return false;
    const viewer::PathPosition position = navigator->GetCurrentPathPosition();
    // Steps count from 0, and the last action of a step equals its sub-step count. For example,
    // with 5 steps and 3 sub-steps in step 4, position (4, 3) is at the end, while (4, 2) and (3,
    // 3) are not.
    return navigator->GetStepCount() == position.step + 1 && position.action == navigator->GetSubStepCount(position.step);
}

bool ViewerAppWrapper::IsAutoPlaying() {
    viewer::INavigator* navigator = Navigator();
    return navigator != nullptr && navigator->IsAutoPlaying();
}

void ViewerAppWrapper::LogNavigation(NavigationTrigger trigger) {
    // Without a navigation system the event would still be logged, with zeros from the getters;
    // only a missing viewer or missing analytics stops it.
    if (viewer_ == nullptr || analytics_ == nullptr) return;
    // The step count, step and action are read when this is called, so they describe the position
    // at that moment.
    analytics_->LogNavigate(trigger, GetStepCount(), GetCurrentStep(), GetCurrentAction());
}

std::optional<NavigationTrigger> ViewerAppWrapper::TriggerForActivity(viewer::UserActivityType activity) {
    switch (activity) {
        case viewer::UserActivityType::DragPan: return NavigationTrigger::Pan;
        case viewer::UserActivityType::Zoom: return NavigationTrigger::Zoom;
        case viewer::UserActivityType::StepForward: return NavigationTrigger::ForwardKeyboard;
        // A step back by key is logged as one; it is not a forward step on the bar.
        case viewer::UserActivityType::StepBackward: return NavigationTrigger::BackwardKeyboard;
        case viewer::UserActivityType::GoUp: return NavigationTrigger::GoUp;
        // All three video activities log the same trigger.
        case viewer::UserActivityType::VideoActivity1:
        case viewer::UserActivityType::VideoActivity2:
        case viewer::UserActivityType::VideoActivity3: return NavigationTrigger::StartVideo;
        case viewer::UserActivityType::FlyToObject: return NavigationTrigger::ClickToObject;
        case viewer::UserActivityType::SmartNavigation: return NavigationTrigger::ScrollToObject;
        // Other activities, including ones added to the enum later, map to none, and the caller
        // logs nothing for them.
        default: return std::nullopt;
    }
}

}  // namespace talvo::host
