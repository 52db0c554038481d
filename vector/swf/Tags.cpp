#include "vector/swf/Tags.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/log/Log.h"
#include "vector/io/StreamReader.h"
#include "vector/swf/JpegData.h"
#include "vector/swf/RecordDecoders.h"
#include "vector/swf/TagsInPlace.h"

namespace talvo::xvg::swf {
namespace {

constexpr std::array<const char*, 94> kTagNames{
    "END", "SHOWFRAME", "DEFINESHAPE", "FREECHARACTER", "PLACEOBJECT", "REMOVEOBJECT", "DEFINEBITS",
    "DEFINEBUTTON", "JPEGTABLES", "SETBACKGROUND", "DEFINEFONT", "DEFINETEXT", "DOACTION", "DEFINEFONTINFO",
    "DEFINESOUND", "STARTSOUND", "STOPSOUND", "DEFINEBUTTONSOUND", "SOUNDSTREAMHEAD", "SOUNDSTREAMBLOCK",
    "DEFINEBITSLOSSLESS", "DEFINEBITSJPEG2", "DEFINESHAPE2", "DEFINEBUTTONCXFORM", "PROTECT",
    "PATHSAREPOSTSCRIPT", "PLACEOBJECT2", "?", "REMOVEOBJECT2", "SYNCFRAME", "?", "FREEALL", "DEFINESHAPE3",
    "DEFINETEXT2", "DEFINEBUTTON2", "DEFINEBITSJPEG3", "DEFINEBITSLOSSLESS2", "DEFINEEDITTEXT", "DEFINEVIDEO",
    "DEFINESPRITE", "NAMECHARACTER", "SERIALNUMBER", "DEFINETEXTFORMAT", "FRAMELABEL", "DEFINEBEHAVIOR",
    "SOUNDSTREAMHEAD2", "DEFINEMORPHSHAPE", "FRAMETAG", "DEFINEFONT2", "GENCOMMAND", "DEFINECOMMANDOBJ",
    "CHARACTERSET", "FONTREF", "DEFINEFUNCTION", "PLACEFUNCTION", "GENTAGOBJECT", "EXPORTASSETS",
    "IMPORTASSETS", "ENABLEDEBUGGER", "DOINITACTION", "DEFINEVIDEOSTREAM", "VIDEOFRAME", "DEFINEFONTINFO2",
    "DEBUGID", "ENABLEDEBUGGER2", "SCRIPTLIMITS", "SETTABINDEX", "?", "?", "FILEATTRIBUTES", "PLACEOBJECT3",
    "IMPORTASSETS2", "?", "DEFINEFONTALIGNZONES", "CSMTEXTSETTINGS", "DEFINEFONT3", "SYMBOLCLASS", "METADATA",
    "DEFINESCALINGGRID", "?", "?", "?", "DOABC", "DEFINESHAPE4", "DEFINEMORPHSHAPE2", "?",
    "DEFINESCENEANDFRAMELABELDATA", "DEFINEBINARYDATA", "DEFINEFONTNAME", "STARTSOUND2", "DEFINEBITSJPEG4",
    "DEFINEFONT4", "?", "ENABLETELEMETRY"};

// The PLACEOBJECT2 flags and the further ones of PLACEOBJECT3, in the order they are read.
constexpr std::array<const char*, 8> kPlaceFlagNames{"has_clip_actions", "has_clip_depth", "has_name",
                                                     "has_ratio",        "has_cxform",     "has_matrix",
                                                     "has_character_id", "has_move"};
constexpr std::array<const char*, 7> kPlaceFlagNames3{"has_opaque_bg",    "has_visible",    "has_image",
                                                      "has_class_name",   "has_cache_bitmap", "has_blend_mode",
                                                      "has_filter_list"};

std::unique_ptr<Tag> MakeTag(TagCode code, int32_t nesting) {
    switch (code) {
        case TagCode::DefineShape: case TagCode::DefineShape2: case TagCode::DefineShape3: case TagCode::DefineShape4:
            return std::make_unique<DEFINESHAPE>();
        case TagCode::PlaceObject: case TagCode::PlaceObject2: case TagCode::PlaceObject3:
            return std::make_unique<PLACEOBJECT>();
        case TagCode::RemoveObject: case TagCode::RemoveObject2: return std::make_unique<REMOVEOBJECT>();
        case TagCode::DefineBits: return std::make_unique<DEFINEBITS>();
        case TagCode::DefineButton: case TagCode::DefineButton2: return std::make_unique<DEFINEBUTTON>();
        case TagCode::JPEGTables: return std::make_unique<JPEGTABLES>();
        case TagCode::SetBackgroundColor: return std::make_unique<SETBACKGROUNDCOLOR>();
        case TagCode::DefineFont: case TagCode::DefineFont2: case TagCode::DefineFont3:
            return std::make_unique<DEFINEFONT>();
        case TagCode::DefineText: case TagCode::DefineText2: return std::make_unique<DEFINETEXT>();
        case TagCode::DefineBitsLossless: case TagCode::DefineBitsLossless2:
            return std::make_unique<DEFINEBITSLOSSLESS>();
        case TagCode::DefineBitsJPEG2: case TagCode::DefineBitsJPEG3: case TagCode::DefineBitsJPEG4:
            return std::make_unique<DEFINEBITSJPEG>();
        case TagCode::DefineEditText: return std::make_unique<DEFINEEDITTEXT>();
        case TagCode::DefineSprite: return std::make_unique<DEFINESPRITE>(nesting);
        case TagCode::ExportAssets: return std::make_unique<EXPORTASSETS>();
        case TagCode::DefineScalingGrid: return std::make_unique<DEFINESCALINGGRID>();
        default: return std::make_unique<Tag>();
    }
}

// Opens the stream over the tag's body and hands the tag to the entry; the tag stays where it is.
// Inlined into the tag reader: it runs for every tag of a file.
[[gnu::always_inline]] inline SWFStream& OpenBody(TagEntry& entry, Tag* tag, TagCode code, uint32_t length,
                                                  SWFStream& stream, std::optional<SWFStream>& body) {
    tag->code = code;
    tag->body_length = length;
    tag->body_offset = stream.GetPosition();
    entry.tag.reset(tag);
    body.reset();
    SWFStream& opened = body.emplace(stream, length);
    if (opened.GetListener() != nullptr) {
        opened.Label("tag", SwfTagName(static_cast<uint32_t>(code)));
        opened.Value("length", static_cast<int32_t>(length));
    }
    entry.stream = &opened;
    return opened;
}

// Inlined into both its callers (the file's tags and a sprite's): a file holds thousands of tags.
[[gnu::always_inline]] inline TagEntry ReadTagAt(SWFStream& stream, int32_t nesting, std::optional<SWFStream>& body,
                                                 TagPool* pool) {
    const uint16_t header = stream.ReadUI16();
    // Any 10-bit code is a TagCode value; codes without a record of their own make a plain Tag.
    const auto code = static_cast<TagCode>(header >> 6);
    uint32_t length = header & 63u;
    const bool longForm = length == 63;
    if (longForm) length = stream.ReadUI32();
    stream.Value("header", longForm ? 6 : 2);

    TagEntry entry;
    entry.slot = pool != nullptr ? pool->SlotFor(code) : nullptr;
    // Shapes and placements, which a file holds by the thousand, come from the pool and are read
    // by their own (final) readers without a virtual call.
    switch (code) {
        case TagCode::DefineShape: case TagCode::DefineShape2: case TagCode::DefineShape3: case TagCode::DefineShape4: {
            std::unique_ptr<DEFINESHAPE> shape = pool != nullptr ? pool->TakeShape() : nullptr;
            if (!shape) shape = std::make_unique<DEFINESHAPE>();
            DEFINESHAPE& tag = *shape;
            tag.Read(OpenBody(entry, shape.release(), code, length, stream, body));
            return entry;
        }
        case TagCode::PlaceObject: case TagCode::PlaceObject2: case TagCode::PlaceObject3: {
            std::unique_ptr<PLACEOBJECT> place = pool != nullptr ? pool->TakePlacement() : nullptr;
            if (!place) place = std::make_unique<PLACEOBJECT>();
            PLACEOBJECT& tag = *place;
            tag.Read(OpenBody(entry, place.release(), code, length, stream, body));
            return entry;
        }
        default: {
            std::unique_ptr<Tag> made = MakeTag(code, nesting);
            Tag& tag = *made;
            tag.Read(OpenBody(entry, made.release(), code, length, stream, body));
            return entry;
        }
    }
}

void SkipTo(SWFStream& stream, int64_t position) {
    // A read hands out less than 2 GiB; a tag of 4 GiB is passed over in several, until the data ends.
    constexpr int64_t kMostAtOnce = int64_t{1} << 30;
    for (int64_t here = stream.GetPosition(); position > here;) {
        const auto want = static_cast<uint32_t>(std::min(position - here, kMostAtOnce));
        if (stream.ReadData(nullptr, want, nullptr) < static_cast<int32_t>(want)) return;
        here = stream.GetPosition();
    }
}

}  // namespace

const char* SwfTagName(uint32_t code) { return code < kTagNames.size() ? kTagNames[code] : "?"; }

bool IsKnownSwfTagCode(uint32_t code) { return code < kTagNames.size(); }

int32_t Tag::Read(SWFStream& /*stream*/) { return 0; }

std::vector<uint8_t> ReadBytes(IStreamReader& reader, uint64_t length) {
    // Address space for up to 64 MiB is reserved at once (pages are only touched as bytes
    // arrive). The bytes are read straight into the vector a piece at a time, so a length the data
    // does not hold costs no more than one piece; a piece small enough to stay in cache while it
    // is cleared and then filled, and large enough that an inflater fills it in one call.
    constexpr uint64_t kReserveCap = uint64_t{64} << 20;
    constexpr uint64_t kPiece = uint64_t{128} << 10;
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(std::min(length, kReserveCap)));
    while (bytes.size() < length) {
        const size_t had = bytes.size();
        const auto want = static_cast<uint32_t>(std::min<uint64_t>(length - had, kPiece));
        bytes.resize(had + want);
        const int32_t got = std::max(reader.Read(bytes.data() + had, want), 0);
        bytes.resize(had + static_cast<size_t>(got));
        if (got < static_cast<int32_t>(want)) break;
    }
    return bytes;
}

