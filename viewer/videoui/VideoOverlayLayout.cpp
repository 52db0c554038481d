/*
 * Layout helpers for the video overlay: the video's largest aspect-correct rectangle, where the
 * centre button and seek bar go, the controls' fade and the seek bar's fill.
 */
#include "viewer/videoui/VideoOverlayLayout.h"

#include <algorithm>
#include <cmath>

namespace talvo::common {

TBounds2D<float> FitVideo(glm::vec2 objectSize, int32_t videoWidth, int32_t videoHeight) {
    float width = objectSize.x;
    float height = objectSize.y;
    if (videoWidth > 0 && videoHeight > 0) {
        const auto vw = static_cast<float>(videoWidth);
        const auto vh = static_cast<float>(videoHeight);
        // Compares aspect ratios without dividing: a 200x100 object with a 1920x1080 video keeps
        // height 100 and narrows to width about 177.8, centred on the origin. A video without a
        // positive size fills the whole object.
        if (height * vw <= width * vh) {
            width = height * vw / vh;
        } else {
            height = width * vh / vw;
        }
    }
    return TBounds2D<float>(glm::vec2(-width / 2.0f, -height / 2.0f), glm::vec2(width / 2.0f, height / 2.0f));
}

VideoOverlayGeometry LayOutOverlay(glm::vec2 size, const VideoOverlayLayout& layout) {
    VideoOverlayGeometry geometry;
    geometry.size = size;
    geometry.centreButton = {(size.x - layout.centreWidth) / 2.0f, (size.y - layout.centreHeight) / 2.0f};
    geometry.barPosition = {layout.barInset, size.y - layout.barHeight};
    geometry.barSize = {size.x - 2.0f * layout.barInset, layout.barHeight};
    return geometry;
}

float ControlsOpacity(double sinceActivity, bool playing) {
    if (sinceActivity > 1.4 && playing) return 0.0f;
    if (sinceActivity <= 1.1) return 1.0f;
    // At 1.25 seconds the fade is 0.5 and the opacity 1 - 0.125 = 0.875.
    const double fade = (sinceActivity - 1.1) / 0.3;
    const double opacity = 1.0 - fade * fade * fade;
    // The end of the fade lands on 0 exactly, not on what rounding leaves of it.
    return opacity < 1e-9 ? 0.0f : static_cast<float>(opacity);
}

float SeekBarValue(int32_t positionMs, int32_t durationMs) {
    // A video whose length is unknown shows an empty bar rather than dividing by zero.
    if (durationMs <= 0) return 0.0f;
    // 30000 of 120000 ms gives 0.25; positions past either end clamp to 0 or 1.
    return std::clamp(static_cast<float>(positionMs) / static_cast<float>(durationMs), 0.0f, 1.0f);
}

}  // namespace talvo::common
