#pragma once
// The SWF records that shapes, placements and texts are built from: rectangles, matrices, colours,
// colour transforms, gradients, fill and line styles and the shape records. Records keep the file
// format's names; each reader reads the fields in the format's order and names them for a listener.
//
// The shape version (1 to 4, DEFINESHAPE to DEFINESHAPE4; glyphs use 3) picks the colour form:
// RGB with alpha 255 below 3, RGBA from 3 on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include "vector/swf/FixedPoint.h"
#include "vector/swf/SWFStream.h"

namespace talvo::xvg::swf {

struct RECT {
    Twips xmin, xmax, ymin, ymax;
};

struct MATRIX {
    Fixed x_scale{65536};
    Fixed y_scale{65536};
    Fixed rotate_skew0, rotate_skew1;
    Twips translate_x, translate_y;
};

struct RGBA {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    // 0xRRGGBBAA.
    uint32_t ToRGBA32() const {
        return (uint32_t{r} << 24) | (uint32_t{g} << 16) | (uint32_t{b} << 8) | a;
    }
    bool operator==(const RGBA&) const = default;
};

struct ARGB {
    uint8_t a = 0, r = 0, g = 0, b = 0;
    uint32_t ToRGBA32() const {
        return (uint32_t{r} << 24) | (uint32_t{g} << 16) | (uint32_t{b} << 8) | a;
    }
};

struct GRADRECORD {
    uint8_t ratio = 0;
    RGBA colour;
};

struct GRADIENT {
    std::array<GRADRECORD, 15> records{};
    uint8_t spread = 0;
    uint8_t interpolation = 0;
    uint8_t count = 0;  // 0 to 15
    bool focal = false;
    Fixed8 focus_point;
};

// The style records have constructors of their own: a fresh style (a vector's new element, made
// for every style read) then comes from the member initialisers alone, without the whole record
// being cleared first.
struct FILLSTYLE {
    FILLSTYLE() {}  // not "= default": see above
    uint8_t fill_type = 0;
    RGBA colour;
    MATRIX matrix;  // of the gradient or the bitmap
    GRADIENT gradient;
    uint16_t bitmap_id = 0;

    // 0x10 to 0x13.
    bool IsGradient() const { return (fill_type & ~3u) == 0x10; }
    // 0x40 to 0x43.
    bool IsBitmap() const { return (fill_type & ~3u) == 0x40; }
};

// Terms that are not present keep multiply 1 (raw, not 256) and add 0: look at has_mul, has_add and
// with_alpha before using them.
struct CXFORM {
    virtual ~CXFORM() = default;
    int16_t red_mul = 1, green_mul = 1, blue_mul = 1, alpha_mul = 1;
    int16_t red_add = 0, green_add = 0, blue_add = 0, alpha_add = 0;
    bool has_mul = false;
    bool has_add = false;
    bool with_alpha = false;
};

struct CXFORMALPHA final : CXFORM {
    CXFORMALPHA() { with_alpha = true; }
    bool alpha = true;
};

struct LINESTYLE {
    LINESTYLE() {}  // not "= default", as FILLSTYLE's
    virtual ~LINESTYLE() = default;
    uint16_t width = 0;  // twips
    RGBA colour;
};

struct LINESTYLE2 final : LINESTYLE {
    LINESTYLE2() {}  // not "= default", as FILLSTYLE's
    uint8_t start_cap = 0;
    uint8_t end_cap = 0;
    uint8_t join = 0;
    bool has_fill = false, no_hscale = false, no_vscale = false, pixel_hint = false, no_close = false;
    uint16_t miter_limit = 0;  // raw 8.8
    FILLSTYLE fill;
};

// Edge records are made and dropped by the hundred thousand while a shape is read: their blocks
// come from a small per-thread cache instead of the general allocator.
struct SmallRecordAllocation {
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size);
};

