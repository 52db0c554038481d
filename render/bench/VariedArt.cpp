/*
 * Makes a seeded set of closed quadratic-curve shapes, writes them as an SWF file, reads such a
 * file back and draws the same shapes with Cairo, so both renderers can be given one picture.
 * Every outline point is in twips relative to its shape's centre, with curves stored as flat runs
 * of control x, control y, anchor x, anchor y. Each shape's placement adds rotation, uniform scale
 * and a stage position. WriteVariedArtSwf emits all DefineShape bodies, then all PlaceShape
 * bodies, with ids counting from 1. ReadVariedArtSwf accepts only the field layout those two
 * writers produce and pairs placements with shapes in order.
 */
#include "render/bench/VariedArt.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "render/bench/SwfBits.h"

namespace talvo::render::bench {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Twips per pixel: outline points, line widths and placements are all in twips.
constexpr int32_t kTwips = 20;
// The gradient square of the file format, in twips, centred on the origin.
constexpr double kGradientHalf = 16384.0;
// A shape's radius in pixels, before its placement's scale: its anchors lie 0.6 to 1.0 times it
// from its centre, its curves' controls 0.8 to 1.4 times.
constexpr double kMinRadius = 11.0;
constexpr double kMaxRadius = 44.0;

// A 32-bit xorshift generator; the same seed always gives the same sequence, so MakeVariedArt
// repeats its art for a given seed.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Values lie in [0, 1) in steps of one millionth, so Between never quite reaches high.
    double Unit() { return static_cast<double>(Next() % 1000000u) / 1000000.0; }
    double Between(double low, double high) { return low + (high - low) * Unit(); }
    uint8_t Byte() { return static_cast<uint8_t>(Next() >> 24); }
    ArtColour Colour() { return {Byte(), Byte(), Byte(), 255}; }

private:
    uint32_t state_;
};

// 16.16 fixed point, rounded: 1.0 becomes 65536 and 0.5 becomes 32768.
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
    // A stage position of up to 25600 twips needs 16 bits.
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
    // Steps over every point, controls included. A quadratic curve lies within its points' hull,
    // so these bounds hold the whole outline; the stroke is then covered by adding half the line
    // width plus one twip on each side.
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
        // The code follows the fill kind, and ReadShape maps it back the same way.
        w.U8(shape.fill == ArtFill::Linear ? 0x10 : 0x12);
        const double s = shape.gradientScale;
        // The gradient square scaled by gradientScale and turned by gradientAngle about the
        // shape's centre, with no translation.
        Matrix(w, s * std::cos(shape.gradientAngle), s * std::sin(shape.gradientAngle),
               -s * std::sin(shape.gradientAngle), s * std::cos(shape.gradientAngle), 0, 0);
        w.Bits(0, 2);  // pad
        w.Bits(0, 2);  // sRGB
        // A four-bit count, so at most 15 stops fit; MakeVariedArt makes 3 or 4.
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
    // ReadShape rejects any other flag pattern.
    w.Bits(0b01101, 5);
    const int32_t moveBits = BitWriter::SignedBits({shape.startX, shape.startY});
    w.Bits(static_cast<uint32_t>(moveBits), 5);
    w.Signed(shape.startX, moveBits);
    w.Signed(shape.startY, moveBits);
    w.Bits(1, 1);  // fill style 1
    w.Bits(1, 1);  // line style 1
    int32_t px = shape.startX, py = shape.startY;
    // Each edge stores its control as a delta from the pen and its anchor as a delta from the
    // control, all four sharing one width written as bits - 2. SignedBits' minimum of 2 keeps that
    // field from going negative.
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
    // An edge flag of 0 with five clear style flags; the following Align pads the last byte.
    w.Bits(0, 6);  // end of shape
    w.Align();
    return w.bytes;
}

// Depth equals the id, so later shapes lie above earlier ones. The matrix is rotation scaled by
// the shape's scale, translated to its stage position.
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


