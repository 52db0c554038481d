#pragma once
// The host's one holder of the viewer application and of the open presentation's media asset
// manager. Every control that navigates, every observer and the navigation analytics go through it,
// so that no host code meets a missing navigation system: before a document is open, or after
// opening failed, each operation does nothing and each query answers 0.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/path/Path.h"
#include "foundation/signal/Signal.h"
#include "host/analytics/Vitrel.h"
#include "mam/manager/IMediaAssetManager.h"
#include "viewer/app/ViewerApp.h"

namespace talvo::host {

class ViewerAppWrapper {
public:
    // The media asset manager for a presentation; the program makes the real one.
    using AssetManagerFactory = std::function<std::unique_ptr<mam::IMediaAssetManager>()>;

    explicit ViewerAppWrapper(std::shared_ptr<Vitrel> analytics);
    // The media asset manager goes first, then the viewer application, then the analytics share.
    ~ViewerAppWrapper();
    ViewerAppWrapper(const ViewerAppWrapper&) = delete;
    ViewerAppWrapper& operator=(const ViewerAppWrapper&) = delete;

    viewer::ViewerApp& GetViewerApp() { return *viewer_; }

    // A new media asset manager (the one before is destroyed first), started on `media_folder` when
    // that is not empty, then the viewer's local open. `asset_manager_factory` makes the manager.
    viewer::ViewerOpenResult OpenPresentation(const Path& document, const std::string& media_folder,
                                              const std::string& oid, const std::string& xml_revision,
                                              int32_t logo_type, const AssetManagerFactory& asset_manager_factory);
    [[nodiscard]] mam::IMediaAssetManager* GetMediaAssetManager() const { return assets_.get(); }
    void SetUserActivityCallback(std::function<void(viewer::UserActivityType)> callback);

    // The signal then owns the observer; without a navigation system it is destroyed. The loading
    // status observer hears the current status at once; the others hear the next change.
    void AddLoadingStatusObserver(std::unique_ptr<Observer<viewer::LoadingStatus>> observer);
    void AddPathPositionObserver(std::unique_ptr<Observer<viewer::PathPosition>> observer);
    void AddFirstFlagObserver(std::unique_ptr<Observer<bool>> observer);
    void AddSecondFlagObserver(std::unique_ptr<Observer<bool>> observer);
    // Hears the autoplay interval, 0 once autoplay stops, whoever started or stopped it.
    void AddAutoPlayObserver(std::unique_ptr<Observer<int>> observer);

    void NextStep();
    void PreviousStep();
    void GoToOverview();
    void Up();
    void GoToPosition(const viewer::PathPosition& position);
    void ZoomIn();
    void ZoomOut();
    void StartAutoPlay(int32_t interval_ms);
    void StartAutoPlayWithVoiceover();
    void StopAutoPlay();

    [[nodiscard]] int32_t GetCurrentStep();
    [[nodiscard]] int32_t GetCurrentAction();
    [[nodiscard]] int32_t GetStepCount();
    [[nodiscard]] int32_t GetNavigablePositionCount();
    [[nodiscard]] viewer::PathPosition GetNavigablePathPosition(int32_t index);
    [[nodiscard]] int32_t GetNavigableIndex(const viewer::PathPosition& position);
    // The stored position of a navigation system that keeps one; (0, 0) here.
    [[nodiscard]] viewer::PathPosition GetStoredPathPosition();
    // At the last action of the last step.
    [[nodiscard]] bool IsAtLastStep();
    [[nodiscard]] bool IsAutoPlaying();

    // One navigation analytics event with the step count, the current step and action.
    void LogNavigation(NavigationTrigger trigger);

    // The navigation trigger of a reported user activity; none for activities that log nothing.
    static std::optional<NavigationTrigger> TriggerForActivity(viewer::UserActivityType activity);

private:
    viewer::INavigator* Navigator();

    std::shared_ptr<Vitrel> analytics_;
    std::unique_ptr<viewer::ViewerApp> viewer_;
    std::unique_ptr<mam::IMediaAssetManager> assets_;
};

}  // namespace talvo::host
