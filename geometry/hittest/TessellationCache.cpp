/*
 * Keeps tessellations keyed by an opaque pointer. A list holds the recency order and each map
 * entry holds its own node in that list, so a lookup moves an entry to the back in constant time
 * and eviction takes from the front.
 */
#include "geometry/hittest/TessellationCache.h"

namespace talvo::geometry::hittest {

uint32_t TessellationByteSize(const TessJobResult& result) {
    size_t size = 0;
    for (const TessMesh& m : result) {
        size += m.mesh.GetVertexBytes().size() + m.mesh.GetIndexBytes().size() + m.ranges.size() * sizeof(DrawRange);
    }
    // Sizes past 32 bits are capped at UINT32_MAX.
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

bool TessellationCache::Insert(const void* key, TessJobResult result) {
    if (capacityBytes_ == 0 || entries_.count(key) != 0) return false;
    const uint32_t size = TessellationByteSize(result);
    while (!lru_.empty() && uint64_t{usedBytes_} + size > capacityBytes_) EvictOldest();
    if (size > capacityBytes_) return false;
    lru_.push_back(key);
    entries_.emplace(key, Entry{std::move(result), size, std::prev(lru_.end())});
    usedBytes_ += size;
    return true;
}

const TessJobResult* TessellationCache::Lookup(const void* key) {
    ++lookups_;
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    ++hits_;
    // Splicing moves the node without invalidating the iterator stored in the entry.
    lru_.splice(lru_.end(), lru_, it->second.node);
    return &it->second.result;
}

void TessellationCache::Remove(const void* key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    usedBytes_ -= it->second.size;
    lru_.erase(it->second.node);
    entries_.erase(it);
}

void TessellationCache::EvictOldest() {
    if (!lru_.empty()) Remove(lru_.front());
}

}  // namespace talvo::geometry::hittest
