#pragma once
// The records of shapes and placements decoded once for two field sources: the stream, which names
// every field for its listener, and a cursor over the bytes that lie in place (no listener), which
// reads them without a bounds check or a call per field. ReadFields tries the cursor first and
// reads again from the stream where the fields ran past the bytes in place, so both readings give
// the same records by construction. For the readers in vector/swf only.

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "vector/swf/Records.h"
#include "vector/swf/SWFStream.h"

namespace talvo::xvg::swf::decode {

// The low `bits` (at most 8) of `value` in reverse order.
[[gnu::always_inline]] inline uint32_t ReverseLowBits(uint32_t value, int32_t bits) {
    static constexpr auto kReversed = [] {
        std::array<uint8_t, 256> table{};
        for (uint32_t v = 0; v < 256; ++v) {
            for (uint32_t bit = 0; bit < 8; ++bit) table[v] |= static_cast<uint8_t>(((v >> bit) & 1u) << (7 - bit));
        }
        return table;
    }();
    return uint32_t{kReversed[value & 0xffu]} >> (8 - bits);
}

// The two ways a record's fields are read: from the stream, each named for its listener, or from a
// cursor over the bytes in place (no listener). Every record below is decoded by one template over
// either, so both readings agree by construction.
struct StreamFields {
    SWFStream& stream;
    uint32_t UB(int32_t bits, const char* name) { return stream.ReadUB(bits, name); }
    int32_t SB(int32_t bits, const char* name) { return stream.ReadSB(bits, name); }
    Fixed FB(int32_t bits, const char* name) { return stream.ReadFB(bits, name); }
    bool Bool(const char* name) { return stream.ReadBool(name); }
    // One-bit flags, one for each name (at most 8), the first read in bit 0.
    template <size_t N>
    uint32_t Flags(const std::array<const char*, N>& names) {
        uint32_t flags = 0;
        for (size_t i = 0; i < N; ++i) flags |= uint32_t{stream.ReadBool(names[i])} << i;
        return flags;
    }
    uint8_t UI8(const char* name) { return stream.ReadUI8(name); }
    uint16_t UI16(const char* name) { return stream.ReadUI16(name); }
    Fixed8 FIXED8(const char* name) { return stream.ReadFixed8(name); }
    void Align() { stream.ByteAlign(); }
    void Group(const char* name, bool begin) { stream.Group(name, begin); }
    void Label(const char* name, const char* text) { stream.Label(name, text); }
    bool AtEnd() { return stream.AtEnd(); }
    uint64_t BytesLeft() { return stream.BytesLeft(); }
    uint64_t BytesInPlace() const { return static_cast<uint64_t>(stream.ReadableInPlace()); }
    // The bytes in place within the limit from the next whole byte on, for whole-byte fields read
    // straight from memory; none (null) with a listener, which wants every field named.
    const uint8_t* WholeBytes(int64_t& count) {
        count = stream.CursorBytes();
        return count > 0 ? stream.TakeInPlace(0) : nullptr;
    }
    void TakeWholeBytes(int64_t count) {
        if (count > 0) stream.TakeInPlace(static_cast<uint32_t>(count));
    }
    void ExpectAtLeast(uint64_t /*bytes*/) {}
};

// Past the bytes in place the cursor reads zeros and is marked overrun: what was decoded then is
// thrown away and read again from the stream. An overrun cursor counts as at the end, so that no
// loop over a count read from the file goes on building elements out of zeros.
struct CursorFields {
    BitCursor& cursor;
    int64_t start = 0;  // the stream's position where the cursor was opened
    int64_t end = 0;    // the stream's end
    [[gnu::always_inline]] uint32_t UB(int32_t bits, const char* /*name*/) { return cursor.UB(bits); }
    [[gnu::always_inline]] int32_t SB(int32_t bits, const char* /*name*/) { return cursor.SB(bits); }
    [[gnu::always_inline]] Fixed FB(int32_t bits, const char* /*name*/) { return Fixed(cursor.SB(bits)); }
    [[gnu::always_inline]] bool Bool(const char* /*name*/) { return cursor.Bool(); }
    template <size_t N>
    [[gnu::always_inline]] uint32_t Flags(const std::array<const char*, N>& /*names*/) {
        static_assert(N <= 8);
        return ReverseLowBits(cursor.UB(N), N);
    }
    [[gnu::always_inline]] uint8_t UI8(const char* /*name*/) { return cursor.UI8(); }
    [[gnu::always_inline]] uint16_t UI16(const char* /*name*/) { return cursor.UI16(); }
    [[gnu::always_inline]] Fixed8 FIXED8(const char* /*name*/) { return Fixed8(static_cast<int16_t>(cursor.UI16())); }
    [[gnu::always_inline]] void Align() { cursor.Align(); }
    [[gnu::always_inline]] void Group(const char* /*name*/, bool /*begin*/) {}
    [[gnu::always_inline]] void Label(const char* /*name*/, const char* /*text*/) {}
    [[gnu::always_inline]] bool AtEnd() const { return cursor.Overran() || start + cursor.BytesTaken() >= end; }
    [[gnu::always_inline]] uint64_t BytesLeft() const {
        return static_cast<uint64_t>(std::max<int64_t>(end - start - cursor.BytesTaken(), 0));
    }
    [[gnu::always_inline]] uint64_t BytesInPlace() const { return static_cast<uint64_t>(cursor.BytesAhead()); }
    [[gnu::always_inline]] const uint8_t* WholeBytes(int64_t& count) { return cursor.AlignedBytes(count); }
    [[gnu::always_inline]] void TakeWholeBytes(int64_t count) { cursor.TakeBytes(count); }
    // The fields ahead take at least `bytes` bytes. Where they run past the bytes in place while
    // the body goes on beyond them, the decoding is bound to overrun and be done again from the
    // stream: the cursor gives up at once instead of decoding them twice.
    [[gnu::always_inline]] void ExpectAtLeast(uint64_t bytes) {
        const uint64_t inPlace = BytesInPlace();
        if (bytes > inPlace && BytesLeft() > inPlace) cursor.GiveUp();
    }
};

// Bit fields read at a bit count from bytes in memory without a check or a held word: each field
// reads the 8 bytes at its first bit. For a caller that knows the bytes run on well past the fields
// it reads (kPeekMargin bytes past the first field's byte for a record of up to 32 bytes) and
// checks once they are decoded whether they lay in its window (`at` at most 8 times its size).
struct PeekFields {
    static constexpr int64_t kPeekMargin = 64;
    const uint8_t* bytes;
    int64_t at = 0;  // in bits from `bytes`
    [[gnu::always_inline]] uint32_t UB(int32_t bits, const char* /*name*/) {
        if (bits <= 0) return 0;
        bits = std::min(bits, 32);
        const auto value = static_cast<uint32_t>((BitCursor::PeekBits(bytes, at) >> 1) >> (63 - bits));
        at += bits;
        return value;
    }
    [[gnu::always_inline]] int32_t SB(int32_t bits, const char* /*name*/) {
        if (bits <= 0) return 0;
        bits = std::min(bits, 32);
        const auto value = static_cast<int32_t>((static_cast<int64_t>(BitCursor::PeekBits(bytes, at)) >> 1) >> (63 - bits));
        at += bits;
        return value;
    }
    [[gnu::always_inline]] Fixed FB(int32_t bits, const char* name) { return Fixed(SB(bits, name)); }
    [[gnu::always_inline]] bool Bool(const char* /*name*/) {
        const bool value = static_cast<int64_t>(BitCursor::PeekBits(bytes, at)) < 0;
        ++at;
        return value;
    }
    [[gnu::always_inline]] void Align() { at = (at + 7) & ~int64_t{7}; }
    [[gnu::always_inline]] uint8_t UI8(const char* /*name*/) {
        Align();
        const uint8_t value = bytes[at >> 3];
        at += 8;
        return value;
    }
    [[gnu::always_inline]] uint16_t UI16(const char* /*name*/) {
        Align();
        const auto value = static_cast<uint16_t>(bytes[at >> 3] | (bytes[(at >> 3) + 1] << 8));
        at += 16;
        return value;
    }
    [[gnu::always_inline]] Fixed8 FIXED8(const char* name) { return Fixed8(static_cast<int16_t>(UI16(name))); }
    [[gnu::always_inline]] void Group(const char* /*name*/, bool /*begin*/) {}
    [[gnu::always_inline]] void Label(const char* /*name*/, const char* /*text*/) {}
    // The next whole byte's place, the bits in hand passed over.
    [[gnu::always_inline]] int64_t AlignedByte() {
        Align();
        return at >> 3;
    }
    // Where a BitCursor over the same bytes would stand now (for SWFStream::CloseCursor).
    [[gnu::always_inline]] BitCursor::Mark GetMark() const {
        const auto partial = static_cast<int32_t>(-at & 7);
        const int64_t taken = (at + 7) >> 3;
        return BitCursor::Mark{taken, partial == 0 ? 0u : bytes[taken - 1] & ((1u << partial) - 1u), partial};
    }
};

// Runs `decode` (given a CursorFields& or a StreamFields&) over the bytes in place where it can,
// else, or where the fields run past them, over the stream. `decode` must write everything it
// sets each time, since a decoding over the bytes in place may be dropped and done again. The
// decoders are inlined into one body per use, which keeps the cursor in registers throughout.
template <class Decode>
[[gnu::always_inline]] inline void ReadFields(SWFStream& stream, Decode&& decode) {
    if (const int64_t size = stream.CursorBytes(); size > 0) {
        BitCursor cursor = stream.CursorOver(size);
        CursorFields in{cursor, stream.GetPosition(), stream.GetEnd()};
        decode(in);
        if (!cursor.Overran()) {
            stream.CloseCursor(cursor.GetMark());
            return;
        }
    }
    StreamFields in{stream};
    decode(in);
}

// The decoding lambdas handed to ReadFields are inlined too.
#define TALVO_INLINE_DECODE __attribute__((always_inline))

// Appends up to `count` elements to `elements`, stopping where the data ends; `decode` is given
// the fields and a fresh element. Where the array is read from the stream (it ran past the bytes in
// place, or a listener wants the fields named) the elements still go over the bytes in place in
// runs, one cursor a run, and only an element that runs past them is read from the stream: an
// array of thousands of styles that spans several buffers costs a call per buffer instead of one
// per field.
template <class In, class Element, class Decode>
[[gnu::always_inline]] inline void DecodeArray(In& in, uint32_t count, std::vector<Element>& elements, Decode&& decode) {
    uint32_t i = 0;
    if constexpr (std::is_same_v<In, StreamFields>) {
        SWFStream& stream = in.stream;
        while (i < count && !in.AtEnd()) {
            if (const int64_t size = stream.CursorBytes(); size > 0) {
                BitCursor cursor = stream.CursorOver(size);
                CursorFields fields{cursor, stream.GetPosition(), stream.GetEnd()};
                BitCursor::Mark done = cursor.GetMark();
                while (i < count && !fields.AtEnd()) {
                    decode(fields, elements.emplace_back());
                    if (cursor.Overran()) {
                        elements.pop_back();
                        break;
                    }
                    done = cursor.GetMark();
                    ++i;
                }
                stream.CloseCursor(done);
                if (i == count || in.AtEnd()) break;
            }
            decode(in, elements.emplace_back());
            ++i;
        }
    } else {
        for (; i < count && !in.AtEnd(); ++i) decode(in, elements.emplace_back());
    }
}

template <class In>
class Scope {
public:
    Scope(In& in, const char* name) : in_(in), name_(name) { in_.Group(name_, true); }
    ~Scope() { in_.Group(name_, false); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    In& in_;
    const char* name_;
};

template <class In>
[[gnu::always_inline]] inline RECT DecodeRECT(In& in) {
    Scope scope(in, "RECT");
    in.Align();
    const auto bits = static_cast<int32_t>(in.UB(5, "bits"));
    RECT rect;
    rect.xmin = Twips(in.SB(bits, "xmin"));
    rect.xmax = Twips(in.SB(bits, "xmax"));
    rect.ymin = Twips(in.SB(bits, "ymin"));
    rect.ymax = Twips(in.SB(bits, "ymax"));
    return rect;
}

template <class In>
[[gnu::always_inline]] inline MATRIX DecodeMATRIX(In& in) {
    Scope scope(in, "MATRIX");
    in.Align();
    MATRIX m;
    if (in.Bool("has_scale")) {
        const auto bits = static_cast<int32_t>(in.UB(5, "scale_bits"));
        m.x_scale = in.FB(bits, "x_scale");
        m.y_scale = in.FB(bits, "y_scale");
    }
    if (in.Bool("has_rotate")) {
        const auto bits = static_cast<int32_t>(in.UB(5, "rotate_bits"));
        m.rotate_skew0 = in.FB(bits, "rotate_skew0");
        m.rotate_skew1 = in.FB(bits, "rotate_skew1");
    }
    const auto bits = static_cast<int32_t>(in.UB(5, "translate_bits"));
    m.translate_x = Twips(in.SB(bits, "translate_x"));
    m.translate_y = Twips(in.SB(bits, "translate_y"));
    return m;
}

// RGB below version 3 (alpha 255), RGBA from 3 on.
template <class In>
[[gnu::always_inline]] inline RGBA DecodeColour(In& in, int32_t version) {
    const bool alpha = version >= 3;
    Scope scope(in, alpha ? "RGBA" : "RGB");
    RGBA c;
    c.r = in.UI8("r");
    c.g = in.UI8("g");
    c.b = in.UI8("b");
    c.a = alpha ? in.UI8("a") : uint8_t{255};
    return c;
}

template <class In>
[[gnu::always_inline]] inline GRADRECORD DecodeGRADRECORD(In& in, int32_t version) {
    GRADRECORD record;
    record.ratio = in.UI8("ratio");
    record.colour = DecodeColour(in, version);
    return record;
}

template <class In>
[[gnu::always_inline]] inline void DecodeGRADIENT(In& in, int32_t version, bool focal, GRADIENT& g) {
    Scope scope(in, focal ? "FOCAL_GRADIENT" : "GRADIENT");
    in.Align();
    g.focal = focal;
    g.spread = static_cast<uint8_t>(in.UB(2, "spread"));
    g.interpolation = static_cast<uint8_t>(in.UB(2, "interpolation"));
    g.count = static_cast<uint8_t>(in.UB(4, "count"));
    for (uint8_t i = 0; i < g.count; ++i) g.records[i] = DecodeGRADRECORD(in, version);
    if (focal) g.focus_point = in.FIXED8("focus_point");
}

// Into a fresh style.
template <class In>
[[gnu::always_inline]] inline void DecodeFILLSTYLE(In& in, int32_t version, FILLSTYLE& fill) {
    Scope scope(in, "FILLSTYLE");
    fill.fill_type = in.UI8("fill_type");
    if (fill.fill_type == 0x00) {
        fill.colour = DecodeColour(in, version);
    } else if (fill.IsGradient()) {
        fill.matrix = DecodeMATRIX(in);
        DecodeGRADIENT(in, version, fill.fill_type == 0x13, fill.gradient);
    } else if (fill.IsBitmap()) {
        fill.bitmap_id = in.UI16("bitmap_id");
        fill.matrix = DecodeMATRIX(in);
    }
}

// Into a fresh style.
template <class In>
[[gnu::always_inline]] inline void DecodeLINESTYLE2(In& in, int32_t version, LINESTYLE2& line) {
    Scope scope(in, "LINESTYLE2");
    line.width = in.UI16("width");
    if (version == 4) {
        in.Align();
        line.start_cap = static_cast<uint8_t>(in.UB(2, "start_cap"));
        line.join = static_cast<uint8_t>(in.UB(2, "join"));
        line.has_fill = in.Bool("has_fill");
        line.no_hscale = in.Bool("no_hscale");
        line.no_vscale = in.Bool("no_vscale");
        line.pixel_hint = in.Bool("pixel_hint");
        in.UB(5, nullptr);
        line.no_close = in.Bool("no_close");
        line.end_cap = static_cast<uint8_t>(in.UB(2, "end_cap"));
        if (line.join == 2) line.miter_limit = in.UI16("miter_limit");
    }
    if (line.has_fill) {
        DecodeFILLSTYLE(in, 4, line.fill);
    } else {
        line.colour = DecodeColour(in, version);
    }
}

// Arrays stop where the data ends: every element takes at least a byte, so a count larger than
// the rest of the body cannot make the reader build elements out of nothing. Room is made at once
// for as many elements as the bytes already in hand can hold (a few hundred at least, so a stream
// with nothing in hand reads a short array in one go), and never for more than the body holds: an
// array of thousands of styles is not copied again and again as it grows, and the room never
// exceeds what the bytes read would make anyway.
template <class In>
[[gnu::always_inline]] inline size_t ReserveFor(In& in, uint32_t count) {
    constexpr uint64_t kFewAtOnce = 256;
    return static_cast<size_t>(std::min<uint64_t>({count, in.BytesLeft(), std::max(kFewAtOnce, in.BytesInPlace())}));
}

// Appends up to `count` elements as DecodeArray does, but where `run` (given how many are still
// wanted, returning how many it appended) can read a run of them straight from the bytes in place,
// it does; the element after a run is read the general way.
template <class In, class Element, class Run, class Decode>
[[gnu::always_inline]] inline void DecodeArrayInRuns(In& in, uint32_t count, std::vector<Element>& elements, Run&& run,
                                                     Decode&& decode) {
    uint32_t done = 0;
    while (done < count && !in.AtEnd()) {
        done += run(count - done);
        if (done == count || in.AtEnd()) break;
        const size_t before = elements.size();
        DecodeArray(in, 1, elements, decode);
        if (elements.size() == before) break;
        ++done;
    }
}

// Elements of `size` whole bytes each read straight from the bytes in place, up to `count` of
// them and up to the first whose bytes `plain` declines: `read` sets a new element from its bytes.
// How many were appended.
template <class In, class Element, class Plain, class Read>
[[gnu::always_inline]] inline uint32_t DecodeWholeByteRun(In& in, uint32_t count, int64_t size,
                                                          std::vector<Element>& styles, Plain&& plain, Read&& read) {
    int64_t available = 0;
    const uint8_t* bytes = in.WholeBytes(available);
    if (bytes == nullptr) return 0;
    uint32_t done = 0;
    while (done < count && available >= size && plain(bytes)) {
        read(bytes, styles.emplace_back());
        bytes += size;
        available -= size;
        ++done;
    }
    in.TakeWholeBytes(done * size);
    return done;
}

// Solid fills (a type byte of 0 and a colour), the common style, by the thousand in some shapes,
// up to the first other style.
template <class In>
[[gnu::always_inline]] inline uint32_t DecodeSolidFillRun(In& in, int32_t version, uint32_t count,
                                                          std::vector<FILLSTYLE>& styles) {
    const bool alpha = version >= 3;
    return DecodeWholeByteRun(
        in, count, alpha ? 5 : 4, styles, [](const uint8_t* bytes) TALVO_INLINE_DECODE { return bytes[0] == 0x00; },
        [alpha](const uint8_t* bytes, FILLSTYLE& fill) TALVO_INLINE_DECODE {
            fill.colour = RGBA{bytes[1], bytes[2], bytes[3], alpha ? bytes[4] : uint8_t{255}};
        });
}

// Line styles below version 4 (a width and a colour).
template <class In>
[[gnu::always_inline]] inline uint32_t DecodePlainLineRun(In& in, int32_t version, uint32_t count,
                                                          std::vector<LINESTYLE2>& styles) {
    if (version >= 4) return 0;
    const bool alpha = version >= 3;
    return DecodeWholeByteRun(
        in, count, alpha ? 6 : 5, styles, [](const uint8_t* /*bytes*/) TALVO_INLINE_DECODE { return true; },
        [alpha](const uint8_t* bytes, LINESTYLE2& line) TALVO_INLINE_DECODE {
            line.width = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
            line.colour = RGBA{bytes[2], bytes[3], bytes[4], alpha ? bytes[5] : uint8_t{255}};
        });
}

// Into `styles`, emptied first (its room kept).
template <class In>
[[gnu::always_inline]] inline void DecodeFillStyleArray(In& in, int32_t version, std::vector<FILLSTYLE>& styles) {
    Scope scope(in, "FILLSTYLEARRAY");
    styles.clear();
    uint32_t count = in.UI8("count");
    if (count == 255 && version > 1) count = in.UI16("count (long)");
    in.ExpectAtLeast(count);
    styles.reserve(ReserveFor(in, count));
    DecodeArrayInRuns(
        in, count, styles,
        [&in, version, &styles](uint32_t wanted) TALVO_INLINE_DECODE {
            return DecodeSolidFillRun(in, version, wanted, styles);
        },
        [version](auto& fields, FILLSTYLE& fill) TALVO_INLINE_DECODE { DecodeFILLSTYLE(fields, version, fill); });
}

template <class In>
[[gnu::always_inline]] inline void DecodeLineStyleArray(In& in, int32_t version, std::vector<LINESTYLE2>& styles) {
    Scope scope(in, "LINESTYLEARRAY");
    styles.clear();
    uint32_t count = in.UI8("count");
    if (count == 255) count = in.UI16("count (long)");
    in.ExpectAtLeast(count);
    styles.reserve(ReserveFor(in, count));
    DecodeArrayInRuns(
        in, count, styles,
        [&in, version, &styles](uint32_t wanted) TALVO_INLINE_DECODE {
            return DecodePlainLineRun(in, version, wanted, styles);
        },
        [version](auto& fields, LINESTYLE2& line) TALVO_INLINE_DECODE { DecodeLINESTYLE2(fields, version, line); });
}

template <class In>
[[gnu::always_inline]] inline void DecodeBitCounts(In& in, SHAPE& shape) {
    shape.fill_bits = static_cast<uint8_t>(in.UB(4, "fill_bits"));
    shape.line_bits = static_cast<uint8_t>(in.UB(4, "line_bits"));
}

// The style arrays and the bit counts that open a shape and a new-styles record.
template <class In>
[[gnu::always_inline]] inline void DecodeStyles(In& in, SHAPE& shape, std::vector<FILLSTYLE>& fills, std::vector<LINESTYLE2>& lines) {
    DecodeFillStyleArray(in, shape.version, fills);
    DecodeLineStyleArray(in, shape.version, lines);
    DecodeBitCounts(in, shape);
}

}  // namespace talvo::xvg::swf::decode
