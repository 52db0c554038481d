#pragma once
// The tag reader's common road, inline where tags are asked for: a file of thousands of shapes and
// placements spends most of its reading here, and a call per tag (with the reader's state spilled
// and reloaded around it) costs as much as a small tag's fields. The tags a file holds by the
// thousand (shapes with solid fills and plain lines, placements with at most a character and a
// matrix) are read straight from the bytes in hand where they lie whole there with room to spare;
// every other tag, and any tag a listener wants named, is read field by field out of line.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "vector/swf/Tags.h"

namespace talvo::xvg::swf {

namespace in_place {

// Bytes that must lie in hand past a tag read in place: its decoders read up to 8 bytes past any
// field they look at, and the fixed parts of a head (up to 45 bytes) are read before the body's
// length is checked.
constexpr int64_t kMargin = 64;

// The longest fill or line style in bytes (a focal gradient's or a line's filled with one: a type,
// a matrix of up to 26 bytes, 15 gradient records, a focus; a line's width, flags and miter limit
// before its fill).
constexpr int64_t kLongestStyleBytes = 112;

// The shape version of a DEFINESHAPE code, by one look-up; any other code reads as the latest.
[[gnu::always_inline]] inline int32_t ShapeVersion(TagCode code) {
    constexpr auto kLatest = static_cast<uint16_t>(TagCode::DefineShape4);
    static constexpr std::array<uint8_t, kLatest + 1> kVersions = [] {
        std::array<uint8_t, kLatest + 1> versions{};
        versions.fill(4);
        versions[static_cast<uint16_t>(TagCode::DefineShape)] = 1;
        versions[static_cast<uint16_t>(TagCode::DefineShape2)] = 2;
        versions[static_cast<uint16_t>(TagCode::DefineShape3)] = 3;
        return versions;
    }();
    const auto at = static_cast<uint16_t>(code);
    return kVersions[at < kVersions.size() ? at : kLatest];
}

// A little-endian 16-bit field from memory.
[[gnu::always_inline]] inline uint16_t LoadUI16(const uint8_t* bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Whether `styles` holds `count` elements, from the bytes it spans: a style's size is no power of
// two, and size() divides.
template <class Style>
[[gnu::always_inline]] inline bool HoldsExactly(const std::vector<Style>& styles, uint32_t count) {
    const auto bytes = reinterpret_cast<uintptr_t>(std::to_address(styles.end())) -
                       reinterpret_cast<uintptr_t>(styles.data());
    return bytes == uint64_t{count} * sizeof(Style);
}

// The general decoders of the records below, at bit `at` of bytes in memory with kMargin readable
// past the record's first byte, each with the bit after what it read. Out of line: the common forms
// are read inline, these only where a record is not one of them. The place is passed by value, so
// that the inline readers' own place never has to leave a register.
struct RectAt {
    RECT rect;
    int64_t end;
};
struct MatrixAt {
    MATRIX matrix;
    int64_t end;
};
RectAt DecodeRECTAt(const uint8_t* bytes, int64_t at);
MatrixAt DecodeMATRIXAt(const uint8_t* bytes, int64_t at);
[[nodiscard]] int64_t DecodeFILLSTYLEAt(const uint8_t* bytes, int64_t at, int32_t version, FILLSTYLE& fill);

// A rectangle at bit `at` of bytes in memory (8 readable past its end), moving `at` past it: the
// common narrow one from one word of bits, any other by the general decoder.
[[gnu::always_inline]] inline RECT PeekRECT(const uint8_t* bytes, int64_t& at) {
    const uint64_t word = BitCursor::PeekBits(bytes, at);
    const auto bits = static_cast<int32_t>(word >> 59);
    // PeekBits gives 57 bits of the data at least.
    if (bits == 0 || 5 + 4 * bits > 57) {
        const RectAt decoded = DecodeRECTAt(bytes, at);
        at = decoded.end;
        return decoded.rect;
    }
    const auto field = [word, bits](int32_t i) {
        return Twips(static_cast<int32_t>(static_cast<int64_t>(word << (5 + i * bits)) >> (64 - bits)));
    };
    at += 5 + 4 * bits;
    return RECT{field(0), field(1), field(2), field(3)};
}

// A matrix as PeekRECT reads a rectangle: a translation alone (a placement's most common) from
// one word, any other by the general decoder. `at` is on a whole byte.
[[gnu::always_inline]] inline MATRIX PeekMATRIX(const uint8_t* bytes, int64_t& at) {
    const uint64_t word = BitCursor::PeekBits(bytes, at);
    const auto bits = static_cast<int32_t>((word >> 57) & 31u);
    if ((word >> 62) != 0 || bits == 0 || 7 + 2 * bits > 57) {
        const MatrixAt decoded = DecodeMATRIXAt(bytes, at);
        at = decoded.end;
        return decoded.matrix;
    }
    MATRIX matrix;
    matrix.translate_x = Twips(static_cast<int32_t>(static_cast<int64_t>(word << 7) >> (64 - bits)));
    matrix.translate_y = Twips(static_cast<int32_t>(static_cast<int64_t>(word << (7 + bits)) >> (64 - bits)));
    at += 7 + 2 * bits;
    return matrix;
}

}  // namespace in_place

[[gnu::always_inline]] inline bool DEFINESHAPE::ReadInPlace(const uint8_t* body, int64_t length, int64_t& used,
                                                           bool& plain) {
    using namespace in_place;
    const int32_t shapeVersion = ShapeVersion(code);
    version = static_cast<uint8_t>(shapeVersion);
    ID = LoadUI16(body);
    int64_t bit = 16;
    shape_bounds = PeekRECT(body, bit);
    edge_bounds = RECT();
    fill_winding_rule = has_non_scaling_strokes = has_scaling_strokes = false;
    if (shapeVersion == 4) {
        bit = (bit + 7) & ~int64_t{7};
        edge_bounds = PeekRECT(body, bit);
        const uint8_t flags = body[(bit + 7) >> 3];
        fill_winding_rule = (flags & 4u) != 0;
        has_non_scaling_strokes = (flags & 2u) != 0;
        has_scaling_strokes = (flags & 1u) != 0;
        bit = ((bit + 7) & ~int64_t{7}) + 8;
    }
    int64_t at = (bit + 7) >> 3;
    // A style array's count, the long form where `longCount` (false where it runs past the body).
    const auto count = [&](bool longCount, uint32_t& n) {
        if (at + 1 > length) return false;
        n = body[at++];
        if (n != 255 || !longCount) return true;
        if (at + 2 > length) return false;
        n = static_cast<uint32_t>(body[at] | (body[at + 1] << 8));
        at += 2;
        return true;
    };
    const bool alpha = shapeVersion >= 3;
    uint32_t fills = 0;
    if (!count(shapeVersion > 1, fills)) return false;
    const int64_t fillSize = alpha ? 5 : 4;
    if (at + int64_t{fills} * fillSize > length) return false;
    // Fills left by a shape read this way with only solid fills (`plain`) are as new but for their
    // colour: only the colour is set again (and new ones are made fresh). Any other fill is made
    // fresh and decoded from memory by the general decoder, where the bytes readable past the body
    // hold the longest one.
    std::vector<FILLSTYLE>& fillStyles = shape.fill_styles;
    if (!HoldsExactly(fillStyles, fills)) fillStyles.resize(fills);
    plain = true;
    for (FILLSTYLE& fill : fillStyles) {
        if (at >= length) return false;
        if (body[at] == 0x00) {
            if (at + fillSize > length) return false;
            // The colour's bytes lie in its order; without alpha the fourth byte read (readable,
            // kMargin lies past the body) is replaced by an opaque alpha.
            std::memcpy(&fill.colour, body + at + 1, sizeof fill.colour);
            if (!alpha) fill.colour.a = 255;
            at += fillSize;
            continue;
        }
        if (at + kLongestStyleBytes + 8 > length + kMargin) return false;
        fill = FILLSTYLE();
        const int64_t end = DecodeFILLSTYLEAt(body, at * 8, shapeVersion, fill);
        if (end > length * 8) return false;
        at = (end + 7) >> 3;
        plain = false;
    }
    uint32_t lines = 0;
    if (!count(true, lines)) return false;
    // Every line takes 5 bytes at least.
    if (at + int64_t{lines} * 5 > length) return false;
    std::vector<LINESTYLE2>& lineStyles = shape.line_styles;
    if (!HoldsExactly(lineStyles, lines)) lineStyles.resize(lines);
    for (LINESTYLE2& line : lineStyles) {
        // As for the fills: everything but a filled line's fill is set again.
        int64_t size = alpha ? 6 : 5;
        uint8_t flags = 0, more = 0;
        if (shapeVersion == 4) {
            if (at + 4 > length) return false;
            flags = body[at + 2];
            more = body[at + 3];
            if ((flags & 0x08u) != 0) return false;  // filled
            size = (flags & 0x30u) == 0x20u ? 10 : 8;  // a miter join has its limit
            if (at + size > length) return false;
        } else if (at + size > length) {
            return false;
        }
        line.width = static_cast<uint16_t>(body[at] | (body[at + 1] << 8));
        line.start_cap = static_cast<uint8_t>(flags >> 6);
        line.join = static_cast<uint8_t>((flags >> 4) & 3u);
        line.has_fill = false;
        line.no_hscale = (flags & 0x04u) != 0;
        line.no_vscale = (flags & 0x02u) != 0;
        line.pixel_hint = (flags & 0x01u) != 0;
        line.no_close = (more & 0x04u) != 0;
        line.end_cap = static_cast<uint8_t>(more & 3u);
        line.miter_limit = size == 10 ? static_cast<uint16_t>(body[at + 4] | (body[at + 5] << 8)) : uint16_t{0};
        const uint8_t* colour = body + at + size - (alpha ? 4 : 3);
        line.colour = RGBA{colour[0], colour[1], colour[2], alpha ? colour[3] : uint8_t{255}};
        at += size;
    }
    if (at + 1 > length) return false;
    shape.fill_bits = static_cast<uint8_t>(body[at] >> 4);
    shape.line_bits = static_cast<uint8_t>(body[at] & 15u);
    shape.version = shapeVersion;
    shape.end_position = GetEnd();
    shape.finished = false;
    used = at + 1;
    return true;
}

namespace in_place {

// A PLACEOBJECT2 (or 3, `third`) of `length` bytes at `body` with at most a move, a character and
// a matrix, its fields written into `out` (a PLACEOBJECT or a PlainPlacement); `end`: where the
// fields end (a matrix may end inside a byte). False for any other placement, or one whose fields
// run past the body.
template <class Fields>
[[gnu::always_inline]] inline bool DecodePlacement(const uint8_t* body, int64_t length, bool third, Fields& out,
                                                   BitCursor::Mark& end) {
    // The flags as they lie in the byte, the first read in the top bit: anything but a move, a
    // character and a matrix goes the general way, and so do PLACEOBJECT3's further flags (its
    // reserved first bit aside).
    constexpr uint32_t kMove = 0x01, kCharacter = 0x02, kMatrix = 0x04;
    const uint32_t byte = body[0];
    if ((byte & ~(kMove | kCharacter | kMatrix)) != 0) return false;
    if (third && (body[1] & 0x7fu) != 0) return false;
    const int64_t flagBytes = third ? 2 : 1;
    const int64_t head = flagBytes + ((byte & kCharacter) != 0 ? 4 : 2);
    if (head > length) return false;
    out.version = third ? 3 : 2;
    // The three flags of the byte, first read in bit 0: a move is the last read.
    out.flags = FromBits<PlaceFlag>(static_cast<uint16_t>(((byte & kMove) << 7) | ((byte & kCharacter) << 5) |
                                                          ((byte & kMatrix) << 3)));
    out.depth = LoadUI16(body + flagBytes);
    out.ID = (byte & kCharacter) != 0 ? LoadUI16(body + flagBytes + 2) : uint16_t{0};
    if ((byte & kMatrix) == 0) {
        out.matrix = MATRIX();
        end = BitCursor::Mark{head, 0, 0};
        return true;
    }
    int64_t bit = head * 8;
    out.matrix = PeekMATRIX(body, bit);
    if (bit > length * 8) return false;
    // As BitCursor::MarkAt, without a branch on where in its last byte the matrix ends (that
    // varies from placement to placement): the matrix ends past the head, so that byte is the body's.
    const int64_t taken = (bit + 7) >> 3;
    const auto partial = static_cast<int32_t>(-bit & 7);
    end = BitCursor::Mark{taken, body[taken - 1] & ((1u << partial) - 1u), partial};
    return true;
}

}  // namespace in_place

[[gnu::always_inline]] inline bool PLACEOBJECT::ReadInPlace(const uint8_t* body, BitCursor::Mark& end) {
    return in_place::DecodePlacement(body, static_cast<int64_t>(body_length), code == TagCode::PlaceObject3, *this,
                                     end);
}

namespace in_place {

// A tag of `length` bytes at `bytes`, from `offset` on the stream's scale (its header already
// taken), read in place into the tag `slot` keeps, or, where its fields are not the common ones, by
// its general reader from the stream.
template <class Record, class Fields>
[[gnu::always_inline]] inline TagView ReadBody(SWFStream& stream, std::optional<SWFStream>& body, TagSlot& slot,
                                               TagCode code, int64_t offset, uint32_t length, const uint8_t* bytes,
                                               Fields&& readInPlace) {
    Record& tag = TagPool::ForReadInPlace<Record>(slot);
    tag.code = code;
    tag.body_length = length;
    tag.body_offset = offset;
    // The body stream of the tag before is made again where it is, if it is one over this stream.
    SWFStream* opened = body ? &*body : nullptr;
    if (opened != nullptr && opened->GetParent() == &stream) {
        opened->ReopenBodyInPlace(offset, length);
    } else {
        body.reset();
        opened = &body.emplace(stream, length);
    }
    BitCursor::Mark end;
    // Read in place, and what that road does not set left as new (a shape of solid fills).
    bool plain = true;
    if (readInPlace(tag, bytes, end, plain)) {
        opened->CloseCursor(end);
        slot.inPlace = plain;
        return TagView{&tag, opened};
    }
    // What was set is set again by the general reading, from a fresh tag.
    tag.Reset();
    tag.code = code;
    tag.body_length = length;
    tag.body_offset = offset;
    tag.Read(*opened);
    slot.inPlace = false;
    return TagView{&tag, opened};
}

}  // namespace in_place

// The next tag after the one that ends at `nextTag`, read by the general road (what its reader
// left unread passed over): held by `held`, `nextTag` moved to its end.
TagView ReadNextTagFromStream(SWFStream& stream, int64_t& nextTag, std::optional<SWFStream>& body, TagPool& pool,
                              TagEntry& held);

// For ReadNextTag: every placement is read as a tag.
struct PlacementsAsTags {
    void operator()(const PlainPlacement& /*placement*/) const {}
};

// The next tag of a file after the one that ends at `nextTag` (what its reader left unread passed
// over; moved to the new tag's end), as ReadTag reads it. The common tags of a file of thousands
// (shapes with solid fills and plain lines, placements with at most a character and a matrix) are
// read straight from the bytes in hand where they lie whole there with room to spare and no
// listener wants their fields named; such a tag stays in its place in `pool`. Any other tag is
// held by `held` (what it held before goes back to the pool first). Where `placed` is given, such a
// placement is handed to it as its fields alone (const PlainPlacement&), without a tag or a stream
// over its body: the view is then empty.
template <class Placed = PlacementsAsTags>
[[gnu::always_inline]] inline TagView ReadNextTag(SWFStream& stream, int64_t& nextTag, std::optional<SWFStream>& body,
                                                  TagPool& pool, TagEntry& held, Placed&& placed = {}) {
    using in_place::kMargin;
    // The tag read last by the general road goes back to its pool.
    if (held.tag) held = TagEntry();
    int64_t count = 0;
    int64_t here = 0;
    const uint8_t* bytes = stream.BytesInPlaceAt(count, here);
    // What the last tag's reader left unread is passed over (nothing when it read to its end).
    const int64_t skip = std::max<int64_t>(nextTag - here, 0);
    // A tag read in place lies whole in the bytes in hand, with room to spare.
    if (bytes != nullptr && count - skip >= 6 + kMargin) {
        const uint8_t* const at = bytes + skip;
        const uint32_t header = at[0] | (at[1] << 8);
        const auto code = static_cast<TagCode>(header >> 6);
        int64_t length = header & 63u;
        int64_t headerSize = 2;
        if (length == 63) {
            length = at[2] | (at[3] << 8) | (at[4] << 16) | (int64_t{at[5]} << 24);
            headerSize = 6;
        }
        const int64_t offset = here + skip + headerSize;
        if (count - skip - headerSize - length >= kMargin) {
            switch (code) {
                case TagCode::DefineShape: case TagCode::DefineShape2: case TagCode::DefineShape3:
                case TagCode::DefineShape4:
                    nextTag = offset + length;
                    stream.TakeBytesInPlace(skip + headerSize);
                    return in_place::ReadBody<DEFINESHAPE>(
                        stream, body, pool.Shapes(), code, offset, static_cast<uint32_t>(length), at + headerSize,
                        [](DEFINESHAPE& shape, const uint8_t* fields, BitCursor::Mark& end, bool& plain) {
                            int64_t used = 0;
                            if (!shape.ReadInPlace(fields, shape.body_length, used, plain)) return false;
                            end = BitCursor::Mark{used, 0, 0};
                            return true;
                        });
                case TagCode::PlaceObject2: case TagCode::PlaceObject3:
                    if constexpr (!std::is_same_v<std::decay_t<Placed>, PlacementsAsTags>) {
                        PlainPlacement placement;
                        BitCursor::Mark end;
                        if (in_place::DecodePlacement(at + headerSize, length, code == TagCode::PlaceObject3,
                                                      placement, end)) {
                            // The stream stands where the tag's fields end, as after the tag read.
                            nextTag = offset + length;
                            stream.TakeBytesInPlace(skip + headerSize + end.taken);
                            placed(static_cast<const PlainPlacement&>(placement));
                            return TagView{};
                        }
                    }
                    nextTag = offset + length;
                    stream.TakeBytesInPlace(skip + headerSize);
                    return in_place::ReadBody<PLACEOBJECT>(
                        stream, body, pool.Placements(), code, offset, static_cast<uint32_t>(length), at + headerSize,
                        [](PLACEOBJECT& place, const uint8_t* fields, BitCursor::Mark& end, bool& /*plain*/) {
                            return place.ReadInPlace(fields, end);
                        });
                default:
                    break;
            }
        }
    }
    return ReadNextTagFromStream(stream, nextTag, body, pool, held);
}

}  // namespace talvo::xvg::swf
