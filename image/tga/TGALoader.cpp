/*
 * Plugs the TGA header parser and reader into the generic loader interface. Signature matching and
 * both info queries rest entirely on ParseHeader, so a file counts as TGA only when its first 18
 * bytes pass those checks. Both load paths hand the whole byte range to TGAReadImage, which parses
 * the header again. The progressive entry points always decline.
 */
#include "image/tga/TGALoader.h"

#include "foundation/fs/FileStream.h"
#include "foundation/fs/MemoryStream.h"
#include "image/codecs/LoaderInput.h"
#include "image/tga/TGAHeader.h"
#include "image/tga/TGAReader.h"

namespace talvo::image {
namespace {

bool InfoFromStream(Stream& stream, ImageFileInfo& info) {
    uint8_t bytes[TGA::kHeaderSize];
    // A short stream yields fewer bytes, and ParseHeader then refuses the count before reading, so
    // the unfilled tail of the array is never used.
    const int32_t count = stream.Read(bytes, TGA::kHeaderSize);
    const std::optional<TGA::Header> header = TGA::ParseHeader(bytes, count);
    if (!header) return false;
    info.width = header->width;
    info.height = header->height;
    // TGA pictures have no interlacing, so this is fixed.
    info.interlaced = false;
    info.channels = header->Channels();
    info.format = ImageFileFormat::TGA;
    return true;
}

bool Load(const uint8_t* bytes, int64_t size, ImageAllocPadding padding, ImageFile& image) {
    // The reader fills image.info itself, and success is judged only by whether it returned data.
    image.data = TGAReadImage(bytes, size, padding, image);
    return static_cast<bool>(image.data);
}

}  // namespace

bool TGALoader::SupportsExtension(std::string_view extension) const {
    return extension == "tga";
}

int32_t TGALoader::SignatureSize() const {
    return TGA::kHeaderSize;
}

bool TGALoader::MatchesSignature(const uint8_t* bytes, int32_t size) const {
    return TGA::ParseHeader(bytes, size).has_value();
}

bool TGALoader::GetImageInfo(MemoryStream& stream, ImageFileInfo& info) const {
    return InfoFromStream(stream, info);
}

bool TGALoader::GetImageInfoFromFile(File& file, ImageFileInfo& info) const {
    // The buffer holds 4096 bytes, but only the 18 header bytes are read.
    FileStream stream(file, 4096);
    return InfoFromStream(stream, info);
}

bool TGALoader::LoadFromMemory(MemoryStream& stream, ImageFile& image, ImageAllocPadding padding) const {
    const ByteSpan bytes = RemainingBytes(stream);
    return Load(bytes.data, bytes.size, padding, image);
}

bool TGALoader::LoadFromFile(File& file, ImageFile& image, ImageAllocPadding padding) const {
    return DecodeWholeFile(file, [&](const uint8_t* bytes, int32_t size) { return Load(bytes, size, padding, image); });
}

bool TGALoader::LoadProgressive(MemoryStream&, ImageLoaderCallbacks&) const {
    return false;
}

bool TGALoader::LoadProgressiveFromFile(File&, ImageLoaderCallbacks&) const {
    return false;
}

}  // namespace talvo::image