class SHAPE {
public:
    enum class RecordType : int32_t { StraightEdge = 1, CurvedEdge = 2, StyleChange = 3, End = 4 };
    struct RECORD {
        explicit RECORD(RecordType t) : type(t) {}
        virtual ~RECORD() = default;
        RecordType type;
    };
    struct END_RECORD final : RECORD, SmallRecordAllocation {
        END_RECORD() : RECORD(RecordType::End) {}
    };
    struct STYLE_RECORD final : RECORD {
        STYLE_RECORD() : RECORD(RecordType::StyleChange) {}
        bool new_styles = false, fill0 = false, fill1 = false, line = false, move = false;
        int32_t fillstyle0 = 0, fillstyle1 = 0, linestyle = 0;
        Twips move_x, move_y;
        std::vector<FILLSTYLE> fill_styles;
        std::vector<LINESTYLE2> line_styles;
    };
    struct STRAIGHT_EDGE_RECORD final : RECORD, SmallRecordAllocation {
        STRAIGHT_EDGE_RECORD() : RECORD(RecordType::StraightEdge) {}
        int32_t x = 0, y = 0;  // twips deltas
    };
    struct CURVED_EDGE_RECORD final : RECORD, SmallRecordAllocation {
        CURVED_EDGE_RECORD() : RECORD(RecordType::CurvedEdge) {}
        int32_t cp_x = 0, cp_y = 0, x = 0, y = 0;  // control point, then anchor, as deltas
    };

    // One record of each kind, overwritten record by record (ShapeRecordReader).
    struct RecordSlots {
        END_RECORD end;
        STYLE_RECORD style;
        STRAIGHT_EDGE_RECORD straight;
        CURVED_EDGE_RECORD curved;
        // The style record may hold new styles (it is emptied before it is handed out without).
        bool stylesHeld = false;
    };

    SHAPE() = default;
    virtual ~SHAPE() = default;
    // Reads the two bit counts; records follow in the stream until `endPosition`.
    void ReadBitCounts(SWFStream& stream);
    // The next record, or null once the END record was read or the end position is reached.
    // The caller owns the record.
    virtual std::unique_ptr<RECORD> NextRecord(SWFStream& stream);

    int32_t version = 0;
    uint8_t fill_bits = 0;
    uint8_t line_bits = 0;
    int64_t end_position = 0;
    bool finished = false;
    // Where the readers over this shape decode its records: kept with the shape (a pooled tag's
    // lives from shape to shape), so that a reader costs nothing to make.
    RecordSlots slots;
};

// Pulls a shape's records one after another as NextRecord does, each decoded into a reused slot
// that stays valid until the next call. Between records it keeps the stream's buffered bytes open
// as a bit cursor, so a conversion or a walk over a file reads a whole shape without an allocation
// or a virtual call per record. Nothing else reads the stream while the reader lives.
class ShapeRecordReader {
public:
    ShapeRecordReader(SHAPE& shape, SWFStream& stream) : shape_(shape), stream_(stream), slots_(shape.slots) {}
    ~ShapeRecordReader() { Close(); }
    ShapeRecordReader(const ShapeRecordReader&) = delete;
    ShapeRecordReader& operator=(const ShapeRecordReader&) = delete;

    // The next record, or null once the END record was read or the end position is reached.
    const SHAPE::RECORD* Next();
    // The record Next returned last, taken out of its slot.
    std::unique_ptr<SHAPE::RECORD> TakeLast(const SHAPE::RECORD& record);
    // Hands every record Next would still return, in order, to `edges` as it is decoded:
    //   Straight(int32_t dx, int32_t dy): a straight edge, as the deltas to its end (twips);
    //   Curved(int32_t cdx, int32_t cdy, int32_t adx, int32_t ady): a curved edge, as the deltas
    //     to its control point and from there to its anchor;
    //   Style(const SHAPE::STYLE_RECORD&): a style change, valid during the call (its new styles
    //     read, the shape's bit counts replaced);
    //   End(): the END record.
    // None of them may use this reader. Edges are handed over as numbers and never written to a
    // record, so a consumer of edges pays for nothing else. Records that lie well inside the bytes
    // in place are decoded straight from them, each with one bounds check; every other record goes
    // through Next.
    template <class Edges>
    void ForEachEdge(Edges&& edges);
    // The same records as ForEachEdge, each handed to `visit` as a const SHAPE::RECORD& (valid
    // during the call; it must not use this reader).
    template <class Visit>
    void ForEach(Visit&& visit);

private:
    enum class RunStop : uint8_t { NearEnd, NewStyles, Finished };
    // Records straight from `bytes`, from `at` (in bits) on: those that start up to `lastStart`
    // and end by `limit`, up to the END record (the shape then finished) or new styles (the
    // style record decoded, its styles not yet read), and what stopped them. `at` is left after
    // the last record decoded.
    template <class Edges>
    RunStop DecodeRun(const uint8_t* bytes, int64_t limit, int64_t lastStart, int64_t& at, Edges& edges);
    // Where records read straight from the bytes in place may start, in bits from `start` (the
    // stream's position at the window's first byte), with `readable` bytes in place from there:
    // far enough from the end of those for a record's reads, and before the shape's end, where
    // Next stops.
    int64_t LastStart(int64_t start, int64_t readable) const {
        return std::min(readable - BitCursor::kUncheckedMargin, shape_.end_position - start - 1) * 8;
    }
    // What follows a run that did not stop near the end with records left, the stream already
    // given back the bytes the run used: the END record handed over, or the new styles read and
    // their record handed over. False where records may follow.
    template <class Edges>
    bool AfterRun(RunStop stop, Edges& edges) {
        if (stop == RunStop::Finished) {
            edges.End();
            return true;
        }
        if (stop == RunStop::NearEnd) return true;
        ReadNewStyles();
        edges.Style(static_cast<const SHAPE::STYLE_RECORD&>(slots_.style));
        return false;
    }
    template <class Edges>
    static void Hand(const SHAPE::RECORD& record, Edges& edges);
    // Opens the cursor over the bytes in place, if they are enough to be worth it (at least 8:
    // fewer, and most records there would overrun it).
    void OpenCursor() {
        if (auto cursor = stream_.OpenCursorAt(kCursorMinimum, cursorStart_, cursorReadable_)) cursor_.emplace(*cursor);
    }
    // Gives the stream back the bytes the cursor used.
    void Close() {
        if (!cursor_) return;
        stream_.CloseCursor(cursor_->GetMark());
        cursor_.reset();
    }
    const SHAPE::RECORD* NextFromStream();
    void ReadNewStyles();

