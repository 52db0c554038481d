#pragma once
// Copies of bytes written into a static buffer that small draws are built from on the CPU
// (StreamBuilder.h): small writes (meshes of a few vertices), and meshes whose owner asked for a
// copy because they are drawn in small pieces (CpuCopy::Kept). Reading those bytes back from the
// buffer would make the driver finish everything queued before each read, for every draw of a frame
// that meets new meshes (the first frame after loading, or after the meshes were made again); a copy
// taken as the bytes go in costs a memcpy, and a buffer of large meshes drawn whole keeps nothing.
//
// The copies never overlap: a write inside a copy patches it, any other write drops the copies it
// reaches and is kept itself where it is small or asked for. Bytes of dropped copies are reclaimed
// once they are most of what is held.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvo::render {

class KeptWrites {
public:
    // The largest write copied: 64 vertices of 16 bytes, or 512 16-bit indices.
    static constexpr int64_t kMaxKeptBytes = 1024;

    enum class Keep : uint8_t {
        WhenSmall,  // at most kMaxKeptBytes
        Always,
    };
    // Bytes [offset, offset + length) of the buffer now hold `bytes`.
    void Note(int64_t offset, int64_t length, const void* bytes, Keep keep);
    // The copies reaching bytes [offset, offset + length) go.
    void Drop(int64_t offset, int64_t length);
    // Every byte changed (new storage).
    void Clear();
    // The storage now ends at `size`: copies reaching past it go.
    void Cut(int64_t size);
    // Bytes [offset, offset + length) where one copy holds them all; null otherwise. Valid until the
    // next change.
    const uint8_t* Find(int64_t offset, int64_t length) const;
    // What the copies hold, dropped bytes not yet reclaimed included.
    size_t GetHeldBytes() const { return bytes_.capacity() + entries_.capacity() * sizeof(Entry); }

private:
    struct Entry {
        int64_t offset = 0;
        int32_t length = 0;
        uint32_t at = 0;  // into bytes_
    };
    // The first copy ending after `offset`.
    std::vector<Entry>::const_iterator FirstEndingAfter(int64_t offset) const;
    void Compact();

    std::vector<Entry> entries_;  // by offset
    std::vector<uint8_t> bytes_;
    size_t droppedBytes_ = 0;
    // Draws come in the order their meshes were written: the search starts after the last copy found.
    mutable size_t nextFind_ = 0;
};

}  // namespace talvo::render
