#pragma once
// SWF tags: the header every tag starts with, the tag factory, and the typed records of the tags
// the vector-graphics import reads (all other tags are plain Tags whose body is passed over).
// A record's Read takes the tag's own stream, which delivers exactly the tag body; fields past
// the body read as zeros. Records own what they hold and outlive their streams.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/base/EnumFlags.h"
#include "vector/swf/ActionRecords.h"
#include "vector/swf/Filters.h"
#include "vector/swf/Records.h"
#include "vector/swf/TextRecords.h"

namespace talvo::xvg::swf {

enum class TagCode : uint16_t {
    End = 0,
    ShowFrame = 1,
    DefineShape = 2,
    PlaceObject = 4,
    RemoveObject = 5,
    DefineBits = 6,
    DefineButton = 7,
    JPEGTables = 8,
    SetBackgroundColor = 9,
    DefineFont = 10,
    DefineText = 11,
    DefineBitsLossless = 20,
    DefineBitsJPEG2 = 21,
    DefineShape2 = 22,
    PlaceObject2 = 26,
    RemoveObject2 = 28,
    DefineShape3 = 32,
    DefineText2 = 33,
    DefineButton2 = 34,
    DefineBitsJPEG3 = 35,
    DefineBitsLossless2 = 36,
    DefineEditText = 37,
    DefineSprite = 39,
    DefineFont2 = 48,
    ExportAssets = 56,
    PlaceObject3 = 70,
    DefineFont3 = 75,
    DefineScalingGrid = 78,
    DefineShape4 = 83,
    DefineBitsJPEG4 = 90,
};

// The tag's name for codes 0 to 93, "?" for the others and the unnamed codes.
const char* SwfTagName(uint32_t code);
bool IsKnownSwfTagCode(uint32_t code);

class Tag {
public:
    virtual ~Tag() = default;
    // 0 when the record was read whole, 1 when it stopped early (it keeps what it read).
    virtual int32_t Read(SWFStream& stream);
    int64_t GetEnd() const { return body_offset + static_cast<int64_t>(body_length); }
    // `length` bytes from `from` (0: up to the tag end) read from the reader's position. The bytes
    // are taken as they arrive, so a length the data does not hold never sizes a buffer.
    std::vector<uint8_t> ReadBody(IStreamReader& reader, int64_t from, uint64_t length) const;

    TagCode code = TagCode::End;
    uint32_t body_length = 0;
    int64_t body_offset = 0;
};

class TagPool;

// Where a pooled tag goes back to: the pool's place for its kind.
struct TagSlot {
    std::unique_ptr<Tag> tag;
    // Read by ReadInPlace last: apart from what that road sets, every field is as new, so the
    // next tag of its kind read that way need not be reset first.
    bool inPlace = false;
};

// A tag just read. The stream over its body belongs to whoever read the tag and is valid until the
// next tag is read. A tag left in its entry goes back to the pool it came from (if any) when the
// entry ends, so an entry must not outlive its reader; a tag moved out of the entry is the
// caller's to keep.
struct TagEntry {
    TagEntry() = default;
    TagEntry(std::unique_ptr<Tag> read, SWFStream* body, TagSlot* from, bool readInPlace)
        : tag(std::move(read)), stream(body), slot(from), inPlace(readInPlace) {}
    TagEntry(TagEntry&& other) noexcept = default;
    TagEntry& operator=(TagEntry&& other) noexcept;
    ~TagEntry() { GiveBack(); }