// Reads back what WriteVariedArtSwf writes, field by field; anything else ends the read.
class BitReader {
public:
    explicit BitReader(const std::vector<uint8_t>& bytes, size_t at = 0) : bytes_(&bytes), at_(at) {}
    // Reads most significant bit first, mirroring BitWriter. Past the end it sets failed_ and
    // returns 0, and every later read does the same, so a caller can read a whole record and check
    // Failed once.
    uint32_t Bits(int32_t count) {
        uint32_t value = 0;
        for (int32_t i = 0; i < count; ++i) {
            if (at_ >= bytes_->size()) {
                failed_ = true;
                return 0;
            }
            value = value << 1 | (((*bytes_)[at_] >> (7 - bit_)) & 1u);
            if (++bit_ == 8) {
                bit_ = 0;
                ++at_;
            }
        }
        return value;
    }
    // Sign-extends from the top bit of the field: 3 bits of 101 give -3.
    int32_t Signed(int32_t count) {
        const uint32_t raw = Bits(count);
        return count > 0 && (raw >> (count - 1)) != 0 ? static_cast<int32_t>(raw | ~((1u << count) - 1u))
                                                      : static_cast<int32_t>(raw);
    }
    // Moves to the next byte only when mid-byte, whereas BitWriter::Align only resets the bit
    // position.
    void Align() {
        if (bit_ != 0) {
            bit_ = 0;
            ++at_;
        }
    }
    uint8_t U8() {
        Align();
        return static_cast<uint8_t>(Bits(8));
    }
    uint16_t U16() {
        // Low byte first; holding it in a named local fixes the order of the two reads.
        const uint16_t low = U8();
        return static_cast<uint16_t>(low | U8() << 8);
    }
    uint32_t U32() {
        const uint32_t low = U16();
        return low | uint32_t{U16()} << 16;
    }
    ArtColour Rgba() {
        ArtColour c;
        c.r = U8();
        c.g = U8();
        c.b = U8();
        c.a = U8();
        return c;
    }
    // A MATRIX record as a, b (scale and rotation) and the translation.
    void Matrix(double& a, double& b, int32_t& tx, int32_t& ty) {
        Align();
        // Absent parts leave the identity. Only a and b are kept; the second value of each pair is
        // read just to advance, since the writers put d equal to a and c equal to -b.
        a = 1.0;
        b = 0.0;
        if (Bits(1) != 0) {
            const auto bits = static_cast<int32_t>(Bits(5));
            a = Signed(bits) / 65536.0;
            Signed(bits);
        }
        if (Bits(1) != 0) {
            const auto bits = static_cast<int32_t>(Bits(5));
            b = Signed(bits) / 65536.0;
            Signed(bits);
        }
        const auto bits = static_cast<int32_t>(Bits(5));
        tx = Signed(bits);
        ty = Signed(bits);
        Align();
    }
    size_t Offset() const { return at_; }
    bool Failed() const { return failed_; }

private:
    const std::vector<uint8_t>* bytes_;
    size_t at_;
    int32_t bit_ = 0;
    bool failed_ = false;
};