std::vector<uint8_t> Tag::ReadBody(IStreamReader& reader, int64_t from, uint64_t length) const {
    if (length == 0) length = static_cast<uint64_t>(std::max<int64_t>(GetEnd() - from, 0));
    return ReadBytes(reader, length);
}

TagEntry& TagEntry::operator=(TagEntry&& other) noexcept {
    if (this != &other) {
        GiveBack();
        tag = std::move(other.tag);
        stream = other.stream;
        slot = other.slot;
        inPlace = other.inPlace;
    }
    return *this;
}

void TagEntry::SkipRest() {
    if (stream != nullptr && tag) SkipTo(*stream, tag->GetEnd());
}

TagEntry ReadTag(SWFStream& stream, std::optional<SWFStream>& body, TagPool* pool) {
    return ReadTagAt(stream, 0, body, pool);
}

void DEFINESHAPE::Reset() {
    std::vector<FILLSTYLE> fills = std::move(shape.fill_styles);
    std::vector<LINESTYLE2> lines = std::move(shape.line_styles);
    fills.clear();
    lines.clear();
    // Made again in place: cheaper than assigning a fresh one, and nothing is left over. Every
    // member has its initialiser, so default-initialisation makes a fresh tag without first
    // clearing the whole object (a slow block store at this size).
    std::destroy_at(this);
    ::new (static_cast<void*>(this)) DEFINESHAPE;
    shape.fill_styles = std::move(fills);
    shape.line_styles = std::move(lines);
}

