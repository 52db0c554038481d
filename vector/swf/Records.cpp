#include "vector/swf/Records.h"

#include <algorithm>
#include <optional>

namespace talvo::xvg::swf {
namespace {

// Blocks of one size kept for reuse by the thread that freed them (at most kKept; the rest go back
// to the general allocator, as all of them do when the thread ends).
struct BlockCache {
    static constexpr std::size_t kBlockSize = 32;
    static constexpr int32_t kKept = 64;
    std::array<void*, kKept> blocks{};
    int32_t count = 0;
    ~BlockCache() {
        while (count > 0) ::operator delete(blocks[--count]);
    }
};

BlockCache& ThreadBlocks() {
    thread_local BlockCache cache;
    return cache;
}

}  // namespace

void* SmallRecordAllocation::operator new(std::size_t size) {
    if (size <= BlockCache::kBlockSize) {
        BlockCache& cache = ThreadBlocks();
        if (cache.count > 0) return cache.blocks[--cache.count];
        return ::operator new(BlockCache::kBlockSize);
    }
    return ::operator new(size);
}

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
    FieldGroup group(stream, "RECT");
    stream.ByteAlign();
    RECT fast;
    const bool read = stream.TryCursor([&fast](BitCursor& in) {
        const auto bits = static_cast<int32_t>(in.UB(5));
        fast.xmin = Twips(in.SB(bits));
        fast.xmax = Twips(in.SB(bits));
        fast.ymin = Twips(in.SB(bits));
        fast.ymax = Twips(in.SB(bits));
    });
    if (read) return fast;
    const auto bits = static_cast<int32_t>(stream.ReadUB(5, "bits"));
    RECT rect;
    rect.xmin = Twips(stream.ReadSB(bits, "xmin"));
    rect.xmax = Twips(stream.ReadSB(bits, "xmax"));
    rect.ymin = Twips(stream.ReadSB(bits, "ymin"));
    rect.ymax = Twips(stream.ReadSB(bits, "ymax"));
    return rect;
}

MATRIX ReadMATRIX(SWFStream& stream) {
    FieldGroup group(stream, "MATRIX");
    stream.ByteAlign();
    MATRIX fast;
    const bool read = stream.TryCursor([&fast](BitCursor& in) {
        if (in.Bool()) {
            const auto bits = static_cast<int32_t>(in.UB(5));
            fast.x_scale = Fixed(in.SB(bits));
            fast.y_scale = Fixed(in.SB(bits));
        }
        if (in.Bool()) {
            const auto bits = static_cast<int32_t>(in.UB(5));
            fast.rotate_skew0 = Fixed(in.SB(bits));
            fast.rotate_skew1 = Fixed(in.SB(bits));
        }
        const auto bits = static_cast<int32_t>(in.UB(5));
        fast.translate_x = Twips(in.SB(bits));
        fast.translate_y = Twips(in.SB(bits));
    });
    if (read) return fast;
    MATRIX m;
    if (stream.ReadBool("has_scale")) {
        const auto bits = static_cast<int32_t>(stream.ReadUB(5, "scale_bits"));
        m.x_scale = stream.ReadFB(bits, "x_scale");
        m.y_scale = stream.ReadFB(bits, "y_scale");
    }
    if (stream.ReadBool("has_rotate")) {
        const auto bits = static_cast<int32_t>(stream.ReadUB(5, "rotate_bits"));
        m.rotate_skew0 = stream.ReadFB(bits, "rotate_skew0");
        m.rotate_skew1 = stream.ReadFB(bits, "rotate_skew1");
    }
    const auto bits = static_cast<int32_t>(stream.ReadUB(5, "translate_bits"));
    m.translate_x = Twips(stream.ReadSB(bits, "translate_x"));
    m.translate_y = Twips(stream.ReadSB(bits, "translate_y"));
    return m;
}

RGBA ReadRGB(SWFStream& stream) {
    FieldGroup group(stream, "RGB");
    if (const uint8_t* bytes = stream.TakeInPlace(3)) return RGBA{bytes[0], bytes[1], bytes[2], 255};
    RGBA c;
    c.r = stream.ReadUI8("r");
    c.g = stream.ReadUI8("g");
    c.b = stream.ReadUI8("b");
    c.a = 255;
    return c;
}