// Rebuilds one shape from a DefineShape body. It returns false on anything other than one fill
// style of the three known kinds, one line style, the exact style-change flags and curved edges.
// The bounds are skipped because they follow from the points.
bool ReadShape(BitReader& r, ArtShape& shape) {
    r.U16();  // id: the shapes come in order
    const auto rectBits = static_cast<int32_t>(r.Bits(5));
    r.Bits(4 * rectBits);
    if (r.U8() != 1) return false;
    const uint8_t type = r.U8();
    if (type == 0x00) {
        shape.fill = ArtFill::Solid;
        shape.colour = r.Rgba();
    } else if (type == 0x10 || type == 0x12) {
        shape.fill = type == 0x10 ? ArtFill::Linear : ArtFill::Radial;
        double a = 1.0, b = 0.0;
        int32_t tx = 0, ty = 0;
        r.Matrix(a, b, tx, ty);
        // The fill matrix was rotation times scale, so a = s·cos θ and b = s·sin θ. For example, a
        // = 0.6 and b = 0.8 give scale 1 and an angle of about 0.927; values come back only to
        // 16.16 precision.
        shape.gradientScale = std::hypot(a, b);
        shape.gradientAngle = std::atan2(b, a);
        // Spread and interpolation modes, two bits each.
        r.Bits(4);
        const uint32_t stops = r.Bits(4);
        for (uint32_t k = 0; k < stops; ++k) {
            ArtStop stop;
            stop.ratio = r.U8();
            stop.colour = r.Rgba();
            shape.stops.push_back(stop);
        }
    } else {
        return false;
    }
    if (r.U8() != 1) return false;
    shape.lineWidth = r.U16();
    shape.lineColour = r.Rgba();
    r.Bits(8);  // fill and line index bits: one each
    if (r.Bits(1) != 0 || r.Bits(5) != 0b01101) return false;
    const auto moveBits = static_cast<int32_t>(r.Bits(5));
    shape.startX = r.Signed(moveBits);
    shape.startY = r.Signed(moveBits);
    r.Bits(2);  // fill style 1, line style 1
    int32_t px = shape.startX, py = shape.startY;
    // An edge flag of 1 starts an edge and 0 begins the end record. Deltas are added to the
    // running pen, so curves regain the absolute points DefineShape started from.
    while (!r.Failed() && r.Bits(1) != 0) {
        if (r.Bits(1) != 0) return false;  // straight edges are never written
        const auto bits = static_cast<int32_t>(r.Bits(4)) + 2;
        const int32_t cx = px + r.Signed(bits), cy = py + r.Signed(bits);
        px = cx + r.Signed(bits);
        py = cy + r.Signed(bits);
        shape.curves.insert(shape.curves.end(), {cx, cy, px, py});
    }
    // The rest of the end record's flags.
    r.Bits(5);
    return !r.Failed();
}

}  // namespace

// Builds count shapes around their own origin. Each has 5 to 8 anchors at evenly spaced angles
// from a random start, placed 0.6 to 1.0 radii out. A control sits halfway back in angle, 0.8 to
// 1.4 radii out. The last anchor reuses the start point exactly, so the outline closes without a
// gap.
VariedArt MakeVariedArt(int32_t count, uint32_t seed) {
    VariedArt art;
    Random random(seed);
    art.shapes.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        ArtShape shape;
        // The size of art as people draw it, whatever the number of shapes: more shapes cover the
        // stage more times over (at 10,000 about 20 times), they do not shrink to fit it once.
        const double radius = random.Between(kMinRadius, kMaxRadius) * kTwips;
        const int32_t curves = 5 + static_cast<int32_t>(random.Next() % 4u);
        const double start = random.Between(0.0, 2.0 * kPi);
        // Polar to rounded integer twips.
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
        // i % 3 steps through the first three ArtFill values in turn, so each kind gets a third of
        // the shapes.
        shape.fill = static_cast<ArtFill>(i % 3);
        shape.colour = random.Colour();
        if (shape.fill != ArtFill::Solid) {
            const int32_t stops = 3 + static_cast<int32_t>(random.Next() % 2u);
            for (int32_t k = 0; k < stops; ++k) {
                // Ratios run evenly over 0 to 255: 3 stops give 0, 127, 255 and 4 give 0, 85, 170,
                // 255. The second stop takes the shape's own colour.
                shape.stops.push_back({static_cast<uint8_t>(255 * k / (stops - 1)), k == 1 ? shape.colour : random.Colour()});
            }
            // Scales the 32768-twip gradient square to 2.4 radii. A 22-pixel radius, 440 twips,
            // gives 2.4 × 440 / 32768 ≈ 0.0322, a span of about 1056 twips.
            shape.gradientScale = 2.4 * radius / (2.0 * kGradientHalf);
            shape.gradientAngle = random.Between(0.0, kPi);
        }
        // 20 to 40 twips, one to two pixels before the placement's scale; each stroke channel is a
        // byte divided by 4, so 0 to 63.
        shape.lineWidth = static_cast<uint16_t>(20 + random.Next() % 21u);
        shape.lineColour = {static_cast<uint8_t>(random.Byte() / 4), static_cast<uint8_t>(random.Byte() / 4),
                            static_cast<uint8_t>(random.Byte() / 4), 255};
        shape.rotation = random.Between(0.0, 2.0 * kPi);
        shape.scale = random.Between(0.3, 1.5);
        // Centres fall anywhere on the stage, so shapes near the edges run off it.
        shape.x = static_cast<int32_t>(random.Between(0.0, art.widthPixels * kTwips));
        shape.y = static_cast<int32_t>(random.Between(0.0, art.heightPixels * kTwips));
        art.shapes.push_back(std::move(shape));
    }
    return art;
}