void PLACEOBJECT::Reset() {
    // As DEFINESHAPE::Reset: every member has its initialiser.
    std::destroy_at(this);
    ::new (static_cast<void*>(this)) PLACEOBJECT;
}

namespace {

// A style array of the shape's head read from the bytes in hand: `plain` takes an element whose
// bytes lie at the pointer it is given (reading it, the bytes it took) or declines (0); any other
// element is decoded by `decode` from the cursor. False where the count or an element is not all
// in hand (the general decoding then reads the shape, and stops where the data ends), and at once
// where `count` plain elements of `plainSize` bytes would not be: such an array most likely runs
// past the bytes in hand, and is not decoded twice.
template <class Element, class Plain, class Decode>
[[gnu::always_inline]] inline bool ReadHeadArray(BitCursor& cursor, decode::CursorFields& in, bool longCount,
                                                 int64_t plainSize, std::vector<Element>& styles, Plain&& plain,
                                                 Decode&& decode) {
    int64_t available = 0;
    const uint8_t* start = cursor.AlignedBytes(available);
    if (available < 3) return false;
    uint32_t count = start[0];
    int64_t used = 1;
    if (count == 255 && longCount) {
        count = static_cast<uint32_t>(start[1] | (start[2] << 8));
        used = 3;
    }
    styles.clear();
    if (int64_t{count} * plainSize > available - used) return false;
    if (styles.capacity() < count) styles.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (const int64_t taken = plain(start + used, available - used, styles); taken > 0) {
            used += taken;
            continue;
        }
        cursor.TakeBytes(used);
        decode(in, styles.emplace_back());
        if (cursor.Overran()) return false;
        // The last element may end inside a byte (a line filled with a bitmap ends with its
        // matrix), and the shape's bit counts follow there: the cursor stays where it ended.
        if (i + 1 == count) return true;
        start = cursor.AlignedBytes(available);
        used = 0;
    }
    cursor.TakeBytes(used);
    return true;
}

// The shape's bounds and, in version 4, its edge bounds and stroke flags, through the cursor.
[[gnu::always_inline]] inline void ReadBoundsAndFlags(DEFINESHAPE& shape, decode::CursorFields& in) {
    shape.shape_bounds = decode::DecodeRECT(in);
    if (shape.version != 4) return;
    shape.edge_bounds = decode::DecodeRECT(in);
    in.Align();
    in.UB(5, nullptr);
    shape.fill_winding_rule = in.Bool(nullptr);
    shape.has_non_scaling_strokes = in.Bool(nullptr);
    shape.has_scaling_strokes = in.Bool(nullptr);
}

}  // namespace