RGBA ReadRGBA(SWFStream& stream) {
    FieldGroup group(stream, "RGBA");
    if (const uint8_t* bytes = stream.TakeInPlace(4)) return RGBA{bytes[0], bytes[1], bytes[2], bytes[3]};
    RGBA c;
    c.r = stream.ReadUI8("r");
    c.g = stream.ReadUI8("g");
    c.b = stream.ReadUI8("b");
    c.a = stream.ReadUI8("a");
    return c;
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

RGBA ReadColour(SWFStream& stream, int32_t version) { return version < 3 ? ReadRGB(stream) : ReadRGBA(stream); }

CXFORM ReadCXFORM(SWFStream& stream, bool withAlpha) {
    FieldGroup group(stream, withAlpha ? "CXFORMALPHA" : "CXFORM");
    stream.ByteAlign();
    CXFORM cx;
    cx.with_alpha = withAlpha;
    cx.has_add = stream.ReadBool("has_add");
    cx.has_mul = stream.ReadBool("has_mul");
    const auto bits = static_cast<int32_t>(stream.ReadUB(4, "bits"));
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
    record.ratio = stream.ReadUI8("ratio");
    record.colour = ReadColour(stream, version);
    return record;
}

namespace {

void ReadGRADIENTInto(SWFStream& stream, int32_t version, bool focal, GRADIENT& g) {
    FieldGroup group(stream, focal ? "FOCAL_GRADIENT" : "GRADIENT");
    stream.ByteAlign();
    g.focal = focal;
    g.spread = static_cast<uint8_t>(stream.ReadUB(2, "spread"));
    g.interpolation = static_cast<uint8_t>(stream.ReadUB(2, "interpolation"));
    g.count = static_cast<uint8_t>(stream.ReadUB(4, "count"));
    const uint32_t recordSize = version < 3 ? 4 : 5;
    const uint8_t* bytes = g.count > 0 ? stream.TakeInPlace(g.count * recordSize) : nullptr;
    if (bytes != nullptr) {
        for (uint8_t i = 0; i < g.count; ++i, bytes += recordSize) {
            g.records[i] = GRADRECORD{bytes[0], RGBA{bytes[1], bytes[2], bytes[3], version < 3 ? uint8_t{255} : bytes[4]}};
        }
    } else {
        for (uint8_t i = 0; i < g.count; ++i) g.records[i] = ReadGRADRECORD(stream, version);
    }
    if (focal) g.focus_point = stream.ReadFixed8("focus_point");
}

// Into a fresh style.
void ReadFILLSTYLEInto(SWFStream& stream, int32_t version, FILLSTYLE& fill) {
    FieldGroup group(stream, "FILLSTYLE");
    fill.fill_type = stream.ReadUI8("fill_type");
    if (fill.fill_type == 0x00) {
        fill.colour = ReadColour(stream, version);
    } else if (fill.IsGradient()) {
        fill.matrix = ReadMATRIX(stream);
        ReadGRADIENTInto(stream, version, fill.fill_type == 0x13, fill.gradient);
    } else if (fill.IsBitmap()) {
        fill.bitmap_id = stream.ReadUI16("bitmap_id");
        fill.matrix = ReadMATRIX(stream);
    }
}

// Into a fresh style.
void ReadLINESTYLE2Into(SWFStream& stream, int32_t version, LINESTYLE2& line) {
    FieldGroup group(stream, "LINESTYLE2");
    line.width = stream.ReadUI16("width");
    if (version == 4) {
        stream.ByteAlign();
        line.start_cap = static_cast<uint8_t>(stream.ReadUB(2, "start_cap"));
        line.join = static_cast<uint8_t>(stream.ReadUB(2, "join"));
        line.has_fill = stream.ReadBool("has_fill");
        line.no_hscale = stream.ReadBool("no_hscale");
        line.no_vscale = stream.ReadBool("no_vscale");
        line.pixel_hint = stream.ReadBool("pixel_hint");
        stream.ReadUB(5);
        line.no_close = stream.ReadBool("no_close");
        line.end_cap = static_cast<uint8_t>(stream.ReadUB(2, "end_cap"));
        if (line.join == 2) line.miter_limit = stream.ReadUI16("miter_limit");
    }
    if (line.has_fill) {
        ReadFILLSTYLEInto(stream, 4, line.fill);
    } else {
        line.colour = ReadColour(stream, version);
    }
}

// Arrays stop where the data ends: every element takes at least a byte, so a count larger than
// the rest of the body cannot make the reader build elements out of nothing. Room is made at once
// for what the body can hold, and no more than a few hundred (a stream may have no limit).
size_t ReserveFor(SWFStream& stream, uint32_t count) {
    constexpr uint64_t kMostAtOnce = 256;
    return static_cast<size_t>(std::min<uint64_t>({count, stream.BytesLeft(), kMostAtOnce}));
}

}  // namespace

GRADIENT ReadGRADIENT(SWFStream& stream, int32_t version, bool focal) {
    GRADIENT g;
    ReadGRADIENTInto(stream, version, focal, g);
    return g;
}

FILLSTYLE ReadFILLSTYLE(SWFStream& stream, int32_t version) {
    FILLSTYLE fill;
    ReadFILLSTYLEInto(stream, version, fill);
    return fill;
}

void ReadFillStyleArray(SWFStream& stream, int32_t version, std::vector<FILLSTYLE>& styles) {
    FieldGroup group(stream, "FILLSTYLEARRAY");
    styles.clear();
    uint32_t count = stream.ReadUI8("count");
    if (count == 255 && version > 1) count = stream.ReadUI16("count (long)");
    styles.reserve(ReserveFor(stream, count));
    for (uint32_t i = 0; i < count && !stream.AtEnd(); ++i) ReadFILLSTYLEInto(stream, version, styles.emplace_back());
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
    ReadLINESTYLE2Into(stream, version, line);
    return line;
}

void ReadLineStyleArray(SWFStream& stream, int32_t version, std::vector<LINESTYLE2>& styles) {
    FieldGroup group(stream, "LINESTYLEARRAY");
    styles.clear();
    uint32_t count = stream.ReadUI8("count");
    if (count == 255) count = stream.ReadUI16("count (long)");
    styles.reserve(ReserveFor(stream, count));
    for (uint32_t i = 0; i < count && !stream.AtEnd(); ++i) ReadLINESTYLE2Into(stream, version, styles.emplace_back());
}

std::vector<LINESTYLE2> ReadLineStyleArray(SWFStream& stream, int32_t version) {
    std::vector<LINESTYLE2> styles;
    ReadLineStyleArray(stream, version, styles);
    return styles;
}

void SHAPE::ReadBitCounts(SWFStream& stream) {
    fill_bits = static_cast<uint8_t>(stream.ReadUB(4, "fill_bits"));
    line_bits = static_cast<uint8_t>(stream.ReadUB(4, "line_bits"));
}

SHAPE ReadSHAPE(SWFStream& stream, int32_t version, int64_t endPosition) {
    SHAPE shape;
    shape.version = version;
    shape.end_position = endPosition;
    shape.ReadBitCounts(stream);
    return shape;
}

void ReadSHAPEWITHSTYLE(SWFStream& stream, int32_t version, int64_t endPosition, SHAPEWITHSTYLE& shape) {
    FieldGroup group(stream, "SHAPEWITHSTYLE");
    shape.version = version;
    shape.end_position = endPosition;
    ReadFillStyleArray(stream, version, shape.fill_styles);
    ReadLineStyleArray(stream, version, shape.line_styles);
    shape.ReadBitCounts(stream);
}

namespace {

// The two ways a shape record's fields are read: from the stream, each named for its listener, or
// from a cursor over the bytes in place (no listener).
struct StreamFields {
    SWFStream& stream;
    uint32_t UB(int32_t bits, const char* name) { return stream.ReadUB(bits, name); }
    int32_t SB(int32_t bits, const char* name) { return stream.ReadSB(bits, name); }
    bool Bool(const char* name) { return stream.ReadBool(name); }
    void Label(const char* name, const char* text) { stream.Label(name, text); }
};

struct CursorFields {
    BitCursor& cursor;
    uint32_t UB(int32_t bits, const char* /*name*/) { return cursor.UB(bits); }
    int32_t SB(int32_t bits, const char* /*name*/) { return cursor.SB(bits); }
    bool Bool(const char* /*name*/) { return cursor.Bool(); }
    void Label(const char* /*name*/, const char* /*text*/) {}
};

// A record's bit fields: all of it but the style arrays of a new-styles record. Sets nothing in
// the shape but `finished`.
template <class Fields>
const SHAPE::RECORD* DecodeRecordBits(SHAPE& shape, Fields& in, SHAPE::RecordSlots& slots) {
    if (!in.Bool("edge_flag")) {
        const uint32_t flags = in.UB(5, "flags");
        if (flags == 0) {
            in.Label("type", "END");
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
        record.move_x = record.move_y = Twips();
        record.fillstyle0 = record.fillstyle1 = record.linestyle = 0;
        if (record.move) {
            const auto bits = static_cast<int32_t>(in.UB(5, "bits"));
            record.move_x = Twips(in.SB(bits, "move_x"));
            record.move_y = Twips(in.SB(bits, "move_y"));
        }
        if (record.fill0) record.fillstyle0 = static_cast<int32_t>(in.UB(shape.fill_bits, "fillstyle0"));
        if (record.fill1) record.fillstyle1 = static_cast<int32_t>(in.UB(shape.fill_bits, "fillstyle1"));
        if (record.line) record.linestyle = static_cast<int32_t>(in.UB(shape.line_bits, "linestyle"));
        return &record;
    }
    if (in.Bool("straight_flag")) {
        in.Label("type", "STRAIGHT_EDGE");
        SHAPE::STRAIGHT_EDGE_RECORD& record = slots.straight;
        record.x = record.y = 0;
        const auto bits = static_cast<int32_t>(in.UB(4, "bits - 2")) + 2;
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
    const auto bits = static_cast<int32_t>(in.UB(4, "bits - 2")) + 2;
    record.cp_x = in.SB(bits, "cp_x");
    record.cp_y = in.SB(bits, "cp_y");
    record.x = in.SB(bits, "x");
    record.y = in.SB(bits, "y");
    return &record;
}

// A cursor is not worth opening over fewer bytes: most records there would overrun it.
constexpr int64_t kCursorMinimum = 8;

}  // namespace

void ShapeRecordReader::Close() {
    if (!cursor_) return;
    stream_.CloseCursor(cursor_->GetMark());
    cursor_.reset();
}

void ShapeRecordReader::ReadNewStyles() {
    SHAPE::STYLE_RECORD& style = slots_.style;
    style.fill_styles.clear();
    style.line_styles.clear();
    if (!style.new_styles) return;
    Close();
    stream_.ByteAlign();
    ReadFillStyleArray(stream_, shape_.version, style.fill_styles);
    ReadLineStyleArray(stream_, shape_.version, style.line_styles);
    shape_.ReadBitCounts(stream_);
}

const SHAPE::RECORD* ShapeRecordReader::Next() {
    if (shape_.finished) {
        Close();
        return nullptr;
    }
    if (!cursor_) {
        cursor_ = stream_.OpenCursor(kCursorMinimum);
        if (cursor_) cursorStart_ = stream_.GetPosition();
    }
    if (cursor_) {
        // Decoded with a copy, whose fields can stay in registers; cursor_ keeps the place before
        // the record until the record is known to lie in the bytes in place.
        BitCursor cursor = *cursor_;
        // The stream's position were the cursor given back now.
        if (cursorStart_ + cursor.BytesTaken() >= shape_.end_position) {
            Close();
            return nullptr;
        }
        CursorFields fields{cursor};
        const SHAPE::RECORD* record = DecodeRecordBits(shape_, fields, slots_);
        if (!cursor.Overran()) {
            *cursor_ = cursor;
            if (record->type == SHAPE::RecordType::StyleChange) ReadNewStyles();
            return record;
        }
        // The record runs past the bytes in place: read it again through the stream.
        Close();
        shape_.finished = false;
    }
    return NextFromStream();
}

const SHAPE::RECORD* ShapeRecordReader::NextFromStream() {
    if (stream_.GetPosition() >= shape_.end_position) return nullptr;
    FieldGroup group(stream_, "SHAPERECORD");
    StreamFields fields{stream_};
    const SHAPE::RECORD* record = DecodeRecordBits(shape_, fields, slots_);
    if (record->type == SHAPE::RecordType::StyleChange) ReadNewStyles();
    return record;
}

std::unique_ptr<SHAPE::RECORD> ShapeRecordReader::TakeLast(const SHAPE::RECORD& record) {
    switch (record.type) {
        case SHAPE::RecordType::StraightEdge: return std::make_unique<SHAPE::STRAIGHT_EDGE_RECORD>(slots_.straight);
        case SHAPE::RecordType::CurvedEdge: return std::make_unique<SHAPE::CURVED_EDGE_RECORD>(slots_.curved);
        case SHAPE::RecordType::StyleChange: return std::make_unique<SHAPE::STYLE_RECORD>(std::move(slots_.style));
        case SHAPE::RecordType::End: break;
    }
    return std::make_unique<SHAPE::END_RECORD>();
}

std::unique_ptr<SHAPE::RECORD> SHAPE::NextRecord(SWFStream& stream) {
    ShapeRecordReader reader(*this, stream);
    const RECORD* record = reader.Next();
    return record != nullptr ? reader.TakeLast(*record) : nullptr;
}

std::vector<std::unique_ptr<SHAPE::RECORD>> ReadShapeRecords(SHAPE& shape, SWFStream& stream) {
    std::vector<std::unique_ptr<SHAPE::RECORD>> records;
    while (auto record = shape.NextRecord(stream)) {
        const bool end = record->type == SHAPE::RecordType::End;
        records.push_back(std::move(record));
        if (end) break;
    }
    return records;
}

}  // namespace talvo::xvg::swf
