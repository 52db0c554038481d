#pragma once
// Writes SWF bytes for the tests: bit fields, little-endian numbers, tags and whole files.

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "vector/io/StreamReader.h"

namespace talvo::xvg::test {

class BitWriter {
public:
    void UB(uint32_t value, int32_t bits) {
        for (int32_t i = bits - 1; i >= 0; --i) {
            if (bitPos_ == 0) bytes_.push_back(0);
            if ((value >> i) & 1u) bytes_.back() |= static_cast<uint8_t>(0x80u >> bitPos_);
            bitPos_ = (bitPos_ + 1) % 8;
        }
    }
    void SB(int32_t value, int32_t bits) { UB(static_cast<uint32_t>(value) & (bits >= 32 ? ~0u : ((1u << bits) - 1u)), bits); }
    void Align() { bitPos_ = 0; }
    void UI8(uint32_t v) { Align(); bytes_.push_back(static_cast<uint8_t>(v)); }
    void UI16(uint32_t v) { UI8(v & 0xff); UI8((v >> 8) & 0xff); }
    void UI32(uint32_t v) { UI16(v & 0xffff); UI16(v >> 16); }
    void Bytes(const std::vector<uint8_t>& b) { Align(); bytes_.insert(bytes_.end(), b.begin(), b.end()); }
    void String(const std::string& s) { Align(); bytes_.insert(bytes_.end(), s.begin(), s.end()); bytes_.push_back(0); }
    // A RECT with enough bits for its values.
    void Rect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax, int32_t bits = 16) {
        Align();
        UB(static_cast<uint32_t>(bits), 5);
        for (int32_t v : {xmin, xmax, ymin, ymax}) SB(v, bits);
        Align();
    }
    // A MATRIX with only a translation (and optionally a uniform scale, 16.16).
    void Matrix(int32_t tx, int32_t ty, int32_t scale = 0) {
        Align();
        UB(scale != 0 ? 1 : 0, 1);
        if (scale != 0) {
            UB(24, 5);
            SB(scale, 24);
            SB(scale, 24);
        }
        UB(0, 1);
        UB(20, 5);
        SB(tx, 20);
        SB(ty, 20);
        Align();
    }
    // A MATRIX of any linear part (x' = a x + c y + tx, y' = b x + d y + ty; translation in twips).
    void Matrix(double a, double b, double c, double d, int32_t tx, int32_t ty) {
        auto fixed = [](double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); };
        Align();
        UB(1, 1);
        UB(31, 5);
        SB(fixed(a), 31);
        SB(fixed(d), 31);
        UB(1, 1);
        UB(31, 5);
        SB(fixed(b), 31);
        SB(fixed(c), 31);
        UB(20, 5);
        SB(tx, 20);
        SB(ty, 20);
        Align();
    }
    const std::vector<uint8_t>& Get() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int32_t bitPos_ = 0;
};