    std::unique_ptr<Tag> tag;
    SWFStream* stream = nullptr;  // over the tag body; reads through the file's stream
    TagSlot* slot = nullptr;      // of the pool the tag came from
    bool inPlace = false;         // read by ReadInPlace, all else as new (see TagSlot)
    // Passes over whatever of the body is still unread.
    void SkipRest();

private:
    void GiveBack() {
        if (tag && slot != nullptr && !slot->tag) {
            slot->tag = std::move(tag);
            slot->inPlace = inPlace;
        }
    }
};

// A tag as the file's reader hands it out without giving it away: the record (kept by the pool's
// place for its kind, or by the reader's own entry) and the stream over its body, both valid until
// the next tag is read. Two words, returned in registers.
struct TagView {
    Tag* tag = nullptr;
    SWFStream* stream = nullptr;
};

// Reads one tag at the stream's position (the tags of the file and of a sprite); `body` receives
// the stream over the tag body, and the tag comes from `pool` where it holds one of its kind.
TagEntry ReadTag(SWFStream& stream, std::optional<SWFStream>& body, TagPool* pool);

// Reads `length` bytes from the reader in pieces, stopping where the data ends.
std::vector<uint8_t> ReadBytes(IStreamReader& reader, uint64_t length);

class DEFINESHAPE final : public Tag {
public:
    int32_t Read(SWFStream& stream) override;
    // As if new, the style arrays' room kept. Every member (and every member of its records)
    // keeps an initialiser: Reset makes the tag again by default-initialisation.
    void Reset();
    // The head from the `length` bytes at `body` (the tag's body, or as much of it as lies in
    // hand), in_place::kMargin more readable after them (TagsInPlace.h), where its lines are plain
    // or unfilled: every field that road sets is written, the others are left as they are, so the
    // tag must be fresh or as that road left it with `plain` set. `used`: the bytes the head took.
    // `plain`: all its fills are solid. False where it holds anything else or runs past the
    // `length` bytes.
    [[nodiscard]] bool ReadInPlace(const uint8_t* body, int64_t length, int64_t& used, bool& plain);
    RECT shape_bounds;
    SHAPEWITHSTYLE shape;  // its records stay in the tag stream
    uint8_t version = 0;
    uint16_t ID = 0;
    RECT edge_bounds;
    bool fill_winding_rule = false, has_scaling_strokes = false, has_non_scaling_strokes = false;

private:
    [[nodiscard]] bool ReadPlainHead(SWFStream& stream);
};

enum class PlaceFlag : uint16_t {
    None = 0,
    HasClipActions = 1u << 0,
    HasClipDepth = 1u << 1,
    HasName = 1u << 2,
    HasRatio = 1u << 3,
    HasCxform = 1u << 4,
    HasMatrix = 1u << 5,
    HasCharacterId = 1u << 6,
    HasMove = 1u << 7,
    HasOpaqueBg = 1u << 8,
    HasVisible = 1u << 9,
    HasImage = 1u << 10,
    HasClassName = 1u << 11,
    HasCacheBitmap = 1u << 12,
    HasBlendMode = 1u << 13,
    HasFilterList = 1u << 14,
};
TALVO_ENUM_FLAGS(PlaceFlag)

class PLACEOBJECT final : public Tag {
public:
    int32_t Read(SWFStream& stream) override;
    // As if new; every member keeps an initialiser, as DEFINESHAPE's do.
    void Reset();
    // As DEFINESHAPE's: a PLACEOBJECT2 or 3 with at most a move, a character and a matrix. `end`:
    // where the fields end (a matrix may end inside a byte).
    [[nodiscard]] bool ReadInPlace(const uint8_t* body, BitCursor::Mark& end);
    bool Has(PlaceFlag flag) const { return HasFlag(flags, flag); }
    uint8_t version = 0;
    uint16_t ID = 0;
    uint16_t depth = 0;
    PlaceFlag flags = PlaceFlag::None;
    MATRIX matrix;
    CXFORM cxform;
    uint16_t ratio = 0;
    uint16_t clip_depth = 0;
    std::string name;
    std::vector<std::unique_ptr<FILTER>> filters;
    RGBA background_colour;
    uint8_t blend_mode = 0;
    uint8_t bitmap_cache = 0;
    uint8_t visible = 1;
    std::string class_name;

private:
    [[nodiscard]] bool ReadPlainPlacement(SWFStream& stream);
};

// The fields of a PLACEOBJECT2 or 3 of the kind a file holds by the thousand (at most a move, a
// character and a matrix), read straight from memory without a tag (SwfReader::NextTagView).
struct PlainPlacement {
    MATRIX matrix;
    PlaceFlag flags = PlaceFlag::None;
    uint16_t ID = 0;
    uint16_t depth = 0;
    uint8_t version = 0;
    bool Has(PlaceFlag flag) const { return HasFlag(flags, flag); }
};

class REMOVEOBJECT final : public Tag {
public:
    int32_t Read(SWFStream& stream) override;
    uint16_t ID = 0;
    uint16_t depth = 0;
};

class DEFINEBITS final : public Tag {
public:
    int32_t Read(SWFStream& stream) override;
    // The body from the data position, JPEG marker pairs removed, merged with the tables.
    std::vector<uint8_t> ReadJPEG(IStreamReader& reader, const std::vector<uint8_t>& tables) const;
    std::vector<uint8_t> ReadData(IStreamReader& reader) const;
    uint16_t ID = 0;
    int64_t data_position = 0;
};

class JPEGTABLES final : public Tag {
public:
    int32_t Read(SWFStream& stream) override;
    std::vector<uint8_t> ReadData(IStreamReader& reader) const;
    int64_t data_position = 0;
};

class SETBACKGROUNDCOLOR final : public Tag {
public:
    int32_t Read(SWFStream& stream) override;
    uint8_t r = 0, g = 0, b = 0;
};

class DEFINEFONT final : public Tag {
public:
    static constexpr uint8_t kHasLayout = 0x80;
    static constexpr uint8_t kWideOffsets = 0x08;
    static constexpr uint8_t kWideCodes = 0x04;

