/*
 * Reads SWF geometry and style records from an SWFStream. Fixed records go through ReadFields with
 * the shared decoders, and colours are taken straight from bytes in place when the stream has
 * them. Shape records come one at a time through ShapeRecordReader. It decodes each record with a
 * copy of a bit cursor over the stream's buffered bytes and falls back to the stream when a record
 * runs past them. Records land in the shape's reusable slots; NextRecord and ReadShapeRecords copy
 * them out as owned objects, whose edge records draw blocks from a per-thread cache.
 */
#include "vector/swf/Records.h"

#include <algorithm>
#include <optional>

#include "vector/swf/RecordDecoders.h"

namespace talvo::xvg::swf {

using namespace decode;

namespace {

// Blocks of one size kept for reuse by the thread that freed them (at most kKept; the rest go back
// to the general allocator, as all of them do when the thread ends).
struct BlockCache {
    // Every small request gets a whole 32-byte block, so any cached block can serve any request of
    // up to 32 bytes.
    static constexpr std::size_t kBlockSize = 32;
    static constexpr int32_t kKept = 64;
    std::array<void*, kKept> blocks{};
    // The number of valid entries, at the front of `blocks`, used as a stack.
    int32_t count = 0;
    ~BlockCache() {
        while (count > 0) ::operator delete(blocks[--count]);
    }
};

// A thread_local object is built on its first use in each thread, and its destructor frees the
// kept blocks when that thread ends.
BlockCache& ThreadBlocks() {
    thread_local BlockCache cache;
    return cache;
}

}  // namespace

// The most recently freed block is reused first. A fresh block is always allocated at kBlockSize
// rather than `size`, so every cached block is the same size.
void* SmallRecordAllocation::operator new(std::size_t size) {
    if (size <= BlockCache::kBlockSize) {
        BlockCache& cache = ThreadBlocks();
        if (cache.count > 0) return cache.blocks[--cache.count];
        return ::operator new(BlockCache::kBlockSize);
    }
    return ::operator new(size);
}

// Relies on the sized delete receiving the size given to new, so a block from the 32-byte path
// goes back to the cache. Once 64 blocks are kept, further ones are freed.
void SmallRecordAllocation::operator delete(void* block, std::size_t size) {
    if (block == nullptr) return;
    if (size <= BlockCache::kBlockSize) {
        BlockCache& cache = ThreadBlocks();
        if (cache.count < BlockCache::kKept) {
            cache.blocks[cache.count++] = block;
            return;
        }
    }
    ::operator delete(block);
}

RECT ReadRECT(SWFStream& stream) {
    RECT rect;
    // The decoder is shared with the in-place paths; ReadFields supplies the field reader it runs
    // with.
    ReadFields(stream, [&rect](auto& in) TALVO_INLINE_DECODE { rect = DecodeRECT(in); });
    return rect;
}

MATRIX ReadMATRIX(SWFStream& stream) {
    MATRIX m;
    ReadFields(stream, [&m](auto& in) TALVO_INLINE_DECODE { m = DecodeMATRIX(in); });
    return m;
}

RGBA ReadRGB(SWFStream& stream) {
    // Without three bytes in place, the colour is decoded field by field through the stream
    // instead.
    if (const uint8_t* bytes = stream.TakeInPlace(3)) return RGBA{bytes[0], bytes[1], bytes[2], 255};
    StreamFields in{stream};
    return DecodeColour(in, 1);
}

RGBA ReadRGBA(SWFStream& stream) {
    if (const uint8_t* bytes = stream.TakeInPlace(4)) return RGBA{bytes[0], bytes[1], bytes[2], bytes[3]};
    StreamFields in{stream};
    return DecodeColour(in, 3);
}

ARGB ReadARGB(SWFStream& stream) {
    FieldGroup group(stream, "ARGB");
    ARGB c;
    c.a = stream.ReadUI8("a");
    c.r = stream.ReadUI8("r");
    c.g = stream.ReadUI8("g");
    c.b = stream.ReadUI8("b");
    return c;
}

// For example, version 2 reads three bytes and gives alpha 255, while version 3 reads four.
RGBA ReadColour(SWFStream& stream, int32_t version) { return version < 3 ? ReadRGB(stream) : ReadRGBA(stream); }

CXFORM ReadCXFORM(SWFStream& stream, bool withAlpha) {
    FieldGroup group(stream, withAlpha ? "CXFORMALPHA" : "CXFORM");
    // The transform starts on a whole byte. All its terms share the 4-bit width `bits`, from 0 to
    // 15.
    stream.ByteAlign();
    CXFORM cx;
    cx.with_alpha = withAlpha;
    cx.has_add = stream.ReadBool("has_add");
    cx.has_mul = stream.ReadBool("has_mul");
    const auto bits = static_cast<int32_t>(stream.ReadUB(4, "bits"));
    // The multiply terms come before the add terms in the stream, although has_add is read first.
    // Absent terms keep their defaults of 1 and 0.
    if (cx.has_mul) {
        cx.red_mul = static_cast<int16_t>(stream.ReadSB(bits, "red_mul"));
        cx.green_mul = static_cast<int16_t>(stream.ReadSB(bits, "green_mul"));
        cx.blue_mul = static_cast<int16_t>(stream.ReadSB(bits, "blue_mul"));
        if (withAlpha) cx.alpha_mul = static_cast<int16_t>(stream.ReadSB(bits, "alpha_mul"));
    }
    if (cx.has_add) {
        cx.red_add = static_cast<int16_t>(stream.ReadSB(bits, "red_add"));
        cx.green_add = static_cast<int16_t>(stream.ReadSB(bits, "green_add"));
        cx.blue_add = static_cast<int16_t>(stream.ReadSB(bits, "blue_add"));
        if (withAlpha) cx.alpha_add = static_cast<int16_t>(stream.ReadSB(bits, "alpha_add"));
    }
    return cx;
}

GRADRECORD ReadGRADRECORD(SWFStream& stream, int32_t version) {
    GRADRECORD record;
    ReadFields(stream, [&record, version](auto& in) TALVO_INLINE_DECODE { record = DecodeGRADRECORD(in, version); });
    return record;
}

GRADIENT ReadGRADIENT(SWFStream& stream, int32_t version, bool focal) {
    GRADIENT g;
    ReadFields(stream, [&g, version, focal](auto& in) TALVO_INLINE_DECODE {
        // The record is cleared inside the lambda, so each run of it starts from a fresh record.
        g = GRADIENT();
        DecodeGRADIENT(in, version, focal, g);
    });
    return g;
}

FILLSTYLE ReadFILLSTYLE(SWFStream& stream, int32_t version) {
    FILLSTYLE fill;
    ReadFields(stream, [&fill, version](auto& in) TALVO_INLINE_DECODE {
        fill = FILLSTYLE();
        DecodeFILLSTYLE(in, version, fill);
    });
    return fill;
}

void ReadFillStyleArray(SWFStream& stream, int32_t version, std::vector<FILLSTYLE>& styles) {
    ReadFields(stream, [&styles, version](auto& in) TALVO_INLINE_DECODE { DecodeFillStyleArray(in, version, styles); });
}

std::vector<FILLSTYLE> ReadFillStyleArray(SWFStream& stream, int32_t version) {
    std::vector<FILLSTYLE> styles;
    ReadFillStyleArray(stream, version, styles);
    return styles;
}

LINESTYLE ReadLINESTYLE(SWFStream& stream, int32_t version) {
    FieldGroup group(stream, "LINESTYLE");
    LINESTYLE line;
    line.width = stream.ReadUI16("width");
    line.colour = ReadColour(stream, version);
    return line;
}

LINESTYLE2 ReadLINESTYLE2(SWFStream& stream, int32_t version) {
    LINESTYLE2 line;
    ReadFields(stream, [&line, version](auto& in) TALVO_INLINE_DECODE {
        line = LINESTYLE2();
        DecodeLINESTYLE2(in, version, line);
    });
    return line;
}

void ReadLineStyleArray(SWFStream& stream, int32_t version, std::vector<LINESTYLE2>& styles) {
    ReadFields(stream, [&styles, version](auto& in) TALVO_INLINE_DECODE { DecodeLineStyleArray(in, version, styles); });
}

std::vector<LINESTYLE2> ReadLineStyleArray(SWFStream& stream, int32_t version) {
    std::vector<LINESTYLE2> styles;
    ReadLineStyleArray(stream, version, styles);
    return styles;
}

void SHAPE::ReadBitCounts(SWFStream& stream) {
    StreamFields in{stream};
    DecodeBitCounts(in, *this);
}

SHAPE ReadSHAPE(SWFStream& stream, int32_t version, int64_t endPosition) {
    SHAPE shape;
    shape.version = version;
    // The end position and version must be set before any record is read, because the readers stop
    // at end_position.
    shape.end_position = endPosition;
    shape.ReadBitCounts(stream);
    return shape;
}

void ReadSHAPEWITHSTYLE(SWFStream& stream, int32_t version, int64_t endPosition, SHAPEWITHSTYLE& shape) {
    FieldGroup group(stream, "SHAPEWITHSTYLE");
    shape.version = version;
    shape.end_position = endPosition;
    // Besides filling the shape's own arrays, DecodeStyles sets the bit counts that the following
    // style indices are read with.
    ReadFields(stream, [&shape](auto& in) TALVO_INLINE_DECODE { DecodeStyles(in, shape, shape.fill_styles, shape.line_styles); });
}

namespace {

// The shape records' own cursor fields: the cursor alone, so that the copy the record loop decodes
// with stays in registers (it and the record decoder are always inlined for the same reason).
struct RecordCursorFields {
    BitCursor& cursor;
    // Field names are dropped here; only stream reads pass them on to a listener.
    [[gnu::always_inline]] uint32_t UB(int32_t bits, const char* /*name*/) { return cursor.UB(bits); }
    [[gnu::always_inline]] int32_t SB(int32_t bits, const char* /*name*/) { return cursor.SB(bits); }
    [[gnu::always_inline]] bool Bool(const char* /*name*/) { return cursor.Bool(); }
    void Label(const char* /*name*/, const char* /*text*/) {}
};

// A record's bit fields: all of it but the style arrays of a new-styles record. Sets nothing in
// the shape but `finished`.
template <class Fields>
[[gnu::always_inline]] inline const SHAPE::RECORD* DecodeRecordBits(SHAPE& shape, Fields& in, SHAPE::RecordSlots& slots) {
    // An edge flag of 0 means a non-edge record, identified by five flags. All five clear marks
    // the END record.
    if (!in.Bool("edge_flag")) {
        const uint32_t flags = in.UB(5, "flags");
        if (flags == 0) {
            in.Label("type", "END");
            // After this, Next closes the cursor and returns null on every call.
            shape.finished = true;
            return &slots.end;
        }
        in.Label("type", "STYLE");
        SHAPE::STYLE_RECORD& record = slots.style;
        record.new_styles = (flags & 0x10) != 0;
        record.line = (flags & 0x08) != 0;
        record.fill1 = (flags & 0x04) != 0;
        record.fill0 = (flags & 0x02) != 0;
        record.move = (flags & 0x01) != 0;
        // The slot is reused, so fields this record lacks are reset to 0 rather than keeping the
        // previous record's values.
        record.move_x = record.move_y = Twips();
        record.fillstyle0 = record.fillstyle1 = record.linestyle = 0;
        if (record.move) {
            // The move deltas have their own 5-bit width, from 0 to 31.
            const auto bits = static_cast<int32_t>(in.UB(5, "bits"));
            record.move_x = Twips(in.SB(bits, "move_x"));
            record.move_y = Twips(in.SB(bits, "move_y"));
        }
        // Indices are fill_bits wide; for example, with fill_bits 2 they range from 0 to 3.
        if (record.fill0) record.fillstyle0 = static_cast<int32_t>(in.UB(shape.fill_bits, "fillstyle0"));
        if (record.fill1) record.fillstyle1 = static_cast<int32_t>(in.UB(shape.fill_bits, "fillstyle1"));
        if (record.line) record.linestyle = static_cast<int32_t>(in.UB(shape.line_bits, "linestyle"));
        return &record;
    }
    if (in.Bool("straight_flag")) {
        in.Label("type", "STRAIGHT_EDGE");
        SHAPE::STRAIGHT_EDGE_RECORD& record = slots.straight;
        record.x = record.y = 0;
        // The field holds the width less 2: 0 gives 2-bit deltas and 15 gives 17-bit deltas.
        const auto bits = static_cast<int32_t>(in.UB(4, "bits - 2")) + 2;
        // A general edge carries both deltas. Otherwise the vertical flag picks y alone or x
        // alone, and the other delta stays 0.
        if (in.Bool("general_flag")) {
            record.x = in.SB(bits, "x");
            record.y = in.SB(bits, "y");
        } else if (in.Bool("vertical_flag")) {
            record.y = in.SB(bits, "y");
        } else {
            record.x = in.SB(bits, "x");
        }
        return &record;
    }
    in.Label("type", "CURVED_EDGE");
    SHAPE::CURVED_EDGE_RECORD& record = slots.curved;
    // A curved edge has no general flag: its four deltas always share one width, taking 6 + 4 ×
    // bits bits in all.
    const auto bits = static_cast<int32_t>(in.UB(4, "bits - 2")) + 2;
    record.cp_x = in.SB(bits, "cp_x");
    record.cp_y = in.SB(bits, "cp_y");
    record.x = in.SB(bits, "x");
    record.y = in.SB(bits, "y");
    return &record;
}

}  // namespace

// Kept out of line: inlined, its style decoding crowds the record loop out of its registers.
[[gnu::noinline]] void ShapeRecordReader::ReadNewStyles() {
    // The style arrays are emptied for every style record, so a record without new styles never
    // carries the previous record's styles.
    SHAPE::STYLE_RECORD& style = slots_.style;
    style.fill_styles.clear();
    style.line_styles.clear();
    slots_.stylesHeld = false;
    if (!style.new_styles) return;
    // The cursor is closed first so that the stream stands just after the record's bits. The style
    // arrays are then read through the stream from the next whole byte.
    Close();
    stream_.ByteAlign();
    slots_.stylesHeld = true;
    ReadFields(stream_, [this, &style](auto& in) TALVO_INLINE_DECODE { DecodeStyles(in, shape_, style.fill_styles, style.line_styles); });
}

const SHAPE::RECORD* ShapeRecordReader::Next() {
    if (shape_.finished) {
        Close();
        return nullptr;
    }
    // Opening can fail, leaving cursor_ empty; every record then goes through NextFromStream.
    if (!cursor_) OpenCursor();
    if (cursor_) {
        // Decoded with a copy, whose fields can stay in registers; cursor_ keeps the place before
        // the record until the record is known to lie in the bytes in place.
        BitCursor cursor = *cursor_;
        // The stream's position were the cursor given back now.
        if (cursorStart_ + cursor.BytesTaken() >= shape_.end_position) {
            Close();
            return nullptr;
        }
        RecordCursorFields fields{cursor};
        const SHAPE::RECORD* record = DecodeRecordBits(shape_, fields, slots_);
        // Only a record that stayed inside the bytes in place moves cursor_ forward. The copy is
        // then written back before ReadNewStyles closes the cursor at that place.
        if (!cursor.Overran()) {
            *cursor_ = cursor;
            if (record->type == SHAPE::RecordType::StyleChange) ReadNewStyles();
            return record;
        }
        // The record runs past the bytes in place: read it again through the stream.
        Close();
        // A record decoded from bits past the window may have looked like END, so the flag is
        // cleared before the stream decodes it again.
        shape_.finished = false;
    }
    return NextFromStream();
}

const SHAPE::RECORD* ShapeRecordReader::NextFromStream() {
    // Here the shape's end is checked against the stream's own position, since no cursor is open.
    if (stream_.GetPosition() >= shape_.end_position) return nullptr;
    FieldGroup group(stream_, "SHAPERECORD");
    StreamFields fields{stream_};
    // StreamFields passes each field's name to the stream, grouped under SHAPERECORD.
    const SHAPE::RECORD* record = DecodeRecordBits(shape_, fields, slots_);
    if (record->type == SHAPE::RecordType::StyleChange) ReadNewStyles();
    return record;
}

// Only `record.type` is used; the data comes from the slots. Edge records are copied, while the
// style record is moved out so its style arrays change owner without a copy.
std::unique_ptr<SHAPE::RECORD> ShapeRecordReader::TakeLast(const SHAPE::RECORD& record) {
    switch (record.type) {
        case SHAPE::RecordType::StraightEdge: return std::make_unique<SHAPE::STRAIGHT_EDGE_RECORD>(slots_.straight);
        case SHAPE::RecordType::CurvedEdge: return std::make_unique<SHAPE::CURVED_EDGE_RECORD>(slots_.curved);
        case SHAPE::RecordType::StyleChange: return std::make_unique<SHAPE::STYLE_RECORD>(std::move(slots_.style));
        case SHAPE::RecordType::End: break;
    }
    // An END record, or any other type, gives a fresh END_RECORD.
    return std::make_unique<SHAPE::END_RECORD>();
}

std::unique_ptr<SHAPE::RECORD> SHAPE::NextRecord(SWFStream& stream) {
    // A reader per call is cheap because the slots live in the shape. Its destructor closes the
    // cursor, so the stream stands after the record when this returns.
    ShapeRecordReader reader(*this, stream);
    const RECORD* record = reader.Next();
    return record != nullptr ? reader.TakeLast(*record) : nullptr;
}

std::vector<std::unique_ptr<SHAPE::RECORD>> ReadShapeRecords(SHAPE& shape, SWFStream& stream) {
    std::vector<std::unique_ptr<SHAPE::RECORD>> records;
    // Room for as many records as the shape's bytes can hold (the shortest takes 10 bits), but no
    // more than a few thousand at once: the length is the file's word, not what it holds.
    constexpr int64_t kMostAtOnce = 4096;
    // Clamped to 0 when the stream is already at or past the shape's end.
    const int64_t bytes = std::max<int64_t>(shape.end_position - stream.GetPosition(), 0);
    // For example, 100 bytes reserve 800 / 10 + 1 = 81 records, while 10,000 bytes would give
    // 8001, capped at 4096.
    records.reserve(static_cast<size_t>(std::min(bytes * 8 / 10 + 1, kMostAtOnce)));
    // The loop stops when NextRecord returns null, or right after the END record has been stored.
    while (auto record = shape.NextRecord(stream)) {
        const bool end = record->type == SHAPE::RecordType::End;
        records.push_back(std::move(record));
        if (end) break;
    }
    return records;
}

}  // namespace talvo::xvg::swf