inline std::vector<uint8_t> MakeTag(uint16_t code, const std::vector<uint8_t>& body, bool longForm = false) {
    BitWriter w;
    if (longForm || body.size() >= 63) {
        w.UI16(static_cast<uint32_t>(code << 6) | 63u);
        w.UI32(static_cast<uint32_t>(body.size()));
    } else {
        w.UI16(static_cast<uint32_t>(code << 6) | static_cast<uint32_t>(body.size()));
    }
    w.Bytes(body);
    return w.Get();
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A whole file around the tags: a 550 x 400 pixel stage, 24 frames a second, one frame.
inline std::vector<uint8_t> MakeSwf(const std::vector<uint8_t>& tags, bool compressed, uint8_t version = 10) {
    BitWriter header;
    header.Rect(0, 11000, 0, 8000);
    header.UI16(24 << 8);
    header.UI16(1);
    std::vector<uint8_t> body = header.Get();
    body.insert(body.end(), tags.begin(), tags.end());
    BitWriter file;
    file.UI8(compressed ? 'C' : 'F');
    file.UI8('W');
    file.UI8('S');
    file.UI8(version);
    file.UI32(static_cast<uint32_t>(body.size() + 8));
    std::vector<uint8_t> out = file.Get();
    if (!compressed) {
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, body.data(), static_cast<uLong>(body.size()), 9);
    out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
    return out;
}

// A square's shape records: a style change of `flags` (new styles, line style, fill 1, fill 0,
// move) that moves to (100, 100) twips and picks style 1 in one-bit style indices, the four straight
// edges of `side` twips clockwise, and the end.
inline void SquareRecords(BitWriter& w, uint32_t flags, int32_t side) {
    w.UB(0, 1);
    w.UB(flags, 5);
    w.UB(16, 5);
    w.SB(100, 16);
    w.SB(100, 16);
    w.UB(1, 1);
    for (auto [dx, dy] : {std::pair{side, 0}, std::pair{0, side}, std::pair{-side, 0}, std::pair{0, -side}}) {
        w.UB(1, 1);
        w.UB(1, 1);
        w.UB(14, 4);  // 16 bits
        w.UB(1, 1);
        w.SB(dx, 16);
        w.SB(dy, 16);
    }
    w.UB(0, 6);
}

// DEFINESHAPE (code 2, or 22, 32 with an opaque colour's alpha): a square of `size` twips at
// (100, 100), red unless `rgb` (0xRRGGBB) says otherwise.
inline std::vector<uint8_t> SquareShape(uint16_t id, int32_t size, uint16_t code = 2, uint32_t rgb = 0xff0000) {
    BitWriter w;
    w.UI16(id);
    w.Rect(100, 100 + size, 100, 100 + size);
    w.UI8(1);     // one fill style
    w.UI8(0x00);  // solid
    w.UI8(rgb >> 16 & 0xff);
    w.UI8(rgb >> 8 & 0xff);
    w.UI8(rgb & 0xff);
    if (code >= 32) w.UI8(255);
    w.UI8(0);  // no line styles
    w.UB(1, 4);
    w.UB(0, 4);
    SquareRecords(w, 0b00101, size);  // fill 1 and a move
    w.Align();
    return MakeTag(code, w.Get());
}

inline std::vector<uint8_t> Place(uint16_t id, uint16_t depth, int32_t tx) {
    BitWriter w;
    w.UI8(0x06);  // character id and matrix
    w.UI16(depth);
    w.UI16(id);
    w.Matrix(tx, 0);
    return MakeTag(26, w.Get());
}

// PLACEOBJECT2 of a clip mask: the character at `depth` masks what lies above it up to `clipDepth`.
inline std::vector<uint8_t> PlaceMask(uint16_t id, uint16_t depth, uint16_t clipDepth) {
    BitWriter w;
    w.UI8(0x46);  // character id, matrix and clip depth
    w.UI16(depth);
    w.UI16(id);
    w.Matrix(0, 0);
    w.UI16(clipDepth);
    return MakeTag(26, w.Get());
}

// DEFINESPRITE `id` whose first frame holds `tags` (followed by SHOWFRAME and END).
inline std::vector<uint8_t> Sprite(uint16_t id, const std::vector<uint8_t>& tags) {
    BitWriter w;
    w.UI16(id);
    w.UI16(1);
    w.Bytes(tags);
    w.Bytes(MakeTag(1, {}));
    w.Bytes(MakeTag(0, {}));
    return MakeTag(39, w.Get());
}

// A red square (shape 1) at the bottom of `levels` sprites, each placing the one before, the square
// itself placed on the stage at depth 1 and the outermost sprite at depth 2. Sprite ids run from 2
// up and wrap after 65,000 levels: a later definition adds its placement to the earlier one's, so
// from there on each sprite places the one below it twice.
inline std::vector<uint8_t> NestedSpritesSwf(int32_t levels) {
    std::vector<uint8_t> tags = SquareShape(1, 2000);
    uint16_t inner = 1;
    for (int32_t level = 0; level < levels; ++level) {
        const auto id = static_cast<uint16_t>(2 + level % 65000);
        const std::vector<uint8_t> sprite = Sprite(id, Place(inner, 1, 0));
        tags.insert(tags.end(), sprite.begin(), sprite.end());
        inner = id;
    }
    return MakeSwf(Concat({tags, Place(1, 1, 0), Place(inner, 2, 0), MakeTag(1, {}), MakeTag(0, {})}), false);
}

// `levels` (at most 32,767) clip masks nested on the stage, each a 200-pixel square (shape 1)
// masking everything above it, with a 100-pixel square (shape 2) placed right above each mask.
inline std::vector<uint8_t> NestedMasksSwf(int32_t levels) {
    std::vector<uint8_t> tags = Concat({SquareShape(1, 4000), SquareShape(2, 2000)});
    for (int32_t level = 0; level < levels; ++level) {
        const auto depth = static_cast<uint16_t>(1 + 2 * level);
        const std::vector<uint8_t> placed = Concat({PlaceMask(1, depth, 65535), Place(2, depth + 1, 0)});
        tags.insert(tags.end(), placed.begin(), placed.end());
    }
    return MakeSwf(Concat({tags, MakeTag(1, {}), MakeTag(0, {})}), false);
}

// A red square (shape 1) placed by PLACEOBJECT3 at depth 1 with `count` filters taking turns as a
// blur and a red glow, each of `blur` pixels (both axes) and `passes` passes (5 bits).
inline std::vector<uint8_t> FilteredSquareSwf(int32_t count, int32_t blur, uint8_t passes) {
    BitWriter w;
    w.UI8(0x06);  // character id and matrix
    w.UI8(0x01);  // a filter list
    w.UI16(1);
    w.UI16(1);
    w.Matrix(0, 0);
    w.UI8(static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const bool glow = i % 2 == 1;
        w.UI8(glow ? 2 : 1);
        if (glow) {
            for (uint32_t c : {255u, 0u, 0u, 255u}) w.UI8(c);
        }
        w.UI32(static_cast<uint32_t>(blur) << 16);
        w.UI32(static_cast<uint32_t>(blur) << 16);
        if (glow) {
            w.UI16(1u << 8);  // strength 1
            w.UI8(0x20u | (passes & 31u));  // composite source
        } else {
            w.UI8(static_cast<uint32_t>(passes & 31u) << 3);
        }
    }
    return MakeSwf(Concat({SquareShape(1, 2000), MakeTag(70, w.Get()), MakeTag(1, {}), MakeTag(0, {})}), false);
}

// 16.16 fixed point.
inline uint32_t Fixed(float value) { return static_cast<uint32_t>(static_cast<int32_t>(std::lround(value * 65536.0f))); }

// A red square of 100 pixels (shape 1) with its corner at (200, 150) pixels, placed by PLACEOBJECT3
// with a green glow of 40 pixels (3 passes, strength 2) and a blue drop shadow moved 60 pixels right
// and down (a blur of 8 pixels): both reach far beyond the square. `backdrop`: a white square
// (shape 2) below it covers the stage and more.
inline std::vector<uint8_t> GlowAndShadowSquareSwf(bool backdrop = false) {
    BitWriter w;
    w.UI8(0x06);  // character id and matrix
    w.UI8(0x01);  // a filter list
    w.UI16(2);
    w.UI16(1);
    w.Matrix(4000 - 100, 3000 - 100);
    w.UI8(2);
    w.UI8(2);  // glow
    for (uint32_t c : {0u, 200u, 0u, 255u}) w.UI8(c);
    w.UI32(Fixed(40.0f));
    w.UI32(Fixed(40.0f));
    w.UI16(2u << 8);          // strength 2
    w.UI8(0x20u | 3u);        // composite source, 3 passes
    w.UI8(0);  // drop shadow
    for (uint32_t c : {0u, 0u, 220u, 255u}) w.UI8(c);
    w.UI32(Fixed(8.0f));
    w.UI32(Fixed(8.0f));
    w.UI32(Fixed(0.7853982f));  // 45 degrees
    w.UI32(Fixed(84.85281f));   // 60 pixels along each axis
    w.UI16(1u << 8);
    w.UI8(0x20u | 1u);
    BitWriter under;
    under.UI8(0x06);
    under.UI16(1);
    under.UI16(2);
    under.Matrix(-100, -100);
    const std::vector<uint8_t> below =
        backdrop ? Concat({SquareShape(2, 11000, 2, 0xffffffu), MakeTag(26, under.Get())}) : std::vector<uint8_t>{};
    return MakeSwf(Concat({SquareShape(1, 2000), below, MakeTag(70, w.Get()), MakeTag(1, {}), MakeTag(0, {})}), false);
}

// The outline of a 100-pixel square (DEFINESHAPE4, shape 1) with its corner at (200, 150) pixels,
// stroked 60 pixels wide in dark blue, kept as wide on screen however it is scaled; its bounds hold
// the stroke's half width, as an authoring tool writes them.
inline std::vector<uint8_t> ScreenStrokeSquareSwf() {
    constexpr int32_t kSide = 2000, kHalfWidth = 600;
    BitWriter w;
    w.UI16(1);
    w.Rect(100 - kHalfWidth, 100 + kSide + kHalfWidth, 100 - kHalfWidth, 100 + kSide + kHalfWidth);
    w.Rect(100, 100 + kSide, 100, 100 + kSide);
    w.UB(0, 5);
    w.UB(0, 1);  // even-odd
    w.UB(1, 1);  // strokes kept as wide on screen
    w.UB(0, 1);
    w.Align();
    w.UI8(0);  // no fill styles
    w.UI8(1);  // one line style (LINESTYLE2)
    w.UI16(2 * kHalfWidth);
    w.UB(0, 2);  // round caps
    w.UB(0, 2);  // round joins
    w.UB(0, 1);  // a colour, not a fill
    w.UB(1, 1);  // not scaled horizontally
    w.UB(1, 1);  // nor vertically
    w.UB(0, 1);
    w.UB(0, 5);
    w.UB(0, 1);
    w.UB(0, 2);
    for (uint32_t c : {20u, 20u, 120u, 255u}) w.UI8(c);
    w.UB(0, 4);  // fill bits
    w.UB(1, 4);  // line bits
    SquareRecords(w, 0b01001, kSide);  // line style and a move
    w.Align();
    BitWriter place;
    place.UI8(0x06);
    place.UI16(1);
    place.UI16(1);
    place.Matrix(4000 - 100, 3000 - 100);
    return MakeSwf(Concat({MakeTag(83, w.Get()), MakeTag(26, place.Get()), MakeTag(1, {}), MakeTag(0, {})}), false);
}

inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data);

