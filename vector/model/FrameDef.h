#pragma once
// The vector-graphics model of one SWF file's first frame: shapes, fonts, texts, images, sprites
// and buttons by character id, the stage's display list and the stage size. Geometry, matrix
// translations and text positions are in pixels; shape and text bounds and the stage size in twips;
// image sizes in pixels. Character ids are 32-bit: SWF ids zero-extended, glyph shapes from 65536.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/mat3x3.hpp>

#include "foundation/path/Path.h"
#include "foundation/types/Bounds2D.h"
#include "foundation/types/Color.h"
#include "geometry/Effects.h"
#include "geometry/Shape2D.h"
#include "vector/model/ShapeTable.h"

namespace talvo::xvg {

// Ids of shapes made for font glyphs start here, above every SWF character id.
inline constexpr int32_t kFirstGlyphShapeId = 0x10000;

// How deep the placements of a frame are followed wherever they are walked: sprites inside sprites,
// and clip masks inside clip masks along one branch. A file may chain a sprite placing another
// 100,000 times over; what lies deeper is left out (and said so) rather than walked on the stack.
// The mask limit stays below the 127 nested masks the canvas's stencil can count.
inline constexpr int32_t kMaxSpriteNesting = 64;
inline constexpr int32_t kMaxClipNesting = 64;

struct FontDef {
    // Glyph index to the id of the shape holding its outline (which may not exist when the font
    // has no outline at that index).
    std::unordered_map<int32_t, int32_t> glyphShapes;
    int32_t fontId = 0;
};

struct TextGlyph {
    float x = 0.0f;      // pen x of the glyph origin in pixels (text space)
    float y = 0.0f;      // baseline y in pixels
    float scale = 0.0f;  // the glyph shape times this is the glyph in pixels
    int32_t fontId = 0;
    int32_t glyphIndex = 0;
    uint32_t color = 0x000000FF;  // 0xRRGGBBAA
};
static_assert(sizeof(TextGlyph) == 24, "glyphs are stored as raw 24-byte records");

struct TextDef {
    std::vector<TextGlyph> glyphs;
    glm::mat3 matrix{1.0f};  // translation in pixels
    TBounds2D<float> bounds;  // twips
    int32_t id = 0;
};

struct ImageDef {
    Path path;  // "<id>.jpg", ".png" or ".gif" in the image folder
    int32_t width = 0;
    int32_t height = 0;
};

enum class InstanceKind : uint8_t { None = 0, Shape = 1, Text = 2, Sprite = 3, Image = 4 };

struct InstanceDef {
    glm::mat3 matrix{1.0f};  // translation in pixels
    Cxform colorTransform;
    int32_t characterId = 0;
    uint16_t depth = 0;
    uint16_t clipDepth = 0;  // 0: ordinary; else a mask for the objects above it up to this depth
    InstanceKind kind = InstanceKind::None;
    geometry::EntityEffects effects;  // filters and blend mode of the placement
};

struct SpriteDef {
    std::string name;
    std::vector<InstanceDef> displayList;  // a sprite's first frame, a button's up state
    std::string linkUrl;  // a button: the address its first GETURL action opens; empty for none
};

struct FrameDef {
    FrameDef() = default;
    FrameDef(FrameDef&&) = default;
    FrameDef& operator=(FrameDef&&) = default;
    FrameDef(const FrameDef&) = delete;
    FrameDef& operator=(const FrameDef&) = delete;

    ShapeTable shapes;
    std::unordered_map<int32_t, FontDef> fonts;
    std::unordered_map<int32_t, TextDef> texts;
    std::unordered_map<int32_t, ImageDef> images;
    std::unordered_map<int32_t, SpriteDef> sprites;
    std::vector<InstanceDef> displayList;  // stably sorted by depth
    float width = 0.0f;   // twips
    float height = 0.0f;  // twips
    // What the frame's drawing may cover, in pixels (ComputeFrameBounds says how): beyond the
    // frame's bounds where filters spread and strokes reach. Empty until the bounds are computed.
    TBounds2D<float> drawnBounds;
};

}  // namespace talvo::xvg
