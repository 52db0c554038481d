/*
 * Builds SWF byte streams: BitWriter packs fields into a growing byte vector, Tag frames a body
 * with a long-form header, and SwfFile puts the file header and length in front of the finished
 * tags. Bit fields fill each byte from its most significant bit. Byte writes first align, which
 * closes a partly filled byte with zero bits.
 */
#pragma once
// Writes SWF bytes for the generated benchmark files: bit fields most significant bit first,
// little-endian numbers and long-form tags.

#include <cstdint>
#include <vector>

namespace talvo::render::bench {

class BitWriter {
public:
    // When bit_ is 0 a fresh zero byte is appended, so only the set bits need OR-ing in; Bits(5,
    // 3) from an aligned start gives 0b10100000.
    void Bits(uint32_t value, int32_t count) {
        for (int32_t i = count - 1; i >= 0; --i) {
            if (bit_ == 0) bytes.push_back(0);
            if ((value >> i) & 1u) bytes.back() |= static_cast<uint8_t>(0x80u >> bit_);
            bit_ = (bit_ + 1) % 8;
        }
    }
    // Keeps the low count bits of the two's complement, so -3 in 4 bits is 1101. count must stay
    // below 32 for the mask.
    void Signed(int32_t value, int32_t count) { Bits(static_cast<uint32_t>(value) & ((1u << count) - 1u), count); }
    void Align() { bit_ = 0; }
    void U8(uint8_t v) {
        Align();
        bytes.push_back(v);
    }
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    // The 1280 x 720 stage is 25600 by 14400 twips and needs 16 bits a value: 5 + 4 × 16 = 69
    // bits, padded to 9 bytes.
    void Rect(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
        Align();
        const int32_t bits = SignedBits({x0, x1, y0, y1});
        Bits(static_cast<uint32_t>(bits), 5);
        for (int32_t v : {x0, x1, y0, y1}) Signed(v, bits);
        Align();
    }

    // The fewest bits that hold every value as a signed field (at least 2).
    static int32_t SignedBits(std::initializer_list<int32_t> values) {
        int32_t bits = 2;
        for (int32_t v : values) {
            while (v < -(int64_t{1} << (bits - 1)) || v >= (int64_t{1} << (bits - 1))) ++bits;
        }
        return bits;
    }

    std::vector<uint8_t> bytes;

private:
    int32_t bit_ = 0;
};

inline void Tag(std::vector<uint8_t>& out, uint16_t code, const std::vector<uint8_t>& body) {
    BitWriter w;
    // All-ones low six bits mark the long form, so a full 32-bit length always follows, whatever
    // the body's size.
    w.U16(static_cast<uint16_t>(code << 6 | 0x3f));
    w.U32(static_cast<uint32_t>(body.size()));
    out.insert(out.end(), w.bytes.begin(), w.bytes.end());
    out.insert(out.end(), body.begin(), body.end());
}

// An uncompressed file of SWF `version` around the tags, with a stage of the given pixels, one frame.
inline std::vector<uint8_t> SwfFile(const std::vector<uint8_t>& tags, int32_t widthPixels, int32_t heightPixels,
                                    uint8_t version = 8) {
    BitWriter header;
    header.Rect(0, widthPixels * 20, 0, heightPixels * 20);
    header.U16(30 << 8);
    header.U16(1);
    std::vector<uint8_t> file;
    file.reserve(8 + header.bytes.size() + tags.size());
    for (const uint8_t byte : {uint8_t{'F'}, uint8_t{'W'}, uint8_t{'S'}, version, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0}}) {
        file.push_back(byte);
    }
    file.insert(file.end(), header.bytes.begin(), header.bytes.end());
    file.insert(file.end(), tags.begin(), tags.end());
    const auto length = static_cast<uint32_t>(file.size());
    // The length counts the whole file, header included, and goes little-endian into bytes 4 to 7
    // once it is known.
    for (int32_t b = 0; b < 4; ++b) file[4 + static_cast<size_t>(b)] = static_cast<uint8_t>(length >> (8 * b));
    return file;
}

}  // namespace talvo::render::bench
