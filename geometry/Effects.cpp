/*
 * Maps stored blend-mode codes to the enum, bounds a filter's box-pass count, and works out how
 * far filters spread beyond the picture they are given. FilterReach uses FilterPasses, so the
 * reach matches the passes actually drawn, and EffectsReach adds the reaches of each filter in
 * turn.
 */
#include "geometry/Effects.h"

#include <algorithm>
#include <cmath>

namespace talvo::geometry {

BlendMode BlendModeFromCode(uint8_t code) {
    // Codes below Normal or above Hardlight fall back to Normal: 0 and 15 both give Normal, 13
    // gives Overlay.
    if (code < static_cast<uint8_t>(BlendMode::Normal) || code > static_cast<uint8_t>(BlendMode::Hardlight)) {
        return BlendMode::Normal;
    }
    return static_cast<BlendMode>(code);
}

// Passes stored as 0 become 1 and anything above 15 becomes 15, for example 200 gives 15.
int32_t FilterPasses(const Filter& filter) { return std::clamp<int32_t>(filter.passes, 1, 15); }

glm::vec2 FilterReach(const Filter& filter) {
    switch (filter.kind) {
        case FilterKind::ColorMatrix:
        case FilterKind::Convolution:
            return glm::vec2(0.0f);
        default:
            break;
    }
    // Inside the outline (and not over it as well): cut to the picture it was given.
    if (filter.inner && !filter.onTop) return glm::vec2(0.0f);
    const auto finite = [](float v) { return std::isfinite(v) ? std::abs(v) : 0.0f; };
    const float passes = static_cast<float>(FilterPasses(filter));
    // Each pass spreads half a box per side: 3 passes of blurX 4 reach 6 along x; a negative blur
    // counts by its magnitude, a non-finite one as 0.
    glm::vec2 reach(passes * finite(filter.blurX) * 0.5f, passes * finite(filter.blurY) * 0.5f);
    if (filter.kind != FilterKind::Blur && filter.kind != FilterKind::Glow) {
        const float distance = finite(filter.distance);
        const float angle = std::isfinite(filter.angle) ? filter.angle : 0.0f;
        // The offset is split into its per-axis lengths: distance 10 at angle π/2 adds about 0 on
        // x and 10 on y.
        reach += distance * glm::vec2(std::abs(std::cos(angle)), std::abs(std::sin(angle)));
    }
    return reach;
}

glm::vec2 EffectsReach(const EntityEffects& effects) {
    glm::vec2 reach(0.0f);
    for (const Filter& filter : effects.filters) reach += FilterReach(filter);
    return reach;
}

}  // namespace talvo::geometry