// The shape's head (everything up to the records) read from the bytes in hand without naming its
// fields, solid fills and plain line styles straight from memory. False, with nothing taken,
// where the head does not lie whole in hand (or a listener wants the fields named): the general
// decoding then reads it, setting again what was set here.
bool DEFINESHAPE::ReadPlainHead(SWFStream& stream) {
    const int64_t size = stream.CursorBytes();
    if (size < 8) return false;
    BitCursor cursor = stream.CursorOver(size);
    decode::CursorFields in{cursor, stream.GetPosition(), stream.GetEnd()};
    ID = in.UI16(nullptr);
    ReadBoundsAndFlags(*this, in);
    if (cursor.Overran()) return false;
    const int32_t shapeVersion = version;
    const bool alpha = version >= 3;
    const auto solid = [alpha](const uint8_t* bytes, int64_t available, std::vector<FILLSTYLE>& styles) -> int64_t {
        const int64_t size = alpha ? 5 : 4;
        if (available < size || bytes[0] != 0x00) return 0;
        styles.emplace_back().colour = RGBA{bytes[1], bytes[2], bytes[3], alpha ? bytes[4] : uint8_t{255}};
        return size;
    };
    const bool filled = ReadHeadArray(cursor, in, version > 1, alpha ? 5 : 4, shape.fill_styles, solid,
                                      [shapeVersion](decode::CursorFields& fields, FILLSTYLE& fill) {
                                          decode::DecodeFILLSTYLE(fields, shapeVersion, fill);
                                      });
    if (!filled) return false;
    const auto plain = [alpha, shapeVersion](const uint8_t* bytes, int64_t available,
                                             std::vector<LINESTYLE2>& styles) -> int64_t {
        const int64_t size = alpha ? 6 : 5;
        if (shapeVersion == 4 || available < size) return 0;
        LINESTYLE2& line = styles.emplace_back();
        line.width = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
        line.colour = RGBA{bytes[2], bytes[3], bytes[4], alpha ? bytes[5] : uint8_t{255}};
        return size;
    };
    const bool lined = ReadHeadArray(cursor, in, true, alpha ? 6 : 5, shape.line_styles, plain,
                                     [shapeVersion](decode::CursorFields& fields, LINESTYLE2& line) {
                                         decode::DecodeLINESTYLE2(fields, shapeVersion, line);
                                     });
    if (!lined) return false;
    decode::DecodeBitCounts(in, shape);
    if (cursor.Overran()) return false;
    shape.version = version;
    shape.end_position = GetEnd();
    stream.CloseCursor(cursor.GetMark());
    return true;
}

int32_t DEFINESHAPE::Read(SWFStream& stream) {
    version = static_cast<uint8_t>(in_place::ShapeVersion(code));
    // Most heads lie whole in the bytes in hand, well before their end: read there first, as the
    // tag reader reads them in place, from the bytes in hand that have room to spare past them.
    // A head with a filled line, and one not in hand, is read by the cursor, else field by field.
    if (const int64_t size = stream.CursorBytes(); size >= 8) {
        const BitCursor cursor = stream.CursorOver(size);
        const int64_t window = std::min(size, stream.ReadableInPlace() - in_place::kMargin);
        int64_t used = 0;
        bool plain = true;
        if (cursor.BitsTaken() == 0 && window >= 8 && ReadInPlace(cursor.Bytes(), window, used, plain)) {
            stream.CloseCursor(BitCursor::Mark{used, 0, 0});
            return 0;
        }
    }
    if (ReadPlainHead(stream)) return 0;
    // Everything up to the shape records in one decoding (the records follow in the stream).
    decode::ReadFields(stream, [this](auto& in) TALVO_INLINE_DECODE {
        ID = in.UI16("ID");
        shape_bounds = decode::DecodeRECT(in);
        if (version == 4) {
            edge_bounds = decode::DecodeRECT(in);
            in.Align();
            in.UB(5, nullptr);
            fill_winding_rule = in.Bool("fill_winding_rule");
            has_non_scaling_strokes = in.Bool("has_non_scaling_strokes");
            has_scaling_strokes = in.Bool("has_scaling_strokes");
        }
        decode::Scope scope(in, "SHAPEWITHSTYLE");
        shape.version = version;
        shape.end_position = GetEnd();
        decode::DecodeStyles(in, shape, shape.fill_styles, shape.line_styles);
    });
    // The records follow the styles, and even a shape of none ends with a byte: a head that ran to
    // the end (styles counted in thousands over a few bytes) leaves a shape that draws nothing.
    if (stream.AtEnd()) {
        log::Warn("DEFINESHAPE::Read: shape %d: its styles run past the end of its tag (%d fill and %d line styles "
                  "read); it draws nothing",
                  int32_t{ID}, static_cast<int32_t>(shape.fill_styles.size()), static_cast<int32_t>(shape.line_styles.size()));
    }
    return 0;
}