    int32_t Read(SWFStream& stream) override;
    // The shape records of one glyph's outline (read as a version-3 shape).
    std::vector<std::unique_ptr<SHAPE::RECORD>> ReadGlyphRecords(size_t index) const;

    std::vector<std::vector<uint8_t>> glyph_shapes;
    std::vector<uint16_t> codes;
    std::vector<int16_t> advances;
    std::vector<RECT> bounds;
    std::vector<KERNINGRECORD> kerning;
    int32_t version = 0;
    uint16_t ID = 0;
    uint16_t ascent = 0;
    uint16_t descent = 0;
    int16_t leading = 0;
    uint8_t flags = 0;
    uint8_t lang = 0;
    std::string name;

private:
    int32_t ReadVersion1(SWFStream& stream);
    int32_t ReadVersion2(SWFStream& stream);
    // Glyph i's bytes from the sizes the offsets give; 1 when an offset is out of order or a
    // glyph runs past the body.
    int32_t ReadGlyphData(SWFStream& stream, const std::vector<uint32_t>& offsets);
};

class DEFINETEXT final : public Tag {
public:
    int32_t Read(SWFStream& stream) override;
    MATRIX matrix;
    RECT bounds;
    std::vector<TEXTRECORD> records;
    int32_t version = 0;
    uint16_t ID = 0;
};

class DEFINEBITSLOSSLESS final : public Tag {
public:
    int32_t Read(SWFStream& stream) override;
    uint8_t version = 0;
    uint16_t ID = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t format = 0;  // 3 colour-mapped, 4 15-bit, 5 24- or 32-bit
    uint8_t max_col_index = 0;
    int64_t data_position = 0;
    bool has_alpha = false;
};

enum class ImageFormat : uint8_t { Unknown = 0, JPEG = 1, PNG = 2, GIF = 3 };

class DEFINEBITSJPEG final : public Tag {
public:
    int32_t Read(SWFStream& stream) override;
    // Reads the first 8 data bytes into `head` and classifies them.
    void DetectFormat(SWFStream& stream);
    // The image data (head included), JPEG marker pairs removed for JPEG data; the reader stands
    // right after the head. Empty (logged) when the alpha data offset lies beyond the tag body.
    std::vector<uint8_t> ReadImageData(IStreamReader& reader) const;
    // The compressed alpha plane: the rest of the body after the image data.
    std::vector<uint8_t> ReadAlphaData(IStreamReader& reader) const;
    // A separate alpha plane follows the JPEG data.
    bool HasAlpha() const { return (version == 3 || version == 4) && format == ImageFormat::JPEG && alpha_data_offset != 0; }
    // The image data's length as the tag gives it; -1 when the alpha data offset is beyond the body.
    int64_t ImageDataLength() const;