    // ForEach's visitor of edges: each record in its slot.
    template <class Visit>
    struct SlotEdges {
        SHAPE::RecordSlots& slots;
        Visit& visit;
        [[gnu::always_inline]] void Straight(int32_t dx, int32_t dy) {
            slots.straight.x = dx;
            slots.straight.y = dy;
            visit(static_cast<const SHAPE::RECORD&>(slots.straight));
        }
        [[gnu::always_inline]] void Curved(int32_t cdx, int32_t cdy, int32_t adx, int32_t ady) {
            slots.curved.cp_x = cdx;
            slots.curved.cp_y = cdy;
            slots.curved.x = adx;
            slots.curved.y = ady;
            visit(static_cast<const SHAPE::RECORD&>(slots.curved));
        }
        [[gnu::always_inline]] void Style(const SHAPE::STYLE_RECORD& style) {
            visit(static_cast<const SHAPE::RECORD&>(style));
        }
        [[gnu::always_inline]] void End() { visit(static_cast<const SHAPE::RECORD&>(slots.end)); }
    };

    static constexpr int64_t kCursorMinimum = 8;
    SHAPE& shape_;
    SWFStream& stream_;
    std::optional<BitCursor> cursor_;
    int64_t cursorStart_ = 0;     // the stream's position where the cursor was opened
    int64_t cursorReadable_ = 0;  // the bytes from there that may be looked at (ReadableInPlace)
    SHAPE::RecordSlots& slots_;
};

template <class Edges>
void ShapeRecordReader::ForEachEdge(Edges&& edges) {
    while (!shape_.finished) {
        if (!cursor_) {
            // Opened for a run straight over the bytes in place, without the cursor member,
            // where the records start on a whole byte (as they do after a shape's head and after
            // new styles).
            int64_t start = 0;
            int64_t readable = 0;
            const std::optional<BitCursor> open = stream_.OpenCursorAt(kCursorMinimum, start, readable);
            if (!open) {
                // Too few bytes in place, or a listener: record by record through the stream.
            } else if (open->BitsTaken() == 0) {
                const uint8_t* const bytes = open->Bytes();
                int64_t at = 0;
                const RunStop stop = DecodeRun(bytes, open->Size() * 8, LastStart(start, readable), at, edges);
                // At the shape's end (its last record may end inside the last byte), Next would
                // find nothing more.
                if (stop != RunStop::NearEnd || start + ((at + 7) >> 3) >= shape_.end_position) {
                    stream_.CloseCursor(BitCursor::MarkAt(bytes, at));
                    if (AfterRun(stop, edges)) return;
                    continue;
                }
                cursor_.emplace(*open);
                cursor_->SeekBits(at);
                cursorStart_ = start;
                cursorReadable_ = readable;
            } else {
                cursor_.emplace(*open);
                cursorStart_ = start;
                cursorReadable_ = readable;
            }
        } else if (cursor_->BitsTaken() >= 0) {
            // Open after records read through Next: runs on from where it stands, unless it still
            // holds bits of the byte before its window.
            int64_t at = cursor_->BitsTaken();
            const RunStop stop = DecodeRun(cursor_->Bytes(), cursor_->Size() * 8,
                                           LastStart(cursorStart_, cursorReadable_), at, edges);
            cursor_->SeekBits(at);
            if (stop != RunStop::NearEnd || cursorStart_ + cursor_->BytesTaken() >= shape_.end_position) {
                Close();
                if (AfterRun(stop, edges)) return;
                continue;
            }
        }
        // Near the end of the bytes in place or of the shape, or without a cursor.
        const SHAPE::RECORD* record = Next();
        if (record == nullptr) return;
        Hand(*record, edges);
    }
    Close();
}

