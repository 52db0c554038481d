#include "vector/swf/SwfReader.h"

#include <algorithm>
#include <array>
#include <limits>

#include "foundation/log/Log.h"

namespace talvo::xvg::swf {

// The stream reads through the inflater and the file reader: it goes first.
SwfReader::~SwfReader() {
    held_ = TagEntry();
    if (tagStream_) tagStream_->reset();
    stream_.reset();
    inflater_.reset();
    bodyReader_.reset();
    bodyBytes_.reset();
    fileReader_.reset();
}

SwfReader OpenSwfReader(IStreamReader& source, IFieldListener* listener) {
    SwfReader reader;
    // The compressed body goes to zlib in the same large pieces as the inflated data comes out, so
    // that one call fills one inflated buffer (zlib copies into its window once per call).
    reader.fileReader_ = std::make_unique<BufferedStreamReader>(&source, ZStreamReader::kInflatedBufferSize);
    reader.stream_ = std::make_unique<SWFStream>(*reader.fileReader_);
    reader.stream_->SetListener(listener);
    SWFStream& stream = *reader.stream_;
    {
        FieldGroup group(stream, "<SWF>");
        std::array<uint8_t, 3> signature{};
        stream.ReadData(signature.data(), 3, "signature");
        if (signature[1] == 'W' && signature[2] == 'S') {
            if (signature[0] == 'F') reader.kind_ = SwfKind::Plain;
            if (signature[0] == 'C') reader.kind_ = SwfKind::Zlib;
            if (signature[0] == 'Z') reader.kind_ = SwfKind::Lzma;
        }
        if (reader.kind_ == SwfKind::NotRecognised) {
            log::Error("OpenSwfReader: not an SWF file (signature %02x %02x %02x)", signature[0], signature[1],
                       signature[2]);
            return reader;
        }
        reader.version_ = stream.ReadUI8("version");
        reader.length_ = stream.ReadUI32("length");
    }
    if (reader.kind_ == SwfKind::Lzma) {
        log::Error("OpenSwfReader: LZMA-compressed SWF files (ZWS) are not supported");
        return reader;
    }
    if (reader.length_ == 0) {
        // No frame header: the first tag request passes over all the data and finds END.
        reader.nextTagPosition_ = std::numeric_limits<int64_t>::max();
        return reader;
    }
    if (reader.kind_ == SwfKind::Zlib) {
        reader.stream_ = std::make_unique<SWFStream>(reader.OpenCompressedBody());
        reader.compressed_ = true;
    }
    reader.stream_->SetListener(listener);
    reader.ReadHeader();
    reader.nextTagPosition_ = reader.stream_->GetPosition();
    return reader;
}

BufferedStreamReader& SwfReader::OpenCompressedBody() {
    const uint8_t* compressed = nullptr;
    uint32_t count = 0;
    // The header's length counts its own 8 bytes.
    if (fileReader_->PeekAllInPlace(compressed, count) && length_ > 8 &&
        InflateWhole(std::span<const uint8_t>(compressed, count), length_ - 8, body_)) {
        bodyBytes_ = std::make_unique<InputMemoryStream>(body_.bytes.get(), body_.size);
        // The body's bytes are read where they lie: the reader's own buffer is never used.
        bodyReader_ = std::make_unique<BufferedStreamReader>(bodyBytes_.get(), 0);
        return *bodyReader_;
    }
    // Not in memory, or cut, damaged or longer than the header says: inflated piece by piece as it
    // is read, which delivers whatever of it can be read.
    inflater_ = std::make_unique<ZStreamReader>(fileReader_.get(), ZStreamReader::kBodyBufferSize);
    return *inflater_;
}

void SwfReader::ReadHeader() {
    FieldGroup group(*stream_, "<HEADER>");
    frameSize_ = ReadRECT(*stream_);
    frameRate_ = stream_->ReadFixed8("frame_rate");
    frameCount_ = stream_->ReadUI16("frame_count");
}

TagEntry SwfReader::EndOfNothing() {
    TagEntry end;
    end.tag = std::make_unique<Tag>();
    return end;
}

}  // namespace talvo::xvg::swf