// A placement of at most a move, a character and a matrix, read straight from the bytes in hand
// as the tag reader reads it in place, where they run on well past its fields. False, with nothing
// taken, for any other placement, or where fewer bytes lie in hand: the general decoding then reads
// it (setting again what was set here).
bool PLACEOBJECT::ReadPlainPlacement(SWFStream& stream) {
    const int64_t size = stream.CursorBytes();
    if (size < 3 || stream.ReadableInPlace() < in_place::kMargin) return false;
    BitCursor::Mark end;
    if (!in_place::DecodePlacement(stream.CursorOver(size).Bytes(), size, version == 3, *this, end)) return false;
    stream.CloseCursor(end);
    return true;
}

int32_t PLACEOBJECT::Read(SWFStream& stream) {
    switch (code) {
        case TagCode::PlaceObject: version = 1; break;
        case TagCode::PlaceObject2: version = 2; break;
        case TagCode::PlaceObject3: version = 3; break;
        default: return 1;
    }
    if (version == 1) {
        flags = PlaceFlag::HasMatrix | PlaceFlag::HasCharacterId;
        ID = stream.ReadUI16("ID");
        depth = stream.ReadUI16("depth");
        matrix = ReadMATRIX(stream);
        if (stream.GetPosition() < GetEnd()) {
            flags |= PlaceFlag::HasCxform;
            cxform = ReadCXFORM(stream, false);
        }
        return 0;
    }
    stream.ByteAlign();
    if (ReadPlainPlacement(stream)) return 0;
    // The flags, the depth and, where no class name (a string) comes between, the character and
    // the matrix in one decoding; the rest from the stream.
    bool headRead = false;
    decode::ReadFields(stream, [this, &headRead](auto& in) TALVO_INLINE_DECODE {
        headRead = false;
        flags = PlaceFlag::None;
        ID = 0;
        matrix = MATRIX();
        // The first flag read lands in bit 0.
        uint32_t bits = in.Flags(kPlaceFlagNames);
        if (version == 3) {
            in.UB(1, nullptr);
            bits |= in.Flags(kPlaceFlagNames3) << 8;
        }
        flags = FromBits<PlaceFlag>(static_cast<uint16_t>(bits));
        depth = in.UI16("depth");
        if (Has(PlaceFlag::HasClassName)) return;
        if (Has(PlaceFlag::HasCharacterId)) ID = in.UI16("ID");
        if (Has(PlaceFlag::HasMatrix)) matrix = decode::DecodeMATRIX(in);
        headRead = true;
    });
    if (!headRead) {
        class_name = stream.ReadString("class_name");
        if (Has(PlaceFlag::HasCharacterId)) ID = stream.ReadUI16("ID");
        if (Has(PlaceFlag::HasMatrix)) matrix = ReadMATRIX(stream);
    }
    if (Has(PlaceFlag::HasCxform)) cxform = ReadCXFORM(stream, true);
    if (Has(PlaceFlag::HasRatio)) ratio = stream.ReadUI16("ratio");
    if (Has(PlaceFlag::HasName)) name = stream.ReadString("name");
    if (Has(PlaceFlag::HasClipDepth)) clip_depth = stream.ReadUI16("clip_depth");
    if (Has(PlaceFlag::HasFilterList)) filters = ReadFilterList(stream);
    if (Has(PlaceFlag::HasBlendMode)) blend_mode = stream.ReadUI8("blend_mode");
    if (Has(PlaceFlag::HasCacheBitmap)) bitmap_cache = stream.ReadUI8("bitmap_cache");
    if (Has(PlaceFlag::HasVisible)) visible = stream.ReadUI8("visible");
    if (Has(PlaceFlag::HasOpaqueBg)) background_colour = ReadRGBA(stream);
    return 0;
}

int32_t REMOVEOBJECT::Read(SWFStream& stream) {
    if (code == TagCode::RemoveObject) ID = stream.ReadUI16("ID");
    depth = stream.ReadUI16("depth");
    return 0;
}

int32_t DEFINEBITS::Read(SWFStream& stream) {
    ID = stream.ReadUI16("ID");
    data_position = stream.GetPosition();
    return 0;
}

std::vector<uint8_t> DEFINEBITS::ReadData(IStreamReader& reader) const { return ReadBody(reader, data_position, 0); }

std::vector<uint8_t> DEFINEBITS::ReadJPEG(IStreamReader& reader, const std::vector<uint8_t>& tables) const {
    std::vector<uint8_t> image = ReadData(reader);
    StripJpegMarkerPairs(image);
    if (image.size() <= 2) return MergeJpegTables(tables, image);
    if (tables.size() < 3) {  // most often no tables at all: the image as it is
        image.insert(image.end(), tables.begin(), tables.end());
        return image;
    }
    // The same stream as MergeJpegTables gives, built inside the image's own buffer.
    image.reserve(image.size() + tables.size());
    image.erase(image.begin(), image.begin() + 2);
    image.insert(image.begin(), tables.begin(), tables.end() - 2);
    image.insert(image.end(), tables.end() - 2, tables.end());
    return image;
}