// Every definition comes before any placement. A shape at index i gets both id and depth i + 1 in
// 16 bits; the first tag sets a white background from three bytes.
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
    // ReadVariedArtSwf returns at this tag.
    Tag(tags, 0, {});
    return SwfFile(tags, art.widthPixels, art.heightPixels);
}

// Draws in twips by scaling the whole context by 1/20. Each placement applies translate, rotate,
// then scale, matching the SWF matrix. The fill uses fill_preserve so the same path is then
// stroked, centred on the outline, over the fill. Save and restore keep each shape's transform
// apart and leave the caller's state as it was.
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
            // The same 32768-twip gradient square as the file: a linear gradient runs along x from
            // one edge to the other, and a radial one runs from the centre out to the edge.
            cairo_pattern_t* pattern = shape.fill == ArtFill::Linear
                                           ? cairo_pattern_create_linear(-kGradientHalf, 0, kGradientHalf, 0)
                                           : cairo_pattern_create_radial(0, 0, 0, 0, 0, kGradientHalf);
            for (const ArtStop& stop : shape.stops) {
                cairo_pattern_add_color_stop_rgba(pattern, stop.ratio / 255.0, stop.colour.r / 255.0,
                                                  stop.colour.g / 255.0, stop.colour.b / 255.0, stop.colour.a / 255.0);
            }
            const double s = shape.gradientScale;
            cairo_matrix_t gradient;
            // The gradient-to-shape matrix that DefineShape writes.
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

// Accepts only the uncompressed signature and skips the 8 header bytes; the stage size is the
// rectangle's maximum corner divided by 20. Tag 32 adds a shape through ReadShape, and tag 26 sets
// the next unplaced shape's position, rotation and scale whatever its id or depth. Other tags are
// skipped. Tag 0 returns the art only when every shape has been placed.
std::optional<VariedArt> ReadVariedArtSwf(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 8 || bytes[0] != 'F' || bytes[1] != 'W' || bytes[2] != 'S') return std::nullopt;
    BitReader r(bytes, 8);
    const auto rectBits = static_cast<int32_t>(r.Bits(5));
    VariedArt art;
    r.Signed(rectBits);
    art.widthPixels = r.Signed(rectBits) / kTwips;
    r.Signed(rectBits);
    art.heightPixels = r.Signed(rectBits) / kTwips;
    r.U16();  // frame rate
    r.U16();  // frame count
    size_t placed = 0;
    while (!r.Failed()) {
        const uint16_t header = r.U16();
        // Lengths up to 62 sit in the header's low six bits; 63 means a 32-bit length follows, the
        // only form Tag writes.
        const uint32_t length = (header & 0x3f) == 0x3f ? r.U32() : header & 0x3fu;
        const size_t end = r.Offset() + length;
        switch (header >> 6) {
            case 0: return placed == art.shapes.size() ? std::optional<VariedArt>(std::move(art)) : std::nullopt;
            case 32:
                if (!ReadShape(r, art.shapes.emplace_back())) return std::nullopt;
                break;
            case 26: {
                if (r.U8() != 0x06 || placed >= art.shapes.size()) return std::nullopt;
                r.U16();
                r.U16();
                ArtShape& shape = art.shapes[placed++];
                double a = 1.0, b = 0.0;
                r.Matrix(a, b, shape.x, shape.y);
                shape.scale = std::hypot(a, b);
                shape.rotation = std::atan2(b, a);
                break;
            }
            default: break;
        }
        // A fresh reader at the tag's end, so bytes a handler leaves unread, and unknown tags, are
        // skipped.
        r = BitReader(bytes, end);
    }
    return std::nullopt;
}

}  // namespace talvo::render::bench
