/*
 * Copies configuration values into the settings structs. Each ReadKey overload asks EngineConfig
 * for the kind matching its field and assigns only when a value comes back, so missing keys and
 * keys of another kind leave the field as it was. The asset manager's group is the exception: it
 * is replaced as a whole by AssetManagerSettings::FromConfig.
 */
#include "viewer/app/ViewerSettings.h"

#include "foundation/config/EngineConfig.h"

namespace talvo::viewer {
namespace {

// The key's value when the configuration has one of the field's kind; the default otherwise.
void ReadKey(const EngineConfig& config, const char* key, float& field) {
    // The overload is chosen by the field's C++ type, so a float field is read only with GetFloat.
    if (auto value = config.GetFloat(key)) field = *value;
}
void ReadKey(const EngineConfig& config, const char* key, int32_t& field) {
    // Used for the integer fields, such as the drag distance.
    if (auto value = config.GetInt(key)) field = *value;
}
void ReadKey(const EngineConfig& config, const char* key, bool& field) {
    // Used for the boolean switches.
    if (auto value = config.GetBool(key)) field = *value;
}
void ReadKey(const EngineConfig& config, const char* key, std::string& field) {
    // Used for text fields, such as the mipmap service URL.
    if (auto value = config.GetString(key)) field = *value;
}

}  // namespace

// Read does not reset the struct first; fields whose keys are absent keep whatever values they
// already had.
void ViewerSettings::Read(const EngineConfig& config) {
    ReadKey(config, "viewer.camera.pan.spring_factor", panSpringFactor);
    ReadKey(config, "viewer.camera.pan.kesto.bounds_ratio", kestoPanBoundsRatio);
    ReadKey(config, "viewer.camera.rotate.snap_threshold", rotateSnapThreshold);
    ReadKey(config, "viewer.camera.zoom.min_spring_factor", zoomMinSpringFactor);
    ReadKey(config, "viewer.camera.zoom.max_spring_factor", zoomMaxSpringFactor);
    ReadKey(config, "viewer.camera.zoom.kesto.max_size_ratio", kestoZoomMaxSizeRatio);
    ReadKey(config, "viewer.gestures.drag.minimum_distance", dragMinimumDistance);
    ReadKey(config, "viewer.gestures.rotate.minimum_angle", rotateMinimumAngle);
    ReadKey(config, "viewer.gestures.pinch.minimum_distance", pinchMinimumDistance);
    // This assignment overwrites every asset field, including any set before Read.
    assets = AssetManagerSettings::FromConfig(config);
    ReadKey(config, "viewer.assets.disable_video_download", disableVideoDownload);
    ReadKey(config, "viewer.assets.use_mipmap_service", useMipmapService);
    ReadKey(config, "viewer.assets.mipmap_service_url", mipmapServiceUrl);
    ReadKey(config, "viewer.animation.fade_in_duration", fadeInDuration);
    ReadKey(config, "viewer.animation.fade_out_duration", fadeOutDuration);
    ReadKey(config, "viewer.navigation.fly_to_speed", flyToSpeed);
    ReadKey(config, "viewer.navigation.path_step_speed", pathStepSpeed);
    ReadKey(config, "viewer.navigation.fly_on_single_tap", flyOnSingleTap);
    ReadKey(config, "viewer.navigation.enable_video_playback", enableVideoPlayback);
    ReadKey(config, "viewer.navigation.enable_audio_playback", enableAudioPlayback);
    ReadKey(config, "viewer.navigation.auto_start_audio_playback", autoStartAudioPlayback);
    ReadKey(config, "viewer.navigation.kesto.enable_parent_selection", kestoEnableParentSelection);
    ReadKey(config, "viewer.navigation.kesto.zoom_in_snap_ratio", kestoZoomInSnapRatio);
    ReadKey(config, "viewer.navigation.kesto.zoom_out_snap_ratio", kestoZoomOutSnapRatio);
    ReadKey(config, "viewer.navigation.kesto.zoom_snap_center_distance_ratio", kestoZoomSnapCenterDistanceRatio);
    ReadKey(config, "viewer.navigation.kesto.focus_change_pauses_videos", kestoFocusChangePausesVideos);
    ReadKey(config, "viewer.navigation.moren.overview_zoom", morenOverviewZoom);
    ReadKey(config, "viewer.view.video.show_embedded_video_play_button", showEmbeddedVideoPlayButton);
    ReadKey(config, "viewer.view.video.show_external_video_play_button", showExternalVideoPlayButton);
    ReadKey(config, "viewer.view.video.on_canvas_playback", onCanvasVideoPlayback);
}

// Read the same way as the main settings, only from a separate group of keys. Init calls this
// without resetting the struct first.
void ViewerStateSettings::Read(const EngineConfig& config) {
    ReadKey(config, "viewer.state.expires", stateExpires);
    // The age limit is read as a float, in milliseconds.
    ReadKey(config, "viewer.state.expire_time", stateExpireTimeMs);
    ReadKey(config, "viewer.assets.use_shared_assets", useSharedAssets);
}

}  // namespace talvo::viewer
