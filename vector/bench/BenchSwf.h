#pragma once
// What the vector benchmarks share: a thread CPU clock and a generated SWF file of many shapes.

#include <zlib.h>

#include <cstdint>
#include <utility>
#include <ctime>
#include <vector>

namespace talvo::xvg::bench {

inline double Now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Bit-level writer for the generated file.
class Bits {
public:
    void UB(uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i) {
            if (pos_ == 0) bytes.push_back(0);
            if ((v >> i) & 1u) bytes.back() |= static_cast<uint8_t>(0x80u >> pos_);
            pos_ = (pos_ + 1) % 8;
        }
    }
    void SB(int32_t v, int n) { UB(static_cast<uint32_t>(v) & ((1u << n) - 1u), n); }
    void Align() { pos_ = 0; }
    void U8(uint32_t v) {
        Align();
        bytes.push_back(static_cast<uint8_t>(v));
    }
    void U16(uint32_t v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xffff);
        U16(v >> 16);
    }
    std::vector<uint8_t> bytes;

private:
    int pos_ = 0;
};

inline void Tag(Bits& out, uint16_t code, const std::vector<uint8_t>& body) {
    out.U16(static_cast<uint32_t>(code << 6) | 63u);
    out.U32(static_cast<uint32_t>(body.size()));
    out.Align();
    out.bytes.insert(out.bytes.end(), body.begin(), body.end());
}

// The tags followed by SHOWFRAME and END behind a frame header of the stage size in twips, as a
// compressed file.
inline std::vector<uint8_t> CompressedFile(Bits& tags, int32_t width, int32_t height) {
    tags.U16(1 << 6);
    tags.U16(0);
    Bits header;
    header.UB(16, 5);
    for (int32_t v : {0, width, 0, height}) header.SB(v, 16);
    header.U16(24 << 8);
    header.U16(1);
    std::vector<uint8_t> body = header.bytes;
    body.insert(body.end(), tags.bytes.begin(), tags.bytes.end());
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    std::vector<uint8_t> file{'C', 'W', 'S', 10};
    const auto length = static_cast<uint32_t>(body.size() + 8);
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(length >> (8 * i)));
    std::vector<uint8_t> packed(size);
    compress2(packed.data(), &size, body.data(), static_cast<uLong>(body.size()), 6);
    file.insert(file.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
    return file;
}

// `count` DEFINESHAPE3 tags, each a filled and stroked outline of 24 straight and curved edges with
// a gradient and a solid fill, each placed once; then SHOWFRAME and END. Compressed ("CWS").
inline std::vector<uint8_t> GenerateShapes(int32_t count) {
    Bits tags;
    uint32_t seed = 12345;
    auto next = [&seed](int32_t range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 16) % static_cast<uint32_t>(range)) - range / 2;
    };
    for (int32_t id = 1; id <= count; ++id) {
        Bits s;
        s.U16(static_cast<uint32_t>(id));
        s.UB(16, 5);
        for (int32_t v : {0, 4000, 0, 4000}) s.SB(v, 16);
        s.U8(2);  // fills: a solid and a linear gradient
        s.U8(0);
        for (int32_t c : {next(256) + 128, next(256) + 128, 40, 255}) s.U8(static_cast<uint32_t>(c));
        s.U8(0x10);
        s.UB(0, 1);  // identity matrix
        s.UB(0, 1);
        s.UB(0, 5);
        s.Align();
        s.UB(0, 2);
        s.UB(0, 2);
        s.UB(2, 4);
        for (int32_t r : {0, 255}) {
            s.U8(static_cast<uint32_t>(r));
            for (int32_t c : {r, 0, 255 - r, 255}) s.U8(static_cast<uint32_t>(c));
        }
        s.U8(1);  // one line
        s.U16(20);
        for (int32_t c : {0, 0, 0, 255}) s.U8(static_cast<uint32_t>(c));
        s.UB(2, 4);
        s.UB(1, 4);
        s.UB(0, 1);  // style change: move, fill1, line
        s.UB(0b01101, 5);
        s.UB(14, 5);
        s.SB(next(4000), 14);
        s.SB(next(4000), 14);
        s.UB(static_cast<uint32_t>(1 + (id & 1)), 2);
        s.UB(1, 1);
        for (int32_t e = 0; e < 24; ++e) {
            s.UB(1, 1);
            if (e % 3 == 2) {
                s.UB(0, 1);
                s.UB(10, 4);
                for (int32_t k = 0; k < 4; ++k) s.SB(next(1000), 12);
            } else {
                s.UB(1, 1);
                s.UB(10, 4);
                s.UB(1, 1);
                s.SB(next(1000), 12);
                s.SB(next(1000), 12);
            }
        }
        s.UB(0, 6);  // END
        s.Align();
        Tag(tags, 32, s.bytes);
        Bits place;
        place.U8(0x06);
        place.U16(static_cast<uint32_t>(id));
        place.U16(static_cast<uint32_t>(id));
        place.UB(0, 1);
        place.UB(0, 1);
        place.UB(16, 5);
        place.SB(next(20000), 16);
        place.SB(next(20000), 16);
        place.Align();
        Tag(tags, 26, place.bytes);
    }
    return CompressedFile(tags, 11000, 8000);
}

// `count` rectangles of 10 x 8 pixels in rows of 100, each its own DEFINESHAPE (one solid fill,
// no line) and placement, in `colours` runs of one colour: the repetitive, highly compressible
// file a presentation's grid of boxes makes. Compressed ("CWS").
inline std::vector<uint8_t> GenerateRectangles(int32_t count, int32_t colours) {
    Bits tags;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t colour = static_cast<int32_t>(int64_t{i} * colours / count);
        Bits s;
        s.U16(static_cast<uint32_t>(i + 1));
        s.UB(9, 5);
        for (int32_t v : {0, 200, 0, 160}) s.SB(v, 9);
        s.U8(1);  // one solid fill
        s.U8(0);
        for (int32_t c : {colour * 37 % 256, colour * 11 % 256, colour * 6 % 256}) s.U8(static_cast<uint32_t>(c));
        s.U8(0);  // no lines
        s.UB(1, 4);
        s.UB(0, 4);
        s.UB(0b000101, 6);  // style change: fill 1, move to (0, 0)
        s.UB(1, 5);
        s.SB(0, 1);
        s.SB(0, 1);
        s.UB(1, 1);
        for (auto [dx, dy] : {std::pair{200, 0}, std::pair{0, 160}, std::pair{-200, 0}, std::pair{0, -160}}) {
            s.UB(0b11, 2);  // straight edge, general line
            s.UB(10 - 2, 4);
            s.UB(1, 1);
            s.SB(dx, 10);
            s.SB(dy, 10);
        }
        s.UB(0, 6);  // END
        s.Align();
        Tag(tags, 2, s.bytes);
        Bits place;
        place.U8(0x06);
        place.U16(static_cast<uint32_t>(i + 1));
        place.U16(static_cast<uint32_t>(i + 1));
        place.UB(0, 2);
        place.UB(16, 5);
        place.SB(i % 100 * 256, 16);
        place.SB(i / 100 * 144, 16);
        place.Align();
        Tag(tags, 26, place.bytes);
    }
    return CompressedFile(tags, 25600, 14400 * ((count + 99) / 100) / 100);
}

}  // namespace talvo::xvg::bench
