#pragma once
// One decoded picture in memory: a 24-byte header followed by 8-bit RGBA rows, top row first, in a
// single allocation owned by an ImageDataPtr. The header's `format` is the source's channel count
// (1 grey, 2 grey with alpha, 3 RGB, 4 RGBA); memory always holds four bytes a pixel. Whether the
// colour is premultiplied is not recorded: producers and consumers say which they give and take.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace talvo::image {

// How the allocated size is chosen from the logical size, each side on its own.
enum class ImageAllocPadding : int32_t {
    Exact = 0,       // allocated = logical
    Even = 1,        // rounded up to an even number
    PowerOfTwo = 2,  // rounded up to a power of two, at least 2
};

// Largest allocated image (width x height) a block may hold: 2^28 pixels, 1 GiB of RGBA. Larger
// declared sizes are refused before anything is allocated.
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 28;

struct ImageData {
    int32_t format;
    int32_t width;
    int32_t height;
    int32_t allocWidth;
    int32_t allocHeight;
    int32_t stride;  // bytes per row: allocWidth * 4

    uint8_t* Pixels() { return reinterpret_cast<uint8_t*>(this + 1); }
    const uint8_t* Pixels() const { return reinterpret_cast<const uint8_t*>(this + 1); }
    uint8_t* Row(int32_t y) { return Pixels() + static_cast<int64_t>(y) * stride; }
    const uint8_t* Row(int32_t y) const { return Pixels() + static_cast<int64_t>(y) * stride; }
    uint32_t* PixelAt(int32_t x, int32_t y) { return reinterpret_cast<uint32_t*>(Row(y)) + x; }
    const uint32_t* PixelAt(int32_t x, int32_t y) const { return reinterpret_cast<const uint32_t*>(Row(y)) + x; }
};
static_assert(sizeof(ImageData) == 24, "the pixel rows follow a 24-byte header");

// Memory for pixels, released with std::free: large blocks come in large pages where the system
// offers them, since a picture is written through once right after it is allocated.
[[nodiscard]] void* AllocateImageMemory(size_t bytes);

class ImageDataPtr {
public:
    ImageDataPtr() = default;
    ImageDataPtr(ImageDataPtr&&) noexcept = default;
    ImageDataPtr& operator=(ImageDataPtr&&) noexcept = default;
    ImageDataPtr(const ImageDataPtr&) = delete;
    ImageDataPtr& operator=(const ImageDataPtr&) = delete;

    // Pixel contents are unspecified. Empty (and logged) for a size below 1, one above
    // kMaxImagePixels once padded, or when the memory cannot be obtained.
    [[nodiscard]] static ImageDataPtr Create(int32_t width, int32_t height, int32_t format, ImageAllocPadding padding);
    // Bytes Create would allocate: 24 + 4 * allocWidth * allocHeight.
    static int64_t ComputeSize(int32_t width, int32_t height, ImageAllocPadding padding);
    // The allocated length of one side under a padding rule.
    static int32_t PaddedSize(int32_t size, ImageAllocPadding padding);

    ImageData* get() const { return block_.get(); }
    ImageData* operator->() const { return block_.get(); }
    ImageData& operator*() const { return *block_; }
    explicit operator bool() const { return block_ != nullptr; }
    void reset() { block_.reset(); }
    // Gives back the bytes of the block past its first `bytes` (header included) after its header
    // was made to describe a smaller picture; false (block unchanged) when that cannot be done.
    [[nodiscard]] bool Shrink(int64_t bytes);

private:
    struct Free {
        void operator()(ImageData* block) const;
    };
    std::unique_ptr<ImageData, Free> block_;
};

}  // namespace talvo::image
