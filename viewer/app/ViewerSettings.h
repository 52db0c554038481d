#pragma once
// The viewer's "viewer.*" settings, read once from the engine configuration when the application
// starts and then copied by value to everything that uses them. A key that is missing, null or of
// another kind keeps its default; later changes of the configuration are not seen.

#include <cstdint>
#include <string>

#include "viewer/assetmanager/AssetManager.h"

namespace talvo {
class EngineConfig;
}

namespace talvo::viewer {

// Where the mipmap cache service is asked when "viewer.assets.use_mipmap_service" is set; the search
// path is appended to it directly, hence the closing '/'.
inline constexpr const char* kDefaultMipmapServiceUrl = "https://mipmaps.talvo.invalid/";

struct ViewerSettings {
    float panSpringFactor = 0.2f;            // viewer.camera.pan.spring_factor
    float kestoPanBoundsRatio = 1.1f;        // viewer.camera.pan.kesto.bounds_ratio
    float rotateSnapThreshold = 1.0f;        // viewer.camera.rotate.snap_threshold
    float zoomMinSpringFactor = 1.0f;        // viewer.camera.zoom.min_spring_factor
    float zoomMaxSpringFactor = 1.0f;        // viewer.camera.zoom.max_spring_factor
    float kestoZoomMaxSizeRatio = 1.05f;     // viewer.camera.zoom.kesto.max_size_ratio
    int32_t dragMinimumDistance = 15;        // viewer.gestures.drag.minimum_distance
    float rotateMinimumAngle = 10.0f;        // viewer.gestures.rotate.minimum_angle
    float pinchMinimumDistance = 0.05f;      // viewer.gestures.pinch.minimum_distance
    // viewer.assets.disable_download, enable_streaming, max_retry_count, force_https, use_cloudfront,
    // use_youtube_proxy, and the asset hosts: what the asset manager is given for every document.
    AssetManagerSettings assets;
    bool disableVideoDownload = false;       // viewer.assets.disable_video_download
    bool useMipmapService = false;           // viewer.assets.use_mipmap_service
    std::string mipmapServiceUrl = kDefaultMipmapServiceUrl;  // viewer.assets.mipmap_service_url
    float fadeInDuration = 0.3f;             // viewer.animation.fade_in_duration, seconds
    float fadeOutDuration = 0.0f;            // viewer.animation.fade_out_duration, seconds
    float flyToSpeed = 1.0f;                 // viewer.navigation.fly_to_speed
    float pathStepSpeed = 1.0f;              // viewer.navigation.path_step_speed
    bool flyOnSingleTap = false;             // viewer.navigation.fly_on_single_tap
    bool enableVideoPlayback = true;         // viewer.navigation.enable_video_playback
    bool enableAudioPlayback = true;         // viewer.navigation.enable_audio_playback
    bool autoStartAudioPlayback = true;      // viewer.navigation.auto_start_audio_playback
    bool kestoEnableParentSelection = false; // viewer.navigation.kesto.enable_parent_selection
    float kestoZoomInSnapRatio = 0.6f;       // viewer.navigation.kesto.zoom_in_snap_ratio
    float kestoZoomOutSnapRatio = 1.6f;      // viewer.navigation.kesto.zoom_out_snap_ratio
    float kestoZoomSnapCenterDistanceRatio = 0.2f;  // viewer.navigation.kesto.zoom_snap_center_distance_ratio
    bool kestoFocusChangePausesVideos = true;       // viewer.navigation.kesto.focus_change_pauses_videos
    float morenOverviewZoom = 0.9f;                 // viewer.navigation.moren.overview_zoom
    bool showEmbeddedVideoPlayButton = true;        // viewer.view.video.show_embedded_video_play_button
    bool showExternalVideoPlayButton = true;        // viewer.view.video.show_external_video_play_button
    bool onCanvasVideoPlayback = false;             // viewer.view.video.on_canvas_playback

    void Read(const EngineConfig& config);
};

// The settings of the application itself: the saved state's age limit and where local documents
// find their media.
struct ViewerStateSettings {
    bool stateExpires = false;         // viewer.state.expires
    float stateExpireTimeMs = 20000.0f;  // viewer.state.expire_time, milliseconds
    bool useSharedAssets = false;      // viewer.assets.use_shared_assets: media in the data folder

    void Read(const EngineConfig& config);
};

}  // namespace talvo::viewer
