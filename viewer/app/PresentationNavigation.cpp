/*
 * Picks the navigation system and canvas interaction for a document type. Each supported type has
 * its own builder that turns the viewer settings into that navigation's configuration, builds the
 * navigation over the scene, path and sounds, then builds the interaction on top of it. Unknown
 * types are logged and get an empty pair whose null navigation LoadedPresentation::Load treats as
 * failure.
 */
#include "viewer/app/PresentationNavigation.h"

#include "foundation/log/Log.h"
#include "viewer/app/ViewerSettings.h"
#include "viewer/interaction/CanvasInteractionSettings.h"
#include "viewer/kesto/CanvasInteraction.h"
#include "viewer/kesto/NavigationSystem.h"
#include "viewer/moren/CanvasInteraction.h"
#include "viewer/moren/NavigationSystem.h"
#include "viewer/scene/Scene.h"
#include "viewer/views/SceneView.h"

namespace talvo::viewer {
namespace {

// Copies the viewer settings that moren navigation takes, with the moren overview zoom as its
// overview zoom.
moren::NavigationSettings MorenSettings(const ViewerSettings& settings) {
    return moren::NavigationSettings{.panSpringFactor = settings.panSpringFactor,
                                     .zoomMinSpringFactor = settings.zoomMinSpringFactor,
                                     .zoomMaxSpringFactor = settings.zoomMaxSpringFactor,
                                     .rotateSnapThreshold = settings.rotateSnapThreshold,
                                     .fadeInDuration = settings.fadeInDuration,
                                     .fadeOutDuration = settings.fadeOutDuration,
                                     .enableVideoPlayback = settings.enableVideoPlayback,
                                     .flyToSpeed = settings.flyToSpeed,
                                     .pathStepSpeed = settings.pathStepSpeed,
                                     .overviewZoom = settings.morenOverviewZoom};
}

// Copies the shared spring and snap settings plus the kesto-specific snap, bounds and video-pause
// ratios.
kesto::NavigationConfig KestoConfig(const ViewerSettings& settings) {
    return kesto::NavigationConfig{.panSpringFactor = settings.panSpringFactor,
                                   .zoomMinSpringFactor = settings.zoomMinSpringFactor,
                                   .zoomMaxSpringFactor = settings.zoomMaxSpringFactor,
                                   .rotateSnapThreshold = settings.rotateSnapThreshold,
                                   .pathStepSpeed = settings.pathStepSpeed,
                                   .enableVideoPlayback = settings.enableVideoPlayback,
                                   .zoomInSnapRatio = settings.kestoZoomInSnapRatio,
                                   .zoomOutSnapRatio = settings.kestoZoomOutSnapRatio,
                                   .zoomSnapCenterDistanceRatio = settings.kestoZoomSnapCenterDistanceRatio,
                                   .panBoundsRatio = settings.kestoPanBoundsRatio,
                                   .zoomMaxSizeRatio = settings.kestoZoomMaxSizeRatio,
                                   .focusChangePausesVideos = settings.kestoFocusChangePausesVideos};
}

// Parent selection is a kesto choice; moren interactions never see it.
CanvasInteractionSettings InteractionSettings(const ViewerSettings& settings, bool kesto) {
    // The drag threshold is narrowed to float for the interaction settings.
    return CanvasInteractionSettings{.dragMinimumDistance = static_cast<float>(settings.dragMinimumDistance),
                                     .rotateMinimumAngle = settings.rotateMinimumAngle,
                                     .pinchMinimumDistance = settings.pinchMinimumDistance,
                                     .flyOnSingleTap = settings.flyOnSingleTap,
                                     .enableParentSelection = kesto && settings.kestoEnableParentSelection};
}

PresentationNavigation CreateMoren(const NavigationContext& context) {
    // Moren navigation takes the logger by pointer, kesto navigation by reference.
    auto navigation = std::make_unique<moren::NavigationSystem>(context.scene, context.path, context.sounds,
                                                                &context.logger, MorenSettings(context.settings));
    // The interaction holds the navigation and its frame containment; moving the unique_ptr into
    // the result does not move the object, so those references stay good.
    auto interaction = std::make_unique<moren::CanvasInteraction>(
        context.scene, context.sceneView, context.scene.GetCameraController(), *navigation,
        navigation->GetFrameContainment(), context.logger, InteractionSettings(context.settings, false));
    // Both kinds of interaction get the scene view's logo view after construction.
    interaction->SetLogoView(context.sceneView.GetLogoView());
    return PresentationNavigation{.navigation = std::move(navigation), .interaction = std::move(interaction)};
}

PresentationNavigation CreateKesto(const NavigationContext& context) {
    auto navigation = std::make_unique<kesto::NavigationSystem>(context.scene, context.path, context.sounds,
                                                                context.logger, KestoConfig(context.settings));
    auto interaction = std::make_unique<kesto::CanvasInteraction>(
        context.scene, context.sceneView, context.scene.GetCameraController(), *navigation,
        navigation->GetController(), context.logger, InteractionSettings(context.settings, true));
    interaction->SetLogoView(context.sceneView.GetLogoView());
    return PresentationNavigation{.navigation = std::move(navigation), .interaction = std::move(interaction)};
}

}  // namespace

PresentationNavigation CreatePresentationNavigation(int32_t documentType, const NavigationContext& context) {
    switch (documentType) {
        case kMorenDocumentType: return CreateMoren(context);
        case kKestoDocumentType: return CreateKesto(context);
        default: break;
    }
    // Returns a default pair with no navigation and no interaction.
    log::Error("CreatePresentationNavigation: no navigation for document type %s", documentType);
    return {};
}

}  // namespace talvo::viewer