template <class Visit>
void ShapeRecordReader::ForEach(Visit&& visit) {
    ForEachEdge(SlotEdges<std::remove_reference_t<Visit>>{slots_, visit});
}

template <class Edges>
void ShapeRecordReader::Hand(const SHAPE::RECORD& record, Edges& edges) {
    switch (record.type) {
        case SHAPE::RecordType::StraightEdge: {
            const auto& edge = static_cast<const SHAPE::STRAIGHT_EDGE_RECORD&>(record);
            edges.Straight(edge.x, edge.y);
            break;
        }
        case SHAPE::RecordType::CurvedEdge: {
            const auto& curve = static_cast<const SHAPE::CURVED_EDGE_RECORD&>(record);
            edges.Curved(curve.cp_x, curve.cp_y, curve.x, curve.y);
            break;
        }
        case SHAPE::RecordType::StyleChange: edges.Style(static_cast<const SHAPE::STYLE_RECORD&>(record)); break;
        case SHAPE::RecordType::End: edges.End(); break;
    }
}

namespace record_bits {
// A field's value from the 64 bits peeked at its first bit (BitCursor::PeekBits): `bits` 1 to 32.
[[gnu::always_inline]] inline int32_t Signed(uint64_t peeked, int32_t bits) {
    return static_cast<int32_t>(static_cast<int64_t>(peeked) >> (64 - bits));
}
// 0 to 32 bits.
[[gnu::always_inline]] inline uint32_t Unsigned(uint64_t peeked, int32_t bits) {
    return static_cast<uint32_t>((peeked >> 1) >> (63 - bits));
}
[[gnu::always_inline]] inline int32_t SignedOrZero(uint64_t peeked, int32_t bits) {
    const auto value = static_cast<int32_t>((static_cast<int64_t>(peeked) >> 1) >> (63 - bits));
    return bits == 0 ? 0 : value;
}
}  // namespace record_bits

