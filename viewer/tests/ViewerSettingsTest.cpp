/*
 * Checks how ViewerSettings and ViewerStateSettings read their values from an EngineConfig built
 * from JSON text. Each test parses a JSON object through ConfigOf, passes it to a fresh settings
 * object's Read, then inspects the public fields. Three kinds of input are covered: an empty
 * object that must leave each checked default in place, one key at a time set to a non-default
 * value, and values of the wrong JSON kind that must be ignored. The state settings are a separate
 * type, read separately with their own keys.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/config/EngineConfig.h"
#include "viewer/app/ViewerSettings.h"

namespace talvo::viewer {
namespace {

// Parses the text into a fresh config. A parse failure is a non-fatal expectation that names the
// JSON, and the test goes on with that config, so the field checks that follow fail as well.
EngineConfig ConfigOf(const std::string& json) {
    EngineConfig config;
    EXPECT_TRUE(config.LoadString(json)) << json;
    return config;
}

// Reading an empty object must change nothing. The values asserted here are the defaults the next
// test relies on differing from, e.g. the pan spring factor of 0.2 that it replaces with 0.5.
TEST(ViewerSettingsTest, EmptyConfigurationKeepsTheDefaults) {
    ViewerSettings settings;
    settings.Read(ConfigOf("{}"));
    EXPECT_FLOAT_EQ(settings.panSpringFactor, 0.2f);
    EXPECT_EQ(settings.dragMinimumDistance, 15);
    EXPECT_TRUE(settings.assets.downloadsEnabled);
    EXPECT_EQ(settings.assets.maxRetryCount, 10);
    EXPECT_FALSE(settings.useMipmapService);
    EXPECT_EQ(settings.mipmapServiceUrl.back(), '/') << "the search path is appended to it";
    EXPECT_TRUE(settings.autoStartAudioPlayback);
    EXPECT_FLOAT_EQ(settings.morenOverviewZoom, 0.9f);

    // The state settings start with expiry off and an expiry time of 20000 ms, which the last test
    // overrides with a fractional value.
    ViewerStateSettings state;
    state.Read(ConfigOf("{}"));
    EXPECT_FALSE(state.stateExpires);
    EXPECT_FLOAT_EQ(state.stateExpireTimeMs, 20000.0f);
    EXPECT_FALSE(state.useSharedAssets);
}

// Every key reaches its own field: each is set to a value other than its default.
TEST(ViewerSettingsTest, EveryKeyFillsItsField) {
    // The value text is spliced into the JSON raw, so a string value must carry its own quotes.
    // took checks only the one field that the key should fill.
    struct Case {
        const char* key;
        const char* value;
        std::function<bool(const ViewerSettings&)> took;
    };
    // Every value differs from its default, so a key that is ignored or wired to the wrong field
    // fails its took check. Keys named disable_* invert into the field they set: disable_download
    // true must clear downloadsEnabled.
    const Case cases[] = {
        {"viewer.camera.pan.spring_factor", "0.5", [](auto& s) { return s.panSpringFactor == 0.5f; }},
        {"viewer.camera.pan.kesto.bounds_ratio", "2.5", [](auto& s) { return s.kestoPanBoundsRatio == 2.5f; }},
        {"viewer.camera.rotate.snap_threshold", "3", [](auto& s) { return s.rotateSnapThreshold == 3.0f; }},
        {"viewer.camera.zoom.min_spring_factor", "0.25", [](auto& s) { return s.zoomMinSpringFactor == 0.25f; }},
        {"viewer.camera.zoom.max_spring_factor", "0.75", [](auto& s) { return s.zoomMaxSpringFactor == 0.75f; }},
        {"viewer.camera.zoom.kesto.max_size_ratio", "2", [](auto& s) { return s.kestoZoomMaxSizeRatio == 2.0f; }},
        {"viewer.gestures.drag.minimum_distance", "20", [](auto& s) { return s.dragMinimumDistance == 20; }},
        {"viewer.gestures.rotate.minimum_angle", "4.5", [](auto& s) { return s.rotateMinimumAngle == 4.5f; }},
        {"viewer.gestures.pinch.minimum_distance", "0.5", [](auto& s) { return s.pinchMinimumDistance == 0.5f; }},
        {"viewer.assets.disable_download", "true", [](auto& s) { return !s.assets.downloadsEnabled; }},
        {"viewer.assets.disable_video_download", "true", [](auto& s) { return s.disableVideoDownload; }},
        {"viewer.assets.use_cloudfront", "true", [](auto& s) { return s.assets.urlFlags.useCloudfront; }},
        {"viewer.assets.force_https", "true", [](auto& s) { return s.assets.urlFlags.forceHttps; }},
        {"viewer.assets.enable_streaming", "true", [](auto& s) { return s.assets.streamingEnabled; }},
        {"viewer.assets.use_youtube_proxy", "true", [](auto& s) { return s.assets.urlFlags.useYoutubeProxy; }},
        {"viewer.assets.use_mipmap_service", "true", [](auto& s) { return s.useMipmapService; }},
        {"viewer.assets.max_retry_count", "3", [](auto& s) { return s.assets.maxRetryCount == 3; }},
        {"viewer.assets.mipmap_service_url", "\"https://m.invalid/\"",
         [](auto& s) { return s.mipmapServiceUrl == "https://m.invalid/"; }},
        {"viewer.animation.fade_in_duration", "1.5", [](auto& s) { return s.fadeInDuration == 1.5f; }},
        {"viewer.animation.fade_out_duration", "0.5", [](auto& s) { return s.fadeOutDuration == 0.5f; }},
        {"viewer.navigation.fly_to_speed", "2", [](auto& s) { return s.flyToSpeed == 2.0f; }},
        {"viewer.navigation.path_step_speed", "3", [](auto& s) { return s.pathStepSpeed == 3.0f; }},
        {"viewer.navigation.fly_on_single_tap", "true", [](auto& s) { return s.flyOnSingleTap; }},
        {"viewer.navigation.enable_video_playback", "false", [](auto& s) { return !s.enableVideoPlayback; }},
        {"viewer.navigation.enable_audio_playback", "false", [](auto& s) { return !s.enableAudioPlayback; }},
        {"viewer.navigation.auto_start_audio_playback", "false", [](auto& s) { return !s.autoStartAudioPlayback; }},
        {"viewer.navigation.kesto.enable_parent_selection", "true",
         [](auto& s) { return s.kestoEnableParentSelection; }},
        {"viewer.navigation.kesto.zoom_in_snap_ratio", "0.5", [](auto& s) { return s.kestoZoomInSnapRatio == 0.5f; }},
        {"viewer.navigation.kesto.zoom_out_snap_ratio", "2", [](auto& s) { return s.kestoZoomOutSnapRatio == 2.0f; }},
        {"viewer.navigation.kesto.zoom_snap_center_distance_ratio", "0.5",
         [](auto& s) { return s.kestoZoomSnapCenterDistanceRatio == 0.5f; }},
        {"viewer.navigation.kesto.focus_change_pauses_videos", "false",
         [](auto& s) { return !s.kestoFocusChangePausesVideos; }},
        {"viewer.navigation.moren.overview_zoom", "0.5", [](auto& s) { return s.morenOverviewZoom == 0.5f; }},
        {"viewer.view.video.show_embedded_video_play_button", "false",
         [](auto& s) { return !s.showEmbeddedVideoPlayButton; }},
        {"viewer.view.video.show_external_video_play_button", "false",
         [](auto& s) { return !s.showExternalVideoPlayButton; }},
        {"viewer.view.video.on_canvas_playback", "true", [](auto& s) { return s.onCanvasVideoPlayback; }},
    };
    // Each case uses a fresh settings object, so one key's effect cannot leak into the next case's
    // check.
    for (const Case& c : cases) {
        ViewerSettings settings;
        // Builds e.g. {"viewer.navigation.fly_to_speed": 2}. The whole dotted name is a single
        // JSON member, not a path through nested objects.
        settings.Read(ConfigOf(std::string("{\"") + c.key + "\": " + c.value + "}"));
        // Streaming the key into the failure message makes a failing case name itself.
        EXPECT_TRUE(c.took(settings)) << c.key;
    }
}

// Each value has the wrong JSON kind for its field: a quoted number for an integer, 1 for a
// boolean, null for a float and a number for a string. Read must skip each one rather than convert
// it, so all four fields keep their defaults.
TEST(ViewerSettingsTest, AValueOfAnotherKindKeepsTheDefault) {
    ViewerSettings settings;
    settings.Read(ConfigOf(R"({"viewer.gestures.drag.minimum_distance": "20",
                                "viewer.navigation.fly_on_single_tap": 1,
                                "viewer.camera.pan.spring_factor": null,
                                "viewer.assets.mipmap_service_url": 5})"));
    EXPECT_EQ(settings.dragMinimumDistance, 15);
    EXPECT_FALSE(settings.flyOnSingleTap);
    EXPECT_FLOAT_EQ(settings.panSpringFactor, 0.2f);
    // Compared with the named default constant rather than a literal, so the check follows that
    // constant.
    EXPECT_EQ(settings.mipmapServiceUrl, kDefaultMipmapServiceUrl);
}

// The expiry time 1500.5 keeps its fraction, so this key is read as a floating-point number and
// not truncated to an integer.
TEST(ViewerSettingsTest, StateKeysTakeFractionalAgeLimits) {
    ViewerStateSettings state;
    // use_shared_assets sits under the viewer.assets prefix, yet here it is the state settings
    // that pick it up.
    state.Read(ConfigOf(R"({"viewer.state.expires": true, "viewer.state.expire_time": 1500.5,
                            "viewer.assets.use_shared_assets": true})"));
    EXPECT_TRUE(state.stateExpires);
    EXPECT_FLOAT_EQ(state.stateExpireTimeMs, 1500.5f);
    EXPECT_TRUE(state.useSharedAssets);
}

}  // namespace
}  // namespace talvo::viewer
