#pragma once
// One pass over one SWF file: recognises the signature, puts an inflater in front of a "CWS" body,
// reads the frame header and hands out the tags one at a time. Nothing is read ahead: a tag is
// parsed when it is asked for, and what its reader left unread is passed over by the next call.
// A compressed file that lies in memory has its body inflated whole in one call, the header's
// length permitting (see WholeInflate.h); any other body is inflated piece by piece as it is read,
// and the file is never held whole.

#include <cstdint>
#include <memory>

#include "vector/io/StreamReader.h"
#include "vector/io/WholeInflate.h"
#include "vector/io/ZStream.h"
#include "vector/swf/Records.h"
#include "vector/swf/SWFStream.h"
#include "vector/swf/Tags.h"
#include "vector/swf/TagsInPlace.h"

namespace talvo::xvg::swf {

enum class SwfKind : uint8_t { NotRecognised = 0, Plain = 1, Zlib = 2, Lzma = 3 };

class SwfReader {
public:
    SwfReader() = default;
    SwfReader(SwfReader&&) = default;
    SwfReader& operator=(SwfReader&&) = default;
    ~SwfReader();

    // "FWS" or "CWS".
    bool IsValid() const { return kind_ == SwfKind::Plain || kind_ == SwfKind::Zlib; }
    SwfKind GetKind() const { return kind_; }
    uint8_t GetVersion() const { return version_; }
    // The whole uncompressed file's length as the header gives it, header included.
    uint32_t GetLength() const { return length_; }
    const RECT& GetFrameSize() const { return frameSize_; }
    Fixed8 GetFrameRate() const { return frameRate_; }
    uint16_t GetFrameCount() const { return frameCount_; }
    bool IsCompressed() const { return compressed_; }

    // Frame size, rate and count at the stream's position.
    void ReadHeader();
    // The next tag, kept by the reader; END once the data is used up. The tag and its stream are
    // valid until the next call. Inline, with the reader's common road: a file holds thousands of tags.
    [[gnu::always_inline]] TagView NextTagView() {
        if (!stream_) {
            held_ = EndOfNothing();
            return TagView{held_.tag.get(), nullptr};
        }
        return ReadNextTag(*stream_, nextTagPosition_, *tagStream_, *tagPool_, held_);
    }
    // As NextTagView, but a placement of at most a character and a matrix that lies whole in the
    // bytes in hand is handed to `placed` (const PlainPlacement&) as its fields, without a tag: the
    // view is then empty (null tag and stream). Both are inline: the loader's loop is one body.
    template <class Placed>
    [[gnu::always_inline]] TagView NextTagView(Placed&& placed) {
        if (!stream_) return NextTagView();
        return ReadNextTag(*stream_, nextTagPosition_, *tagStream_, *tagPool_, held_, placed);
    }
    // The next tag, given away; END once the data is used up. The entry's stream is valid until
    // the next call, and the entry must end before the reader does.
    TagEntry NextTag() {
        const TagView view = NextTagView();
        if (view.tag == held_.tag.get()) return std::move(held_);
        TagSlot& slot = *tagPool_->SlotFor(view.tag->code);
        return TagEntry(std::move(slot.tag), view.stream, &slot, slot.inPlace);
    }
    // The position has reached the header's file length (counted from the file's first byte, so
    // the 8 header bytes before a compressed body count too).
    bool IsAtEnd() {
        return !stream_ || stream_->GetPosition() + (compressed_ ? 8 : 0) >= static_cast<int64_t>(length_);
    }
    // The compressed body was corrupt or ended early (its data then ends where inflation stopped).
    bool BodyFailed() const { return inflater_ != nullptr && inflater_->Failed(); }
    SWFStream& GetStream() { return *stream_; }

private:
    friend SwfReader OpenSwfReader(IStreamReader& source, IFieldListener* listener);

    // END for a reader that has no data.
    static TagEntry EndOfNothing();
    // The body's reader for a compressed file: over the body inflated whole where the file lies in
    // memory and the body inflates cleanly, else an inflater reading the compressed bytes.
    BufferedStreamReader& OpenCompressedBody();

    std::unique_ptr<BufferedStreamReader> fileReader_;
    // A compressed file in memory whose body inflated whole: the body, read where it lies.
    InflatedBytes body_;
    std::unique_ptr<InputMemoryStream> bodyBytes_;
    std::unique_ptr<BufferedStreamReader> bodyReader_;
    std::unique_ptr<ZStreamReader> inflater_;
    std::unique_ptr<SWFStream> stream_;
    // The last tag read by the general road (it goes back to the pool before the next is read).
    // Before the pool: a move-assignment gives it back to the pool it came from first.
    TagEntry held_;
    // Where the entries NextTag hands out keep their body streams and return their tags: moved
    // with the reader, so their places stay put.
    std::unique_ptr<std::optional<SWFStream>> tagStream_ = std::make_unique<std::optional<SWFStream>>();
    std::unique_ptr<TagPool> tagPool_ = std::make_unique<TagPool>();
    bool compressed_ = false;
    int64_t nextTagPosition_ = 0;
    SwfKind kind_ = SwfKind::NotRecognised;
    uint8_t version_ = 0;
    uint32_t length_ = 0;
    RECT frameSize_;
    Fixed8 frameRate_;
    uint16_t frameCount_ = 0;
};

// The source must stand at the file's first byte and outlive the reader. An unrecognised
// signature or an LZMA ("ZWS") file gives an invalid reader (logged).
SwfReader OpenSwfReader(IStreamReader& source, IFieldListener* listener);

}  // namespace talvo::xvg::swf