int32_t JPEGTABLES::Read(SWFStream& stream) {
    data_position = stream.GetPosition();
    return 0;
}

std::vector<uint8_t> JPEGTABLES::ReadData(IStreamReader& reader) const { return ReadBody(reader, data_position, 0); }

int32_t SETBACKGROUNDCOLOR::Read(SWFStream& stream) {
    const RGBA c = ReadRGB(stream);
    r = c.r;
    g = c.g;
    b = c.b;
    return 0;
}

int32_t DEFINEFONT::Read(SWFStream& stream) {
    version = code == TagCode::DefineFont ? 1 : code == TagCode::DefineFont2 ? 2 : 3;
    ID = stream.ReadUI16("ID");
    return version == 1 ? ReadVersion1(stream) : ReadVersion2(stream);
}

int32_t DEFINEFONT::ReadGlyphData(SWFStream& stream, const std::vector<uint32_t>& offsets) {
    for (size_t i = 0; i + 1 < offsets.size(); ++i) {
        // Offsets out of order would give a negative size: the table is corrupt.
        if (offsets[i + 1] < offsets[i]) {
            log::Warn("DEFINEFONT::Read: font %d glyph %d has offsets out of order (%d after %d)", ID,
                      static_cast<int32_t>(i), offsets[i + 1], offsets[i]);
            return 1;
        }
        const uint64_t size = offsets[i + 1] - offsets[i];
        if (stream.GetPosition() + static_cast<int64_t>(size) > GetEnd()) return 1;
        glyph_shapes.push_back(ReadBytes(stream, size));
        if (glyph_shapes.back().size() < size) return 1;
    }
    return 0;
}

int32_t DEFINEFONT::ReadVersion1(SWFStream& stream) {
    const int64_t tableStart = stream.GetPosition();
    std::vector<uint32_t> offsets;
    offsets.push_back(stream.ReadUI16("offset[0]"));
    const uint32_t count = offsets[0] / 2;
    if (count == 0) return 0;
    // Each further offset takes two bytes of the body.
    if (uint64_t{count - 1} * 2 > stream.BytesLeft()) return 1;
    for (uint32_t i = 1; i < count; ++i) offsets.push_back(stream.ReadUI16("offset[i]"));
    const int64_t endOffset = GetEnd() - tableStart;
    if (endOffset < 0 || endOffset > UINT32_MAX) return 1;
    offsets.push_back(static_cast<uint32_t>(endOffset));
    return ReadGlyphData(stream, offsets);
}

int32_t DEFINEFONT::ReadVersion2(SWFStream& stream) {
    flags = stream.ReadUI8("flags");
    lang = stream.ReadUI8("lang");
    const uint8_t nameLength = stream.ReadUI8("str_length");
    name = stream.ReadFixedString(nameLength, "name");
    const uint16_t count = stream.ReadUI16("glyph_count");
    if (count == 0) return 0;
    const bool wideOffsets = (flags & kWideOffsets) != 0;
    const bool wideCodes = (flags & kWideCodes) != 0;
    if ((uint64_t{count} + 1) * (wideOffsets ? 4 : 2) > stream.BytesLeft()) return 1;
    std::vector<uint32_t> offsets;
    offsets.reserve(count + 1u);
    for (uint32_t i = 0; i <= count; ++i) {
        offsets.push_back(wideOffsets ? stream.ReadUI32("offset[i]") : stream.ReadUI16("offset[i]"));
    }
    if (ReadGlyphData(stream, offsets) != 0) return 1;
    for (uint32_t i = 0; i < count && !stream.AtEnd(); ++i) {
        codes.push_back(wideCodes ? stream.ReadUI16("code[i]") : stream.ReadUI8("code[i]"));
    }
    if ((flags & kHasLayout) != 0) {
        ascent = stream.ReadUI16("ascent");
        descent = stream.ReadUI16("descent");
        leading = stream.ReadSI16("leading");
        for (uint32_t i = 0; i < count && !stream.AtEnd(); ++i) advances.push_back(stream.ReadSI16("advance[i]"));
        for (uint32_t i = 0; i < count && !stream.AtEnd(); ++i) bounds.push_back(ReadRECT(stream));
        const uint16_t kerningCount = stream.ReadUI16("kerning_count");
        for (uint32_t i = 0; i < kerningCount && !stream.AtEnd(); ++i) {
            kerning.push_back(ReadKERNINGRECORD(stream, wideCodes));
        }
    }
    return 0;
}

std::vector<std::unique_ptr<SHAPE::RECORD>> DEFINEFONT::ReadGlyphRecords(size_t index) const {
    if (index >= glyph_shapes.size()) return {};
    const std::vector<uint8_t>& bytes = glyph_shapes[index];
    InputMemoryStream memory(bytes.data(), static_cast<uint32_t>(bytes.size()));
    SWFStream stream(memory, static_cast<uint32_t>(bytes.size()));
    SHAPE shape = ReadSHAPE(stream, 3, static_cast<int64_t>(bytes.size()));
    return ReadShapeRecords(shape, stream);
}

