#pragma once
// The arithmetic of an on-canvas video and its control overlay, kept apart from the drawing: how a
// video is fitted into its object, where the overlay's controls lie, how the controls fade after
// the last pointer activity, what the mute button sets and what the seek bar shows.

#include <cstdint>

#include <glm/vec2.hpp>

#include "foundation/types/Bounds2D.h"

namespace talvo::common {

// Sizes of the overlay's controls, in overlay units.
struct VideoOverlayLayout {
    float barInset = 8.0f;
    float barHeight = 40.0f;
    float shadeHeight = 56.0f;
    float centreWidth = 95.0f;
    float centreHeight = 57.0f;
    float playWidth = 40.0f;
    float buttonHeight = 32.0f;
    float muteWidth = 32.0f;
    float muteHeight = 32.0f;
    float seekExtraHeight = 0.0f;
    float seekPadding = 1.0f;
};

// The overlay is laid out at this many times the canvas size of the video and drawn scaled down.
inline constexpr float kOverlayScale = 0.4f;

// The largest rectangle of the video's aspect ratio centred in an object of `objectSize`; the
// object's own bounds when the video has no size.
TBounds2D<float> FitVideo(glm::vec2 objectSize, int32_t videoWidth, int32_t videoHeight);

struct VideoOverlayGeometry {
    glm::vec2 size{0.0f};
    glm::vec2 centreButton{0.0f};
    glm::vec2 barPosition{0.0f};
    glm::vec2 barSize{0.0f};
};
VideoOverlayGeometry LayOutOverlay(glm::vec2 size, const VideoOverlayLayout& layout);

// Opacity of the controls `sinceActivity` seconds after the pointer last moved: whole for 1.1 s,
// fading over the next 0.3 s, gone after 1.4 s while playing.
float ControlsOpacity(double sinceActivity, bool playing);

// The mute button: silence from any level, and back to full from silence.
inline float NextMuteVolume(float volume) { return volume <= 0.0f ? 1.0f : 0.0f; }

// The seek bar's value, 0 to 1; 0 while the duration is unknown (0).
float SeekBarValue(int32_t positionMs, int32_t durationMs);

}  // namespace talvo::common
