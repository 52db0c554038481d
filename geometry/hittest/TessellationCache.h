#pragma once
// Tessellations kept for hit testing under a byte budget, least recently used evicted first.

#include <cstdint>
#include <list>
#include <unordered_map>

#include "geometry/TessMesh.h"

namespace talvo::geometry::hittest {

// Bytes of vertex data, index data and draw ranges in use.
uint32_t TessellationByteSize(const TessJobResult& result);

class TessellationCache {
public:
    explicit TessellationCache(uint32_t capacityBytes) : capacityBytes_(capacityBytes) {}
    TessellationCache(const TessellationCache&) = delete;
    TessellationCache& operator=(const TessellationCache&) = delete;

    // False (nothing stored) when caching is off, the key is present, or the result exceeds the whole
    // budget once everything else has been evicted.
    bool Insert(const void* key, TessJobResult result);
    // Null when absent; a hit makes the entry the most recently used.
    const TessJobResult* Lookup(const void* key);
    void Remove(const void* key);
    void EvictOldest();

    uint32_t UsedBytes() const { return usedBytes_; }
    uint32_t CapacityBytes() const { return capacityBytes_; }
    uint32_t Lookups() const { return lookups_; }
    uint32_t Hits() const { return hits_; }
    bool Contains(const void* key) const { return entries_.count(key) != 0; }

private:
    struct Entry {
        TessJobResult result;
        uint32_t size;
        std::list<const void*>::iterator node;
    };

    uint32_t usedBytes_ = 0;
    uint32_t capacityBytes_;
    std::list<const void*> lru_;  // least recently used first
    std::unordered_map<const void*, Entry> entries_;
    uint32_t lookups_ = 0;
    uint32_t hits_ = 0;
};

}  // namespace talvo::geometry::hittest
