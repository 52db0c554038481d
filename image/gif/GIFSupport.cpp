/*
 * Wraps giflib's decoder around a Stream and holds the rules the GIF readers share. FileHandle
 * owns the decoder from DGifOpen to DGifCloseFile. ReadExtensions fills the decoder's pending
 * extension list, and AttachExtensions moves that list onto the image just read, where
 * GetTransparentIndex looks. GetChannelCount and BuildPalette take the map and index that
 * GetColorMap and GetTransparentIndex return.
 */
#include "image/gif/GIFSupport.h"

#include <cstring>

#include "foundation/fs/Stream.h"
#include "foundation/log/Log.h"

namespace talvo::GIF {
namespace {

// The read callback loops because a Stream may return fewer bytes than asked. At end of input or
// on a failed read it returns a short count, which giflib treats as a read error.
int ReadFromStream(GifFileType* gif, GifByteType* bytes, int count) {
    auto* stream = static_cast<Stream*>(gif->UserData);
    int done = 0;
    while (done < count) {
        const int32_t n = stream->Read(bytes + done, count - done);
        if (n <= 0) break;
        done += n;
    }
    return done;
}

const char* ErrorText(int code) {
    const char* text = GifErrorString(code);
    return text != nullptr ? text : "Unknown ERROR!";
}

uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    // Bytes are laid out R, G, B, A in memory whatever the host byte order, so a row of these
    // pixels reads as RGBA bytes.
    const uint8_t bytes[4] = {r, g, b, a};
    uint32_t pixel;
    std::memcpy(&pixel, bytes, 4);
    return pixel;
}

}  // namespace

FileHandle::~FileHandle() {
    if (gif_ == nullptr) return;
    int error = 0;
    if (DGifCloseFile(gif_, &error) != GIF_OK) log::Error("DGifCloseFile failed %s", ErrorText(error));
}

bool FileHandle::Open(Stream& stream) {
    int error = 0;
    // The stream becomes the decoder's user data for ReadFromStream, and DGifOpen also reads the
    // header and screen descriptor.
    gif_ = DGifOpen(&stream, ReadFromStream, &error);
    if (gif_ == nullptr) log::Error("DGifOpen failed %s", ErrorText(error));
    return gif_ != nullptr;
}

std::string FileHandle::GetErrorText() const {
    return gif_ == nullptr ? "gif structure is nullptr" : ErrorText(gif_->Error);
}

bool ReadExtensions(GifFileType* gif) {
    int function = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &function, &block) != GIF_OK) return false;
    while (block != nullptr) {
        // block[0] is the sub-block's length and its bytes follow; blocks after the first are
        // added with the continuation code so they stay in the same extension.
        if (GifAddExtensionBlock(&gif->ExtensionBlockCount, &gif->ExtensionBlocks, function, block[0], &block[1]) !=
            GIF_OK) {
            return false;
        }
        function = CONTINUE_EXT_FUNC_CODE;
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
    }
    return true;
}

void AttachExtensions(GifFileType* gif) {
    if (gif->ImageCount < 1) return;
    SavedImage& image = gif->SavedImages[gif->ImageCount - 1];
    // Blocks already on the image are freed, then the pending list is handed over and cleared, so
    // the next image starts with none and no list has two owners.
    GifFreeExtensions(&image.ExtensionBlockCount, &image.ExtensionBlocks);
    image.ExtensionBlocks = gif->ExtensionBlocks;
    image.ExtensionBlockCount = gif->ExtensionBlockCount;
    gif->ExtensionBlocks = nullptr;
    gif->ExtensionBlockCount = 0;
}

const ColorMapObject* GetColorMap(const GifFileType* gif, const SavedImage& image) {
    if (image.ImageDesc.ColorMap != nullptr) return image.ImageDesc.ColorMap;
    return gif->SColorMap;
}

int32_t GetTransparentIndex(const SavedImage& image) {
    for (int i = 0; i < image.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = image.ExtensionBlocks[i];
        if (block.Function != GRAPHICS_EXT_FUNC_CODE) continue;
        GraphicsControlBlock control{};
        if (DGifExtensionToGCB(static_cast<size_t>(block.ByteCount), block.Bytes, &control) == GIF_OK) {
            return control.TransparentColor;
        }
    }
    return NO_TRANSPARENT_COLOR;
}

int32_t GetChannelCount(const ColorMapObject& map, int32_t transparentIndex) {
    bool grey = true;
    // Stops at the first non-grey colour. Example: (10,10,10) and (20,20,20) with transparent
    // index 3 give 2; adding (1,2,3) gives 4.
    for (int i = 0; i < map.ColorCount && grey; ++i) {
        const GifColorType& c = map.Colors[i];
        grey = c.Red == c.Green && c.Green == c.Blue;
    }
    const int32_t alpha = transparentIndex >= 0 ? 1 : 0;
    return (grey ? 1 : 3) + alpha;
}

void BuildPalette(const ColorMapObject& map, int32_t transparentIndex, Palette& palette) {
    palette.fill(Rgba(0, 0, 0, 255));
    const int count = map.ColorCount < 256 ? map.ColorCount : 256;
    for (int i = 0; i < count; ++i) {
        const GifColorType& c = map.Colors[i];
        palette[static_cast<size_t>(i)] = Rgba(c.Red, c.Green, c.Blue, 255);
    }
    // An entry of 0 is four zero bytes, transparent black; an index of 256 or more leaves the
    // palette untouched.
    if (transparentIndex >= 0 && transparentIndex < 256) palette[static_cast<size_t>(transparentIndex)] = 0;
}

}  // namespace talvo::GIF
