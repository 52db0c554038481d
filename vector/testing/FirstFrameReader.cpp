/*
 * Reads an SWF's tags up to the first ShowFrame or End and sums them up in a FirstFrameSummary.
 * The summary holds each tag's code, length and offset, a count of the records in shapes, fonts,
 * texts, sprites and buttons, the decoded bitmap bytes, and the bitmap errors met. ReadFirstFrame
 * pulls each tag and hands it to a FrameWalker with the stream over its body. When a digest is
 * asked for, one DigestListener hashes the frame header, every field the stream reports, and every
 * decoded bitmap byte.
 */
#include "vector/testing/FirstFrameReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "vector/io/ZStream.h"
#include "vector/swf/LosslessBitmap.h"

namespace talvo::xvg::test {
using namespace swf;

namespace {

// FNV-1a over every reported field's type, name and value.
class DigestListener final : public IFieldListener {
public:
    uint64_t Get() const { return hash_; }
    void Add(const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        // One FNV-1a step per byte: xor in the byte, then multiply, wrapping modulo 2^64.
        for (size_t i = 0; i < size; ++i) hash_ = (hash_ ^ bytes[i]) * 1099511628211ull;
    }
    void AddText(const char* text) {
        // The terminating NUL is hashed too, so the pair "ab","c" and the pair "a","bc" give
        // different digests; a null text adds nothing.
        if (text != nullptr) Add(text, std::strlen(text) + 1);
    }
    template <class T>
    void AddValue(const char* type, T value, const char* name) {
        AddText(type);
        AddText(name);
        // Hashes the value's bytes as they lie in memory, so a bool adds one byte and a double
        // adds eight.
        Add(&value, sizeof value);
    }

    void OnAlign() override {}
    void OnData(const char* type, const void* data, uint32_t count, uint32_t remaining, const char* name) override {
        AddValue(type, remaining, name);
        // The count of bytes still to come is always hashed; the bytes themselves are hashed only
        // where the stream passes them.
        if (data != nullptr) Add(data, count);
    }
    void OnFixed(const char* type, Fixed value, const char* name) override { AddValue(type, value.GetRaw(), name); }
    void OnFixed8(const char* type, Fixed8 value, const char* name) override { AddValue(type, value.GetRaw(), name); }
    void OnString(const char* type, const char* text, const char* name) override {
        AddText(type);
        AddText(name);
        AddText(text);
    }
    void OnDouble(const char* type, double value, const char* name) override { AddValue(type, value, name); }
    void OnFloat(const char* type, float value, const char* name) override { AddValue(type, value, name); }
    void OnUnsigned(const char* type, uint32_t value, const char* name) override { AddValue(type, value, name); }
    void OnSigned(const char* type, int32_t value, const char* name) override { AddValue(type, value, name); }
    // The begin flag tells a group's opening from its close, so nesting shapes the digest.
    void OnGroup(const char* name, bool begin) override { AddValue("group", begin, name); }
    void OnValue(const char* name, int32_t value) override { AddValue("value", value, name); }
    void OnLabel(const char* name, const char* text) override {
        AddText(name);
        AddText(text);
    }

private:
    uint64_t hash_ = 14695981039346656037ull;
};

// Counts a shape's records as they are decoded.
struct RecordCounter {
    uint64_t count = 0;
    // Every record counts as one, the end record included: a shape with two edges counts 3.
    void Straight(int32_t /*dx*/, int32_t /*dy*/) { ++count; }
    void Curved(int32_t /*cdx*/, int32_t /*cdy*/, int32_t /*adx*/, int32_t /*ady*/) { ++count; }
    void Style(const SHAPE::STYLE_RECORD& /*style*/) { ++count; }
    void End() { ++count; }
};

class FrameWalker {
public:
    FrameWalker(FirstFrameSummary& summary, DigestListener* digest) : summary_(summary), digest_(digest) {}

    void Visit(Tag& tag, SWFStream& stream) {
        // The factory made the record of each code, so the code names its type.
        switch (tag.code) {
            case TagCode::DefineShape: case TagCode::DefineShape2: case TagCode::DefineShape3: case TagCode::DefineShape4: {
                SHAPEWITHSTYLE& shape = static_cast<DEFINESHAPE&>(tag).shape;
                // The shape's records follow its styles in the body, so the reader takes them from
                // the tag's own stream.
                ShapeRecordReader records(shape, stream);
                RecordCounter counter;
                records.ForEachEdge(counter);
                summary_.records += counter.count;
                break;
            }
            case TagCode::DefineFont: case TagCode::DefineFont2: case TagCode::DefineFont3: {
                const auto& font = static_cast<const DEFINEFONT&>(tag);
                for (size_t i = 0; i < font.glyph_shapes.size(); ++i) summary_.records += font.ReadGlyphRecords(i).size();
                break;
            }
            case TagCode::DefineText: case TagCode::DefineText2:
                summary_.records += static_cast<DEFINETEXT&>(tag).records.size();
                break;
            case TagCode::JPEGTables:
                // The tables are kept for later DefineBits tags; a DefineBits that comes before
                // any JPEGTables gets an empty vector.
                jpegTables_ = static_cast<JPEGTABLES&>(tag).ReadData(stream);
                AddBytes(jpegTables_);
                break;
            case TagCode::DefineBits:
                AddBytes(static_cast<DEFINEBITS&>(tag).ReadJPEG(stream, jpegTables_));
                break;
            case TagCode::DefineBitsJPEG2: case TagCode::DefineBitsJPEG3: case TagCode::DefineBitsJPEG4:
                VisitJpeg(static_cast<DEFINEBITSJPEG&>(tag), stream);
                break;
            case TagCode::DefineBitsLossless: case TagCode::DefineBitsLossless2:
                VisitLossless(static_cast<DEFINEBITSLOSSLESS&>(tag), stream);
                break;
            case TagCode::DefineSprite:
                summary_.records += static_cast<DEFINESPRITE&>(tag).tags.size();
                break;
            case TagCode::DefineButton: case TagCode::DefineButton2: {
                const auto& button = static_cast<const DEFINEBUTTON&>(tag);
                summary_.records += button.records.size() + button.actions.size();
                break;
            }
            default:
                break;
        }
    }

private:
    void AddBytes(const std::vector<uint8_t>& bytes) {
        summary_.bitmapBytes += bytes.size();
        if (digest_ != nullptr) digest_->Add(bytes.data(), bytes.size());
    }

