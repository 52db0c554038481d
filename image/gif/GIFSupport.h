#pragma once
// Small giflib helpers shared by the still-image reader, the animated GIF resource and the GIF
// deinterlacer: a decoder handle over a Stream with logged open and close, extension collection,
// and the colour-map, transparency, channel and palette rules.

#include <gif_lib.h>

#include <array>
#include <cstdint>
#include <string>

namespace talvo {
class Stream;
}

namespace talvo::GIF {

class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle();
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    // Opens giflib's decoder over the stream (which must outlive the handle); logs and stays
    // empty on failure.
    bool Open(Stream& stream);
    GifFileType* get() const { return gif_; }
    explicit operator bool() const { return gif_ != nullptr; }
    std::string GetErrorText() const;

private:
    GifFileType* gif_ = nullptr;
};

// One extension record with all its blocks, appended to the decoder's pending extension list.
[[nodiscard]] bool ReadExtensions(GifFileType* gif);
// Hands the pending extension blocks to the image read last (so its graphics control is found).
void AttachExtensions(GifFileType* gif);
// The image's local colour map, else the global one; may be null.
const ColorMapObject* GetColorMap(const GifFileType* gif, const SavedImage& image);
// The transparent colour of the image's first valid graphics-control extension; -1 when none.
int32_t GetTransparentIndex(const SavedImage& image);
// 1 or 2 when every colour is grey (without or with a transparent index), else 3 or 4.
int32_t GetChannelCount(const ColorMapObject& map, int32_t transparentIndex);

using Palette = std::array<uint32_t, 256>;
// The map's colours as opaque RGBA, the transparent entry (0, 0, 0, 0); indices beyond the map
// are opaque black, so any byte a file holds maps to a colour.
void BuildPalette(const ColorMapObject& map, int32_t transparentIndex, Palette& palette);

}  // namespace talvo::GIF
