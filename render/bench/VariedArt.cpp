#include "render/bench/VariedArt.h"

#include <algorithm>
#include <cmath>

#include "render/bench/SwfBits.h"

namespace talvo::render::bench {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kTwips = 20;
// The gradient square of the file format, in twips, centred on the origin.
constexpr double kGradientHalf = 16384.0;

class Random {
public:
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    double Unit() { return static_cast<double>(Next() % 1000000u) / 1000000.0; }
    double Between(double low, double high) { return low + (high - low) * Unit(); }
    uint8_t Byte() { return static_cast<uint8_t>(Next() >> 24); }
    ArtColour Colour() { return {Byte(), Byte(), Byte(), 255}; }

private:
    uint32_t state_;
};

int32_t Fixed(double value) { return static_cast<int32_t>(std::lround(value * 65536.0)); }

// A MATRIX record: scale and rotation (16.16) and a translation in twips.
void Matrix(BitWriter& w, double a, double b, double c, double d, int32_t tx, int32_t ty) {
    w.Align();
    w.Bits(1, 1);
    const int32_t scaleBits = BitWriter::SignedBits({Fixed(a), Fixed(d)});
    w.Bits(static_cast<uint32_t>(scaleBits), 5);
    w.Signed(Fixed(a), scaleBits);
    w.Signed(Fixed(d), scaleBits);
    w.Bits(1, 1);
    const int32_t rotateBits = BitWriter::SignedBits({Fixed(b), Fixed(c)});
    w.Bits(static_cast<uint32_t>(rotateBits), 5);
    w.Signed(Fixed(b), rotateBits);
    w.Signed(Fixed(c), rotateBits);
    const int32_t translateBits = BitWriter::SignedBits({tx, ty});
    w.Bits(static_cast<uint32_t>(translateBits), 5);
    w.Signed(tx, translateBits);
    w.Signed(ty, translateBits);
    w.Align();
}

void Rgba(BitWriter& w, const ArtColour& c) {
    w.U8(c.r);
    w.U8(c.g);
    w.U8(c.b);
    w.U8(c.a);
}

std::vector<uint8_t> DefineShape(const ArtShape& shape, uint16_t id) {
    BitWriter w;
    w.U16(id);
    int32_t x0 = shape.startX, x1 = shape.startX, y0 = shape.startY, y1 = shape.startY;
    for (size_t i = 0; i < shape.curves.size(); i += 2) {
        x0 = std::min(x0, shape.curves[i]);
        x1 = std::max(x1, shape.curves[i]);
        y0 = std::min(y0, shape.curves[i + 1]);
        y1 = std::max(y1, shape.curves[i + 1]);
    }
    const int32_t half = shape.lineWidth / 2 + 1;
    w.Rect(x0 - half, x1 + half, y0 - half, y1 + half);
    w.U8(1);  // one fill style
    if (shape.fill == ArtFill::Solid) {
        w.U8(0x00);
        Rgba(w, shape.colour);
    } else {
        w.U8(shape.fill == ArtFill::Linear ? 0x10 : 0x12);
        const double s = shape.gradientScale;
        Matrix(w, s * std::cos(shape.gradientAngle), s * std::sin(shape.gradientAngle),
               -s * std::sin(shape.gradientAngle), s * std::cos(shape.gradientAngle), 0, 0);
        w.Bits(0, 2);  // pad
        w.Bits(0, 2);  // sRGB
        w.Bits(static_cast<uint32_t>(shape.stops.size()), 4);
        for (const ArtStop& stop : shape.stops) {
            w.U8(stop.ratio);
            Rgba(w, stop.colour);
        }
    }
    w.U8(1);  // one line style
    w.U16(shape.lineWidth);
    Rgba(w, shape.lineColour);
    w.Bits(1, 4);  // fill bits
    w.Bits(1, 4);  // line bits
    // Style change: line style, fill style 1 (the right of a clockwise outline), move to.
    w.Bits(0, 1);
    w.Bits(0b01101, 5);
    const int32_t moveBits = BitWriter::SignedBits({shape.startX, shape.startY});
    w.Bits(static_cast<uint32_t>(moveBits), 5);
    w.Signed(shape.startX, moveBits);
    w.Signed(shape.startY, moveBits);
    w.Bits(1, 1);  // fill style 1
    w.Bits(1, 1);  // line style 1
    int32_t px = shape.startX, py = shape.startY;
    for (size_t i = 0; i < shape.curves.size(); i += 4) {
        const int32_t cdx = shape.curves[i] - px, cdy = shape.curves[i + 1] - py;
        const int32_t adx = shape.curves[i + 2] - shape.curves[i], ady = shape.curves[i + 3] - shape.curves[i + 1];
        const int32_t bits = BitWriter::SignedBits({cdx, cdy, adx, ady});
        w.Bits(1, 1);  // edge
        w.Bits(0, 1);  // curved
        w.Bits(static_cast<uint32_t>(bits - 2), 4);
        for (int32_t v : {cdx, cdy, adx, ady}) w.Signed(v, bits);
        px = shape.curves[i + 2];
        py = shape.curves[i + 3];
    }
    w.Bits(0, 6);  // end of shape
    w.Align();
    return w.bytes;
}

std::vector<uint8_t> PlaceShape(const ArtShape& shape, uint16_t id) {
    BitWriter w;
    w.U8(0x06);  // character and matrix
    w.U16(id);   // depth
    w.U16(id);
    const double c = shape.scale * std::cos(shape.rotation), s = shape.scale * std::sin(shape.rotation);
    Matrix(w, c, s, -s, c, shape.x, shape.y);
    return w.bytes;
}

void SetSource(cairo_t* cairo, const ArtColour& c) {
    cairo_set_source_rgba(cairo, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

}  // namespace

VariedArt MakeVariedArt(int32_t count, uint32_t seed) {
    VariedArt art;
    Random random(seed);
    const double stageArea = static_cast<double>(art.widthPixels) * art.heightPixels;
    // Shapes shrink as they grow in number, so that together they cover the stage about once.
    const double radius = std::max(8.0, 0.6 * std::sqrt(stageArea / std::max(count, 1))) * kTwips;
    art.shapes.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        ArtShape shape;
        const int32_t curves = 5 + static_cast<int32_t>(random.Next() % 4u);
        const double start = random.Between(0.0, 2.0 * kPi);
        auto at = [&](double angle, double r) {
            return std::pair{static_cast<int32_t>(std::lround(r * std::cos(angle))),
                             static_cast<int32_t>(std::lround(r * std::sin(angle)))};
        };
        const auto [sx, sy] = at(start, radius * random.Between(0.6, 1.0));
        shape.startX = sx;
        shape.startY = sy;
        for (int32_t k = 1; k <= curves; ++k) {
            const double angle = start + 2.0 * kPi * k / curves;
            const auto [cx, cy] = at(angle - kPi / curves, radius * random.Between(0.8, 1.4));
            const auto [x, y] = k == curves ? std::pair{sx, sy} : at(angle, radius * random.Between(0.6, 1.0));
            shape.curves.insert(shape.curves.end(), {cx, cy, x, y});
        }
        shape.fill = static_cast<ArtFill>(i % 3);
        shape.colour = random.Colour();
        if (shape.fill != ArtFill::Solid) {
            const int32_t stops = 3 + static_cast<int32_t>(random.Next() % 2u);
            for (int32_t k = 0; k < stops; ++k) {
                shape.stops.push_back({static_cast<uint8_t>(255 * k / (stops - 1)), k == 1 ? shape.colour : random.Colour()});
            }
            shape.gradientScale = 2.4 * radius / (2.0 * kGradientHalf);
            shape.gradientAngle = random.Between(0.0, kPi);
        }
        shape.lineWidth = static_cast<uint16_t>(20 + random.Next() % 21u);
        shape.lineColour = {static_cast<uint8_t>(random.Byte() / 4), static_cast<uint8_t>(random.Byte() / 4),
                            static_cast<uint8_t>(random.Byte() / 4), 255};
        shape.rotation = random.Between(0.0, 2.0 * kPi);
        shape.scale = random.Between(0.5, 1.5);
        shape.x = static_cast<int32_t>(random.Between(0.0, art.widthPixels * kTwips));
        shape.y = static_cast<int32_t>(random.Between(0.0, art.heightPixels * kTwips));
        art.shapes.push_back(std::move(shape));
    }
    return art;
}

std::vector<uint8_t> WriteVariedArtSwf(const VariedArt& art) {
    std::vector<uint8_t> tags;
    Tag(tags, 9, {255, 255, 255});  // background
    for (size_t i = 0; i < art.shapes.size(); ++i) {
        Tag(tags, 32, DefineShape(art.shapes[i], static_cast<uint16_t>(i + 1)));
    }
    for (size_t i = 0; i < art.shapes.size(); ++i) {
        Tag(tags, 26, PlaceShape(art.shapes[i], static_cast<uint16_t>(i + 1)));
    }
    Tag(tags, 1, {});
    Tag(tags, 0, {});
    return SwfFile(tags, art.widthPixels, art.heightPixels);
}

void DrawVariedArtWithCairo(const VariedArt& art, cairo_t* cairo) {
    cairo_save(cairo);
    cairo_set_source_rgb(cairo, 1, 1, 1);
    cairo_paint(cairo);
    cairo_scale(cairo, 1.0 / kTwips, 1.0 / kTwips);
    cairo_set_line_join(cairo, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cairo, CAIRO_LINE_CAP_ROUND);
    for (const ArtShape& shape : art.shapes) {
        cairo_save(cairo);
        cairo_translate(cairo, shape.x, shape.y);
        cairo_rotate(cairo, shape.rotation);
        cairo_scale(cairo, shape.scale, shape.scale);
        cairo_move_to(cairo, shape.startX, shape.startY);
        double px = shape.startX, py = shape.startY;
        for (size_t i = 0; i < shape.curves.size(); i += 4) {
            const double cx = shape.curves[i], cy = shape.curves[i + 1];
            const double x = shape.curves[i + 2], y = shape.curves[i + 3];
            // The quadratic curve as the cubic Cairo draws.
            cairo_curve_to(cairo, px + 2.0 / 3.0 * (cx - px), py + 2.0 / 3.0 * (cy - py), x + 2.0 / 3.0 * (cx - x),
                           y + 2.0 / 3.0 * (cy - y), x, y);
            px = x;
            py = y;
        }
        cairo_close_path(cairo);
        if (shape.fill == ArtFill::Solid) {
            SetSource(cairo, shape.colour);
            cairo_fill_preserve(cairo);
        } else {
            cairo_pattern_t* pattern = shape.fill == ArtFill::Linear
                                           ? cairo_pattern_create_linear(-kGradientHalf, 0, kGradientHalf, 0)
                                           : cairo_pattern_create_radial(0, 0, 0, 0, 0, kGradientHalf);
            for (const ArtStop& stop : shape.stops) {
                cairo_pattern_add_color_stop_rgba(pattern, stop.ratio / 255.0, stop.colour.r / 255.0,
                                                  stop.colour.g / 255.0, stop.colour.b / 255.0, stop.colour.a / 255.0);
            }
            const double s = shape.gradientScale;
            cairo_matrix_t gradient;
            cairo_matrix_init(&gradient, s * std::cos(shape.gradientAngle), s * std::sin(shape.gradientAngle),
                              -s * std::sin(shape.gradientAngle), s * std::cos(shape.gradientAngle), 0, 0);
            // A pattern's matrix maps user space to the pattern's.
            cairo_matrix_invert(&gradient);
            cairo_pattern_set_matrix(pattern, &gradient);
            cairo_set_source(cairo, pattern);
            cairo_fill_preserve(cairo);
            cairo_pattern_destroy(pattern);
        }
        cairo_set_line_width(cairo, shape.lineWidth);
        SetSource(cairo, shape.lineColour);
        cairo_stroke(cairo);
        cairo_restore(cairo);
    }
    cairo_restore(cairo);
}

}  // namespace talvo::render::bench