int32_t DEFINETEXT::Read(SWFStream& stream) {
    version = code == TagCode::DefineText ? 1 : 2;
    ID = stream.ReadUI16("ID");
    bounds = ReadRECT(stream);
    matrix = ReadMATRIX(stream);
    const uint8_t indexBits = stream.ReadUI8("index_bits");
    const uint8_t advanceBits = stream.ReadUI8("advance_bits");
    while (stream.GetPosition() < GetEnd() && !stream.AtEnd()) {
        TEXTRECORD record = ReadTEXTRECORD(stream, version, indexBits, advanceBits);
        if (record.flags == 0) break;
        records.push_back(std::move(record));
    }
    return 0;
}

int32_t DEFINEBITSLOSSLESS::Read(SWFStream& stream) {
    version = code == TagCode::DefineBitsLossless ? 1 : 2;
    has_alpha = version == 2;
    ID = stream.ReadUI16("ID");
    format = stream.ReadUI8("format");
    width = stream.ReadUI16("width");
    height = stream.ReadUI16("height");
    if (format == 3) max_col_index = stream.ReadUI8("max_col_index");
    data_position = stream.GetPosition();
    return 0;
}

int32_t DEFINEBITSJPEG::Read(SWFStream& stream) {
    switch (code) {
        case TagCode::DefineBitsJPEG2: version = 2; break;
        case TagCode::DefineBitsJPEG3: version = 3; break;
        case TagCode::DefineBitsJPEG4: version = 4; break;
        default: return 1;
    }
    ID = stream.ReadUI16("ID");
    if (version >= 3) alpha_data_offset = stream.ReadUI32("alpha_data_offset");
    if (version == 4) deblock_param = stream.ReadUI16("deblock_param");
    data_position = stream.GetPosition();
    DetectFormat(stream);
    return 0;
}

void DEFINEBITSJPEG::DetectFormat(SWFStream& stream) {
    // Never more than the image data, so that an alpha plane right after a tiny image stays whole.
    const int64_t length = ImageDataLength();
    head.assign(static_cast<size_t>(std::clamp<int64_t>(length < 0 ? 8 : length, 0, 8)), 0);
    const int32_t got = stream.ReadData(head.data(), static_cast<uint32_t>(head.size()), "head");
    head.resize(static_cast<size_t>(std::max(got, 0)));
    format = DetectImageFormat(head);
}

int64_t DEFINEBITSJPEG::ImageDataLength() const {
    const int64_t available = std::max<int64_t>(GetEnd() - data_position, 0);
    if (alpha_data_offset == 0) return available;
    return alpha_data_offset <= available ? static_cast<int64_t>(alpha_data_offset) : -1;
}

std::vector<uint8_t> DEFINEBITSJPEG::ReadImageData(IStreamReader& reader) const {
    const int64_t length = ImageDataLength();
    if (length < 0) {
        log::Error("DEFINEBITSJPEG::ReadImageData: bitmap %d: alpha data offset %d lies beyond the tag body (%d bytes)",
                   ID, alpha_data_offset, GetEnd() - data_position);
        return {};
    }
    std::vector<uint8_t> bytes(head.begin(), head.begin() + std::min<int64_t>(length, static_cast<int64_t>(head.size())));
    if (length > static_cast<int64_t>(bytes.size())) {
        std::vector<uint8_t> rest = ReadBytes(reader, static_cast<uint64_t>(length) - bytes.size());
        bytes.insert(bytes.end(), rest.begin(), rest.end());
    }
    if (format == ImageFormat::JPEG) StripJpegMarkerPairs(bytes);
    return bytes;
}

std::vector<uint8_t> DEFINEBITSJPEG::ReadAlphaData(IStreamReader& reader) const {
    const int64_t length = ImageDataLength();
    if (length < 0) return {};
    return ReadBody(reader, data_position + length, 0);
}

