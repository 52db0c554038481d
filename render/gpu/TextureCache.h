#pragma once
// Owns the GPU textures of streamed images and keeps their total size under a byte budget by
// destroying the least recently used one. Keys are opaque values chosen by the caller (the image
// manager uses the address of its own per-image record), valid exactly as long as that record.
//
// A texture larger than the whole budget stays as the cache's only entry rather than being
// destroyed while its creator holds it. Evicted and removed textures go to the retired list, since
// passes recorded this frame may still draw them.

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "foundation/base/NonCopyable.h"
#include "render/backend/RenderBackend.h"
#include "render/gpu/RetiredTextures.h"

namespace talvo::render {

struct TextureCacheStats {
    int32_t highWaterMark = 0;
    int32_t usedBytes = 0;
    int32_t entryCount = 0;
    int32_t lookups = 0;
    int32_t hits = 0;
};

class TextureCache : NonCopyable {
public:
    using Key = uintptr_t;
    // Bookkeeping bytes counted per entry on top of the texture's own size.
    static constexpr int32_t kEntryOverhead = 16;

    TextureCache(RenderBackend& backend, int32_t budgetBytes, RetiredTextures& retired);
    ~TextureCache() = default;

    // The texture of `key` (now the most recent) or a new one; null when the back end cannot make
    // it (logged). The cache keeps ownership.
    TextureObject* Create(Key key, int32_t width, int32_t height, TextureFormat format, TextureFilter filter,
                          TextureWrap wrap, bool mipmapped);
    // Counts a lookup (and a hit) without changing the use order.
    bool Contains(Key key);
    // Counts a lookup (and a hit); a found key becomes the most recent.
    TextureObject* Get(Key key);
    bool Remove(Key key);
    // Retires every texture.
    void Clear();
    // The least recently used key; 0 when empty.
    Key OldestKey() const { return useOrder_.empty() ? 0 : useOrder_.front(); }
    TextureCacheStats GetStats() const;

private:
    struct Entry {
        std::unique_ptr<TextureObject> texture;
        std::list<Key>::iterator use;
    };

    void Erase(std::unordered_map<Key, Entry>::iterator it);

    RenderBackend& backend_;
    RetiredTextures& retired_;
    std::unordered_map<Key, Entry> entries_;
    std::list<Key> useOrder_;  // least recently used first
    int32_t highWaterMark_;
    int64_t usedBytes_ = 0;
    int32_t lookups_ = 0;
    int32_t hits_ = 0;
};

}  // namespace talvo::render