    uint16_t ID = 0;
    uint32_t alpha_data_offset = 0;
    uint16_t deblock_param = 0;
    int64_t data_position = 0;
    int32_t version = 0;
    ImageFormat format = ImageFormat::Unknown;
    std::vector<uint8_t> head;
};

enum class EditTextFlag : uint16_t {
    None = 0,
    HasText = 1u << 0,
    HasWordWrap = 1u << 1,
    HasMultiline = 1u << 2,
    HasPassword = 1u << 3,
    HasReadonly = 1u << 4,
    HasTextColor = 1u << 5,
    HasMaxLength = 1u << 6,
    HasFont = 1u << 7,
    HasFontClass = 1u << 8,
    HasAutosize = 1u << 9,
    HasLayout = 1u << 10,
    HasNoselect = 1u << 11,
    HasBorder = 1u << 12,
    HasStatic = 1u << 13,
    HasHtml = 1u << 14,
    HasOutlines = 1u << 15,
};
TALVO_ENUM_FLAGS(EditTextFlag)

class DEFINEEDITTEXT final : public Tag {
public:
    int32_t Read(SWFStream& stream) override;
    bool Has(EditTextFlag flag) const { return HasFlag(flags, flag); }
    RECT bounds;
    RGBA text_colour;
    std::string font_class, var_name, initial_text;
    uint16_t ID = 0;
    EditTextFlag flags = EditTextFlag::None;
    uint16_t font_id = 0;
    uint16_t font_height = 0;
    uint16_t max_length = 0;
    uint16_t left_margin = 0, right_margin = 0, indent = 0;
    int16_t leading = 0;
    uint8_t align = 0;
};

class DEFINESPRITE final : public Tag {
public:
    // Sprites inside sprites are not part of the format; a few levels are read, deeper ones not,
    // so that a file of nested sprite headers cannot exhaust the stack.
    static constexpr int32_t kMaxNesting = 8;

    explicit DEFINESPRITE(int32_t nesting = 0) : nesting_(nesting) {}
    int32_t Read(SWFStream& stream) override;
    uint16_t ID = 0;
    uint16_t frame_count = 0;
    int64_t control_tags_position = 0;
    std::vector<std::unique_ptr<Tag>> tags;

private:
    int32_t nesting_;
};

class DEFINEBUTTON final : public Tag {
public:
    int32_t Read(SWFStream& stream) override;
    uint16_t ID = 0;
    uint8_t version = 0;
    std::vector<BUTTONRECORD> records;
    std::vector<BUTTONCONDACTION> actions;
};

class EXPORTASSETS final : public Tag {
public:
    struct Entry {
        uint16_t ID = 0;
        std::string name;
    };
    int32_t Read(SWFStream& stream) override;
    std::vector<Entry> entries;
};

class DEFINESCALINGGRID final : public Tag {
public:
    int32_t Read(SWFStream& stream) override;
    uint16_t ID = 0;
    RECT splitter;
};

// Keeps the last tag of the kinds a file holds by the thousand (shapes and placements) for the
// next tag of its kind, so that reading one costs no allocation: the tag is reset to a fresh one,
// its style arrays emptied but their room kept. Inline: it is asked twice for every such tag.
class TagPool {
public:
    // The place a tag of `code` goes back to, null for the kinds not kept.
    TagSlot* SlotFor(TagCode code) {
        switch (code) {
            case TagCode::DefineShape: case TagCode::DefineShape2: case TagCode::DefineShape3: case TagCode::DefineShape4:
                return &shape_;
            case TagCode::PlaceObject: case TagCode::PlaceObject2: case TagCode::PlaceObject3:
                return &place_;
            default:
                return nullptr;
        }
    }
    // A fresh tag from the pool, or null where it holds none of that kind.
    std::unique_ptr<DEFINESHAPE> TakeShape() { return TakeReset<DEFINESHAPE>(shape_); }
    std::unique_ptr<PLACEOBJECT> TakePlacement() { return TakeReset<PLACEOBJECT>(place_); }
    // The tag of its kind's slot for ReadInPlace, left there: fresh, or as the last read in place
    // left it (whatever that road does not set is as new there).
    template <class Record>
    static Record& ForReadInPlace(TagSlot& slot) {
        if (!slot.tag) {
            slot.tag = std::make_unique<Record>();
        } else if (!slot.inPlace) {
            static_cast<Record&>(*slot.tag).Reset();
        }
        return static_cast<Record&>(*slot.tag);
    }
    TagSlot& Shapes() { return shape_; }
    TagSlot& Placements() { return place_; }

private:
    // The reader made the record of each code, so the slot's kind names its type.
    template <class Record>
    static std::unique_ptr<Record> TakeReset(TagSlot& slot) {
        std::unique_ptr<Record> kept(static_cast<Record*>(slot.tag.release()));
        if (kept) kept->Reset();
        return kept;
    }

    TagSlot shape_;
    TagSlot place_;
};

}  // namespace talvo::xvg::swf