    void VisitJpeg(DEFINEBITSJPEG& jpeg, SWFStream& stream) {
        // A negative image length counts as one error, and nothing of the tag is read.
        if (jpeg.ImageDataLength() < 0) {
            ++summary_.bitmapErrors;
            return;
        }
        AddBytes(jpeg.ReadImageData(stream));
        if (!jpeg.HasAlpha()) return;
        // The rest of the body past the image data is zlib-compressed alpha, inflated in pieces of
        // 4096 bytes.
        BufferedStreamReader compressed(&stream);
        ZStreamReader alpha(&compressed);
        std::array<uint8_t, 4096> piece{};
        int32_t got;
        while ((got = alpha.Read(piece.data(), piece.size())) > 0) {
            AddBytes(std::vector<uint8_t>(piece.begin(), piece.begin() + got));
        }
        if (alpha.Failed()) ++summary_.bitmapErrors;
    }

    void VisitLossless(DEFINEBITSLOSSLESS& bitmap, SWFStream& stream) {
        BufferedStreamReader compressed(&stream);
        ZStreamReader pixels(&compressed);
        LosslessBitmapStream decoder(&pixels, bitmap.width, bitmap.height, bitmap.format, bitmap.has_alpha,
                                     bitmap.format == 3 ? bitmap.max_col_index + 1u : 0u);
        std::vector<uint8_t> row(size_t{bitmap.width} * 4);
        for (uint32_t y = 0; y < bitmap.height; ++y) {
            // Rows are four bytes per pixel; reading stops at the first row that fails.
            if (!decoder.ReadRow(row.data(), static_cast<uint32_t>(row.size()))) break;
            AddBytes(row);
        }
        // A bitmap with no pixels counts no error, whatever the decoder's status.
        if (bitmap.width > 0 && bitmap.height > 0 && decoder.GetStatus() != BitmapStatus::Done) ++summary_.bitmapErrors;
    }

    FirstFrameSummary& summary_;
    DigestListener* digest_;
    std::vector<uint8_t> jpegTables_;
};

}  // namespace

FirstFrameSummary ReadFirstFrame(IStreamReader& source, bool withDigest) {
    FirstFrameSummary summary;
    SwfReader reader = OpenSwfReader(source, nullptr);
    summary.kind = reader.GetKind();
    // A file that cannot be read returns with only its kind set.
    if (!reader.IsValid()) return summary;
    DigestListener digest;
    if (withDigest) {
        const RECT& frame = reader.GetFrameSize();
        // The header's frame size and rate go in directly: the listener is attached to the stream
        // only after this.
        for (Twips t : {frame.xmin, frame.xmax, frame.ymin, frame.ymax}) digest.AddValue("frame", t.GetRaw(), "");
        digest.AddValue("rate", reader.GetFrameRate().GetRaw(), "");
        reader.GetStream().SetListener(&digest);
    }
    // Room for a tag every 16 bytes of the file the header claims (a file of thousands of small
    // shapes is not copied again and again as its list grows), capped: the length is the file's word.
    constexpr uint32_t kBytesPerTag = 16, kMostReserved = 1u << 16;
    // For example, a header length of 100000 reserves 6250 entries; no length reserves more than
    // 65536.
    summary.tags.reserve(std::min(reader.GetLength() / kBytesPerTag, kMostReserved));
    FrameWalker walker(summary, withDigest ? &digest : nullptr);
    summary.status = FirstFrameStatus::EndsEarly;
    while (true) {
        const TagView next = reader.NextTagView();
        Tag& tag = *next.tag;
        summary.tags.push_back(TagInfo{tag.code, tag.body_length, tag.body_offset});
        // The closing tag is recorded but not visited; only reaching it makes the summary
        // Complete.
        if (tag.code == TagCode::End || tag.code == TagCode::ShowFrame) {
            summary.status = FirstFrameStatus::Complete;
            break;
        }
        walker.Visit(tag, *next.stream);
        if (reader.IsAtEnd()) break;
    }
    summary.bodyCorrupt = reader.BodyFailed();
    summary.bodyBytesRead = reader.GetStream().GetPosition();
    // Without a digest, the hash is never fed, so it stays at its starting value.
    summary.digest = digest.Get();
    return summary;
}

}  // namespace talvo::xvg::test
