#pragma once
// Varied vector art for the benchmarks: `count` curved closed shapes over a 1280 x 720 stage, each
// with a colour of its own, a third filled solid and two thirds with a linear or radial gradient of
// their own stops, all stroked, each placed with its own rotation and scale. Shapes keep the size of
// art as people draw it whatever their number (a radius of 11 to 44 px, scaled 0.3 to 1.5):
// 1,000 cover the stage about twice, 10,000 about 20 times. One definition gives
// both the SWF file the program reads and the same paths, fills and strokes drawn with Cairo, so
// that the two draw exactly the same picture.

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace talvo::render::bench {

struct ArtColour {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct ArtStop {
    uint8_t ratio = 0;  // 0..255 along the gradient
    ArtColour colour;
};

enum class ArtFill : uint8_t { Solid, Linear, Radial };

struct ArtShape {
    // A closed outline of quadratic curves in twips around (0, 0): start, then (control, anchor)
    // pairs, the last anchor back at the start.
    int32_t startX = 0, startY = 0;
    std::vector<int32_t> curves;  // cx, cy, x, y per curve, absolute
    ArtFill fill = ArtFill::Solid;
    ArtColour colour;             // the solid fill
    std::vector<ArtStop> stops;   // the gradient's
    double gradientScale = 1.0;   // the gradient square (32,768 twips a side) times this
    double gradientAngle = 0.0;   // radians
    uint16_t lineWidth = 20;      // twips
    ArtColour lineColour;
    // Placement: rotation (radians), uniform scale, translation in twips.
    double rotation = 0.0, scale = 1.0;
    int32_t x = 0, y = 0;
};

struct VariedArt {
    int32_t widthPixels = 1280;
    int32_t heightPixels = 720;
    std::vector<ArtShape> shapes;  // in depth order
};

// The same art for the same count and seed.
VariedArt MakeVariedArt(int32_t count, uint32_t seed = 1);

// An uncompressed SWF 8 file: one DEFINESHAPE3 and one PLACEOBJECT2 a shape, one frame.
std::vector<uint8_t> WriteVariedArtSwf(const VariedArt& art);

// The art back from a file WriteVariedArtSwf wrote, as a program drawing it would read it; nothing
// for any other file.
std::optional<VariedArt> ReadVariedArtSwf(const std::vector<uint8_t>& bytes);

// Draws the art over a white background into `cairo`, whose surface is widthPixels x heightPixels.
void DrawVariedArtWithCairo(const VariedArt& art, cairo_t* cairo);

}  // namespace talvo::render::bench