template <class Edges>
[[gnu::always_inline]] inline ShapeRecordReader::RunStop ShapeRecordReader::DecodeRun(
    const uint8_t* bytes, int64_t limit, int64_t lastStart, int64_t& atBits, Edges& edges) {
    using namespace record_bits;
    // The place is a bit count, and every field is read from the 8 bytes at its first bit: no
    // bits are held from one record to the next. A record takes at most 118 bits (15 bytes), so
    // one that starts kUncheckedMargin bytes or more before the end of the readable bytes reads
    // no byte past them; whether it lay in the window is checked once it is decoded, and one that
    // did not is left to Next, which reads it again from the stream.
    const int32_t fillBits = shape_.fill_bits;
    const int32_t lineBits = shape_.line_bits;
    int64_t at = atBits;
    RunStop stop = RunStop::NearEnd;
    while (at <= lastStart) {
        const uint64_t head = BitCursor::PeekBits(bytes, at);
        // The edge flag, the straight flag, the number of bits less 2, the general flag and the
        // vertical flag of an edge; the edge flag and five flags of any other record.
        const auto top = static_cast<uint32_t>(head >> 56);
        if ((top & 0x80u) != 0) {
            const auto bits = static_cast<int32_t>((top >> 2) & 15u) + 2;
            if ((top & 0x40u) != 0) {
                int32_t dx = 0;
                int32_t dy = 0;
                int64_t end = 0;
                if ((top & 0x02u) != 0) {
                    dx = Signed(head << 7, bits);
                    dy = Signed(head << (7 + bits), bits);
                    end = at + 7 + 2 * bits;
                } else {
                    const int32_t delta = Signed(head << 8, bits);
                    const bool vertical = (top & 0x01u) != 0;
                    dx = vertical ? 0 : delta;
                    dy = vertical ? delta : 0;
                    end = at + 8 + bits;
                }
                if (end > limit) break;
                at = end;
                edges.Straight(dx, dy);
            } else {
                const int32_t cdx = Signed(head << 6, bits);
                const int32_t cdy = Signed(head << (6 + bits), bits);
                const uint64_t anchor = BitCursor::PeekBits(bytes, at + 6 + 2 * bits);
                const int32_t adx = Signed(anchor, bits);
                const int32_t ady = Signed(anchor << bits, bits);
                const int64_t end = at + 6 + 4 * bits;
                if (end > limit) break;
                at = end;
                edges.Curved(cdx, cdy, adx, ady);
            }
            continue;
        }
        const uint32_t flags = (top >> 2) & 31u;
        int64_t next = at + 6;
        if (flags == 0) {
            if (next > limit) break;
            at = next;
            shape_.finished = true;
            stop = RunStop::Finished;
            break;
        }
        SHAPE::STYLE_RECORD& style = slots_.style;
        style.new_styles = (flags & 0x10) != 0;
        style.line = (flags & 0x08) != 0;
        style.fill1 = (flags & 0x04) != 0;
        style.fill0 = (flags & 0x02) != 0;
        style.move = (flags & 0x01) != 0;
        int32_t moveX = 0;
        int32_t moveY = 0;
        if (style.move) {
            const auto moveBits = static_cast<int32_t>(Unsigned(head << 6, 5));
            next += 5;
            moveX = SignedOrZero(BitCursor::PeekBits(bytes, next), moveBits);
            next += moveBits;
            moveY = SignedOrZero(BitCursor::PeekBits(bytes, next), moveBits);
            next += moveBits;
        }
        // Up to three indices of at most 15 bits each: all in one peek.
        const uint64_t indices = BitCursor::PeekBits(bytes, next);
        int32_t taken = 0;
        const auto index = [indices, &taken](bool present, int32_t bits) __attribute__((always_inline)) {
            if (!present) return int32_t{0};
            const auto value = static_cast<int32_t>(Unsigned(indices << taken, bits));
            taken += bits;
            return value;
        };
        style.fillstyle0 = index(style.fill0, fillBits);
        style.fillstyle1 = index(style.fill1, fillBits);
        style.linestyle = index(style.line, lineBits);
        next += taken;
        if (next > limit) break;
        at = next;
        style.move_x = Twips(moveX);
        style.move_y = Twips(moveY);
        if (style.new_styles) {
            stop = RunStop::NewStyles;
            break;
        }
        if (slots_.stylesHeld) {
            style.fill_styles.clear();
            style.line_styles.clear();
            slots_.stylesHeld = false;
        }
        edges.Style(static_cast<const SHAPE::STYLE_RECORD&>(style));
    }
    atBits = at;
    return stop;
}

class SHAPEWITHSTYLE final : public SHAPE {
public:
    std::vector<FILLSTYLE> fill_styles;
    std::vector<LINESTYLE2> line_styles;
};

RECT ReadRECT(SWFStream& stream);
MATRIX ReadMATRIX(SWFStream& stream);
RGBA ReadRGB(SWFStream& stream);
RGBA ReadRGBA(SWFStream& stream);
ARGB ReadARGB(SWFStream& stream);
// RGB for shape versions below 3, RGBA from 3 on.
RGBA ReadColour(SWFStream& stream, int32_t version);
CXFORM ReadCXFORM(SWFStream& stream, bool withAlpha);
GRADRECORD ReadGRADRECORD(SWFStream& stream, int32_t version);
GRADIENT ReadGRADIENT(SWFStream& stream, int32_t version, bool focal);
FILLSTYLE ReadFILLSTYLE(SWFStream& stream, int32_t version);
std::vector<FILLSTYLE> ReadFillStyleArray(SWFStream& stream, int32_t version);
// Into `styles`, emptied first (its room kept for reuse).
void ReadFillStyleArray(SWFStream& stream, int32_t version, std::vector<FILLSTYLE>& styles);
LINESTYLE ReadLINESTYLE(SWFStream& stream, int32_t version);
LINESTYLE2 ReadLINESTYLE2(SWFStream& stream, int32_t version);
std::vector<LINESTYLE2> ReadLineStyleArray(SWFStream& stream, int32_t version);
void ReadLineStyleArray(SWFStream& stream, int32_t version, std::vector<LINESTYLE2>& styles);
SHAPE ReadSHAPE(SWFStream& stream, int32_t version, int64_t endPosition);
void ReadSHAPEWITHSTYLE(SWFStream& stream, int32_t version, int64_t endPosition, SHAPEWITHSTYLE& shape);
// Every record up to and including END (or until the shape's data ends).
std::vector<std::unique_ptr<SHAPE::RECORD>> ReadShapeRecords(SHAPE& shape, SWFStream& stream);

}  // namespace talvo::xvg::swf
