#pragma once
// The sizes behind a vector graphic's bitmap substitutes: the impostor picture (at most 256 pixels
// on its longer side) and the rectangle of model space it shows, the height of a picture rendered
// at a given width, and the render-target size a converter needs for it.

#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>

#include "foundation/types/Bounds2D.h"
#include "image/data/ImageData.h"

namespace talvo::xvg {

inline constexpr int32_t kImpostorMaxPixels = 256;
// The impostor file in a model's folder; the number changes whenever older impostors must be
// rendered again.
inline constexpr const char* kImpostorFileName = "impostor-v13.png";

struct ImpostorGeometry {
    glm::ivec2 pixelSize{kImpostorMaxPixels};
    // The rectangle of model space the picture shows: the picture's aspect ratio, covering the
    // model's bounds, centred on them.
    glm::vec2 size{0.0f};
};

// From the model's bounds in pixels. Bounds without area give the full square picture.
ImpostorGeometry ComputeImpostorGeometry(const TBounds2D<float>& modelBounds);

// The view of an impostor render around `centre`: y grows downwards, as on screen (min is the
// top-left corner).
TBounds2D<float> ImpostorViewRect(glm::vec2 centre, glm::vec2 size);

// The height of a picture `width` pixels wide of the bounds' aspect ratio, truncated; 0 when the
// bounds have no area.
int32_t PictureHeightForWidth(int32_t width, const TBounds2D<float>& bounds);

// The size a render target of `current` size (none yet) must have to hold a w x h picture: kept
// while it is large enough both ways, else exactly w x h.
glm::ivec2 TargetSizeFor(std::optional<glm::ivec2> current, int32_t w, int32_t h);

// How a read-back picture's rows are ordered.
enum class RowOrder : uint8_t { TopDown, BottomUp };

// Rows as image files store them: the top row first.
void PutTopRowFirst(image::ImageData& pixels, RowOrder order);

}  // namespace talvo::xvg
