#pragma once
// Which level of a tiled image a draw shows and which tiles it asks for, decided before anything
// is drawn. The smallest level that still covers the image's size on screen is wanted; while its
// tiles over the visible part stream in, the nearest level loaded there stands in (a finer one
// before a coarser one) and the next step towards the wanted level is requested: the wanted level
// itself when a finer one stands in, else the level just finer than the coarse one found, so a
// missing level is approached one step at a time from the coarse side.
//
// The choice reads the image only through TileLevels and changes nothing; the caller touches the
// image beforehand when its small levels are missing, and makes the request afterwards.

#include <cstdint>
#include <optional>

#include <glm/vec2.hpp>

#include "foundation/types/Bounds2D.h"
#include "foundation/types/IntegerGeometry.h"

namespace talvo::render {

// What the choice reads of a tiled image's pyramid; level 0 is the largest.
class TileLevels {
public:
    virtual ~TileLevels() = default;
    virtual int32_t GetLevelCount() const = 0;
    virtual Size2i GetLevelSize(int32_t level) const = 0;
    // Whether every tile of the level over the visible part is loaded.
    virtual bool AreTilesLoaded(int32_t level) const = 0;
};

// What one draw of the image sees of it.
struct TileView {
    // The small levels every other level falls back on, read after touching the image.
    bool staticLevelsLoaded = false;
    bool failed = false;
    Size2i imageSize;
    // The whole image's extent on screen, in pixels.
    glm::vec2 screenSize{0.0f};
    // The part of the image shown, in image pixels; may reach beyond the image when it repeats.
    TBounds2D<float> visibleRect;
    bool repeat = false;
};

enum class TileShow : uint8_t {
    Nothing,      // nothing of the image is visible, or it has no levels
    Placeholder,  // the small levels are not here yet
    Level,        // the tiles of `drawLevel`
};

// Tiles of one level over the visible part, to be streamed in.
struct TileRequest {
    int32_t level = 0;
    TBounds2D<float> rect;
    bool repeat = false;

    bool operator==(const TileRequest&) const = default;
};

struct TileChoice {
    TileShow show = TileShow::Nothing;
    int32_t wantedLevel = -1;
    // The level found loaded over the visible part; -1 when none is.
    int32_t loadedLevel = -1;
    // The level drawn: the loaded one, or the wanted one when none is loaded.
    int32_t drawLevel = -1;
    std::optional<TileRequest> request;
    // The image is still loading: the frame is not complete.
    bool contentPending = false;
    // Another level than the wanted one stands in.
    bool belowDesiredQuality = false;

    // The wanted level is there for everything visible.
    bool IsComplete() const { return show != TileShow::Level || loadedLevel == wantedLevel; }
};

// The smallest level at least as large as the on-screen size in both directions; level 0 when none is.
[[nodiscard]] int32_t WantedTileLevel(const TileLevels& levels, glm::vec2 screenSize);

[[nodiscard]] TileChoice ChooseTiles(const TileLevels& levels, const TileView& view);

}  // namespace talvo::render