int32_t DEFINEEDITTEXT::Read(SWFStream& stream) {
    static constexpr std::array<const char*, 16> kNames{
        "has_text",   "has_word_wrap", "has_multiline", "has_password", "has_readonly", "has_text_color",
        "has_max_length", "has_font",  "has_font_class", "has_autosize", "has_layout",  "has_noselect",
        "has_border", "has_static",    "has_html",      "has_outlines"};
    ID = stream.ReadUI16("ID");
    bounds = ReadRECT(stream);
    stream.ByteAlign();
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (stream.ReadBool(kNames[i])) flags |= FromBits<EditTextFlag>(static_cast<uint16_t>(1u << i));
    }
    if (Has(EditTextFlag::HasFont)) font_id = stream.ReadUI16("font_id");
    if (Has(EditTextFlag::HasFontClass)) font_class = stream.ReadString("font_class");
    if (Has(EditTextFlag::HasFont)) font_height = stream.ReadUI16("font_height");
    if (Has(EditTextFlag::HasTextColor)) text_colour = ReadRGBA(stream);
    if (Has(EditTextFlag::HasMaxLength)) max_length = stream.ReadUI16("max_length");
    if (Has(EditTextFlag::HasLayout)) {
        align = stream.ReadUI8("align");
        left_margin = stream.ReadUI16("left_margin");
        right_margin = stream.ReadUI16("right_margin");
        indent = stream.ReadUI16("indent");
        leading = stream.ReadSI16("leading");
    }
    var_name = stream.ReadString("var_name");
    if (Has(EditTextFlag::HasText)) initial_text = stream.ReadString("initial_text");
    return 0;
}

int32_t DEFINESPRITE::Read(SWFStream& stream) {
    ID = stream.ReadUI16("ID");
    frame_count = stream.ReadUI16("frame_count");
    control_tags_position = stream.GetPosition();
    if (nesting_ >= kMaxNesting) {
        log::Warn("DEFINESPRITE::Read: sprite %d is nested %d deep; its tags are not read", ID, nesting_);
        return 1;
    }
    while (stream.GetPosition() < GetEnd() && !stream.AtEnd()) {
        FieldGroup group(stream, "<SPRITE_TAG>");
        std::optional<SWFStream> body;
        TagEntry inner = ReadTagAt(stream, nesting_ + 1, body, nullptr);
        SkipTo(stream, inner.tag->GetEnd());
        const bool end = inner.tag->code == TagCode::End;
        tags.push_back(std::move(inner.tag));
        if (end) break;
    }
    return 0;
}

int32_t DEFINEBUTTON::Read(SWFStream& stream) {
    if (code == TagCode::DefineButton) {
        version = 1;
    } else if (code == TagCode::DefineButton2) {
        version = 2;
    } else {
        return 1;
    }
    ID = stream.ReadUI16("ID");
    uint16_t actionOffset = 0;
    if (version == 2) {
        stream.ReadUI8("reserved");
        actionOffset = stream.ReadUI16("action_offset");
    }
    while (!stream.AtEnd()) {
        BUTTONRECORD record = ReadBUTTONRECORD(stream, version);
        if (record.flags == 0) break;
        records.push_back(std::move(record));
    }
    if (version == 1) {
        while (true) {
            auto action = ReadActionRecord(stream);
            if (action->code == 0) break;
            BUTTONCONDACTION condition;
            condition.conditions = kConditionOverDownToOverUp;
            condition.actions.push_back(std::move(action));
            actions.push_back(std::move(condition));
        }
    } else if (actionOffset != 0) {
        while (!stream.AtEnd()) {
            actions.push_back(ReadBUTTONCONDACTION(stream));
            if (actions.back().cond_action_size == 0) break;
        }
    }
    return 0;
}

int32_t EXPORTASSETS::Read(SWFStream& stream) {
    const uint16_t count = stream.ReadUI16("count");
    for (uint32_t i = 0; i < count && !stream.AtEnd(); ++i) {
        Entry entry;
        entry.ID = stream.ReadUI16("ID");
        entry.name = stream.ReadString("name");
        entries.push_back(std::move(entry));
    }
    return 0;
}

int32_t DEFINESCALINGGRID::Read(SWFStream& stream) {
    ID = stream.ReadUI16("ID");
    splitter = ReadRECT(stream);
    return 0;
}

namespace in_place {

static_assert(kMargin == decode::PeekFields::kPeekMargin, "the decoders read from memory peek this far");

RectAt DecodeRECTAt(const uint8_t* bytes, int64_t at) {
    decode::PeekFields in{bytes, at};
    const RECT rect = decode::DecodeRECT(in);
    return RectAt{rect, in.at};
}

MatrixAt DecodeMATRIXAt(const uint8_t* bytes, int64_t at) {
    decode::PeekFields in{bytes, at};
    const MATRIX matrix = decode::DecodeMATRIX(in);
    return MatrixAt{matrix, in.at};
}

int64_t DecodeFILLSTYLEAt(const uint8_t* bytes, int64_t at, int32_t version, FILLSTYLE& fill) {
    decode::PeekFields in{bytes, at};
    decode::DecodeFILLSTYLE(in, version, fill);
    return in.at;
}

}  // namespace in_place

TagView ReadNextTagFromStream(SWFStream& stream, int64_t& nextTag, std::optional<SWFStream>& body, TagPool& pool,
                              TagEntry& held) {
    SkipTo(stream, nextTag);
    held = ReadTagAt(stream, 0, body, &pool);
    nextTag = held.tag->GetEnd();
    return TagView{held.tag.get(), held.stream};
}

}  // namespace talvo::xvg::swf