// DEFINEBITSLOSSLESS `id` of `side` x `side` (a multiple of 4) colour-mapped pixels of noise over a
// table of 256 colours: data zlib cannot shrink, side² bytes of it.
inline std::vector<uint8_t> NoiseBitmap(uint16_t id, uint16_t side) {
    std::vector<uint8_t> data(256 * 3 + size_t{side} * side);
    std::mt19937 random(id);
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    BitWriter w;
    w.UI16(id);
    w.UI8(3);
    w.UI16(side);
    w.UI16(side);
    w.UI8(255);
    w.Bytes(Deflate(data));
    return MakeTag(20, w.Get());
}

inline std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, data.data(), static_cast<uLong>(data.size()), 9);
    packed.resize(size);
    return packed;
}

// A compressed file whose body holds a tag of `zeros` zero bytes (code 255, which no reader knows)
// before a red square (shape 1) placed at depth 1: a zlib bomb of about a thousandth of its inflated
// size. Each 16 MiB of zeros is deflated with its blocks flushed whole, so that every piece after
// the first deflates to the same bytes, which are copied rather than deflated again.
inline std::vector<uint8_t> ZeroFilledSwf(uint32_t zeros) {
    BitWriter head;
    head.Rect(0, 11000, 0, 8000);
    head.UI16(24 << 8);
    head.UI16(1);
    head.UI16((255u << 6) | 63u);
    head.UI32(zeros);
    const std::vector<uint8_t> tail =
        Concat({SquareShape(1, 2000), Place(1, 1, 0), MakeTag(1, {}), MakeTag(0, {})});
    z_stream z{};
    deflateInit(&z, 9);
    std::vector<uint8_t> out;
    const auto deflatePiece = [&z, &out](const uint8_t* data, size_t size, int flush) {
        const size_t start = out.size();
        z.next_in = const_cast<uint8_t*>(data);
        z.avail_in = static_cast<uInt>(size);
        do {
            uint8_t buffer[65536];
            z.next_out = buffer;
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        } while (z.avail_out == 0 || z.avail_in > 0);
        return start;
    };
    constexpr uint32_t kPiece = 16u << 20;
    const std::vector<uint8_t> piece(kPiece, 0);
    deflatePiece(head.Get().data(), head.Get().size(), Z_FULL_FLUSH);
    const uint32_t pieces = zeros / kPiece;
    if (pieces >= 1) deflatePiece(piece.data(), kPiece, Z_FULL_FLUSH);
    if (pieces >= 2) {
        const size_t start = deflatePiece(piece.data(), kPiece, Z_FULL_FLUSH);
        const std::vector<uint8_t> same(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
        for (uint32_t i = 2; i < pieces; ++i) out.insert(out.end(), same.begin(), same.end());
    }
    deflatePiece(piece.data(), zeros % kPiece, Z_NO_FLUSH);
    deflatePiece(tail.data(), tail.size(), Z_FINISH);
    deflateEnd(&z);
    // The stream's check counts every zero: the sum of bytes stays, the sum of sums grows by it
    // once a byte.
    uLong adler = adler32(1, head.Get().data(), static_cast<uInt>(head.Get().size()));
    adler = (((adler >> 16) + (zeros % 65521u) * (adler & 0xffffu)) % 65521u) << 16 | (adler & 0xffffu);
    adler = adler32(adler, tail.data(), static_cast<uInt>(tail.size()));
    for (int i = 0; i < 4; ++i) out[out.size() - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(adler >> (24 - 8 * i));
    BitWriter file;
    file.UI8('C');
    file.UI8('W');
    file.UI8('S');
    file.UI8(10);
    const uint64_t length = 8 + head.Get().size() + uint64_t{zeros} + tail.size();
    file.UI32(static_cast<uint32_t>(std::min<uint64_t>(length, 0xFFFFFFFFu)));
    std::vector<uint8_t> swf = file.Get();
    swf.insert(swf.end(), out.begin(), out.end());
    return swf;
}

// A byte source over a vector that hands out at most `piece` bytes a read.
class PieceReader final : public IStreamReader {
public:
    PieceReader(const std::vector<uint8_t>& data, uint32_t piece) : data_(data), piece_(piece) {}
    int64_t GetPosition() override { return static_cast<int64_t>(position_); }
    int32_t Read(void* buffer, uint32_t length) override {
        const size_t n = std::min<size_t>({length, piece_, data_.size() - position_});
        if (buffer != nullptr && n > 0) std::memcpy(buffer, data_.data() + position_, n);
        position_ += n;
        return static_cast<int32_t>(n);
    }

private:
    const std::vector<uint8_t>& data_;
    uint32_t piece_;
    size_t position_ = 0;
};

}  // namespace talvo::xvg::test
