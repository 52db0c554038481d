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
};

// Pulls a shape's records one after another as NextRecord does, each decoded into a reused slot
// that stays valid until the next call. Between records it keeps the stream's buffered bytes open
// as a bit cursor, so a conversion or a walk over a file reads a whole shape without an allocation
// or a virtual call per record. Nothing else reads the stream while the reader lives.
class ShapeRecordReader {
public:
    ShapeRecordReader(SHAPE& shape, SWFStream& stream) : shape_(shape), stream_(stream) {}
    ~ShapeRecordReader() { Close(); }
    ShapeRecordReader(const ShapeRecordReader&) = delete;
    ShapeRecordReader& operator=(const ShapeRecordReader&) = delete;

    // The next record, or null once the END record was read or the end position is reached.
    const SHAPE::RECORD* Next();
    // The record Next returned last, taken out of its slot.
    std::unique_ptr<SHAPE::RECORD> TakeLast(const SHAPE::RECORD& record);
    // Hands every record Next would still return, in order, to `visit` (called with a const
    // SHAPE::RECORD&, valid during the call; it must not use this reader). Runs of edges that lie
    // well inside the bytes in place are decoded in one loop that keeps the cursor in registers,
    // each with a single bounds check; every other record goes through Next.
    template <class Visit>
    void ForEach(Visit&& visit);

private:
    enum class UncheckedStop : uint8_t { NearEnd, NewStyles, Finished };
    // The open cursor when records may follow (opened here when it can be), with the furthest of
    // its bytes taken from which a record can still be decoded without checks.
    BitCursor* OpenUncheckedRun(int64_t& lastUncheckedStart);
    // Opens the cursor over the bytes in place, if they are enough to be worth it.
    void OpenCursor();
    // Records from `open` up to `last` (or to the end record or new styles), each decoded with one
    // bounds check, and what stopped them.
    template <class Visit>
    UncheckedStop DecodeUnchecked(BitCursor& open, int64_t last, Visit& visit);
    // Gives the stream back the bytes the cursor used.
    void Close() {
        if (!cursor_) return;
        stream_.CloseCursor(cursor_->GetMark());
        cursor_.reset();
    }
    const SHAPE::RECORD* NextFromStream();
    void ReadNewStyles();

    SHAPE& shape_;
    SWFStream& stream_;
    std::optional<BitCursor> cursor_;
    int64_t cursorStart_ = 0;     // the stream's position where the cursor was opened
    int64_t cursorReadable_ = 0;  // the bytes from there that may be looked at (ReadableInPlace)
    SHAPE::RecordSlots slots_;
};

template <class Visit>
void ShapeRecordReader::ForEach(Visit&& visit) {
    while (true) {
        int64_t last = 0;
        BitCursor* open = OpenUncheckedRun(last);
        if (open != nullptr) {
            switch (DecodeUnchecked(*open, last, visit)) {
                case UncheckedStop::Finished: return;
                case UncheckedStop::NewStyles: continue;  // the styles were read from the stream
                case UncheckedStop::NearEnd:
                    // At the shape's end (its last record may end inside the last byte): Next
                    // would find nothing more.
                    if (cursorStart_ + open->BytesTaken() >= shape_.end_position) {
                        Close();
                        return;
                    }
                    break;
            }
        }
        // Near the end of the bytes in place or of the shape, or without a cursor.
        const SHAPE::RECORD* record = Next();
        if (record == nullptr) return;
        visit(*record);
    }
}

template <class Visit>
[[gnu::always_inline]] inline ShapeRecordReader::UncheckedStop ShapeRecordReader::DecodeUnchecked(
    BitCursor& open, int64_t last, Visit& visit) {
    // Decoded with a copy, whose fields stay in registers; written back where the run stops.
    BitCursor cursor = open;
    const int32_t fillBits = shape_.fill_bits;
    const int32_t lineBits = shape_.line_bits;
    while (cursor.BytesTaken() <= last) {
        // A record takes at most 118 bits; no field is longer than 32. The first 56 held hold the
        // head and what follows it up to the second number of an edge; top-ups come before the
        // fields that could run past what is held. A record that ran past the window is left to
        // Next, which reads it again from the stream.
        const BitCursor before = cursor;
        cursor.TopUp();
        const uint64_t head = cursor.Held();
        if ((head >> 63) != 0) {
            const auto bits = static_cast<int32_t>((head >> 58) & 15u) + 2;
            if (((head >> 62) & 1u) != 0) {
                SHAPE::STRAIGHT_EDGE_RECORD& edge = slots_.straight;
                if (((head >> 57) & 1u) != 0) {
                    cursor.Skip(7);
                    edge.x = cursor.Signed(bits);
                    edge.y = cursor.Signed(bits);
                } else {
                    const bool vertical = ((head >> 56) & 1u) != 0;
                    cursor.Skip(8);
                    const int32_t delta = cursor.Signed(bits);
                    edge.x = vertical ? 0 : delta;
                    edge.y = vertical ? delta : 0;
                }
                if (cursor.Overran()) {
                    cursor = before;
                    break;
                }
                visit(static_cast<const SHAPE::RECORD&>(edge));
            } else {
                SHAPE::CURVED_EDGE_RECORD& curve = slots_.curved;
                cursor.Skip(6);
                curve.cp_x = cursor.Signed(bits);
                curve.cp_y = cursor.Signed(bits);
                cursor.TopUp();
                curve.x = cursor.Signed(bits);
                curve.y = cursor.Signed(bits);
                if (cursor.Overran()) {
                    cursor = before;
                    break;
                }
                visit(static_cast<const SHAPE::RECORD&>(curve));
            }
            continue;
        }
        const auto flags = static_cast<uint32_t>(head >> 58) & 31u;
        cursor.Skip(6);
        if (flags == 0) {
            if (cursor.Overran()) {
                cursor = before;
                break;
            }
            open = cursor;
            shape_.finished = true;
            Close();
            visit(static_cast<const SHAPE::RECORD&>(slots_.end));
            return UncheckedStop::Finished;
        }
        SHAPE::STYLE_RECORD& style = slots_.style;
        style.new_styles = (flags & 0x10) != 0;
        style.line = (flags & 0x08) != 0;
        style.fill1 = (flags & 0x04) != 0;
        style.fill0 = (flags & 0x02) != 0;
        style.move = (flags & 0x01) != 0;
        style.move_x = style.move_y = Twips();
        if (style.move) {
            const auto moveBits = static_cast<int32_t>(cursor.Unsigned(5));
            style.move_x = Twips(cursor.SignedOrZero(moveBits));
            cursor.TopUp();
            style.move_y = Twips(cursor.SignedOrZero(moveBits));
        }
        cursor.TopUp();
        style.fillstyle0 = style.fill0 ? static_cast<int32_t>(cursor.Unsigned(fillBits)) : 0;
        style.fillstyle1 = style.fill1 ? static_cast<int32_t>(cursor.Unsigned(fillBits)) : 0;
        cursor.TopUp();
        style.linestyle = style.line ? static_cast<int32_t>(cursor.Unsigned(lineBits)) : 0;
        if (cursor.Overran()) {
            cursor = before;
            break;
        }
        if (style.new_styles) {
            open = cursor;
            ReadNewStyles();
            visit(static_cast<const SHAPE::RECORD&>(style));
            return UncheckedStop::NewStyles;
        }
        style.fill_styles.clear();
        style.line_styles.clear();
        visit(static_cast<const SHAPE::RECORD&>(style));
    }
    open = cursor;
    return UncheckedStop::NearEnd;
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
