/*
 * Keeps entries_ sorted by offset and free of overlaps, each entry pointing at its bytes in the
 * one growing pool bytes_. Removing an entry only adds its length to droppedBytes_. Compact
 * rebuilds the pool from the live copies once the dropped bytes pass both 64 KiB and half the
 * pool. Every change and lookup starts from the binary search in FirstEndingAfter. Find first
 * tries the entry after its last hit.
 */
#include "render/gl/KeptWrites.h"

#include <algorithm>
#include <cstring>

namespace talvo::render {

// partition_point needs the ends in order, which sorted offsets without overlaps give. Example:
// with copies [0,16) and [16,48) and offset 16, the first ends at 16 ≤ 16, so the result is the
// second.
std::vector<KeptWrites::Entry>::const_iterator KeptWrites::FirstEndingAfter(int64_t offset) const {
    return std::partition_point(entries_.begin(), entries_.end(),
                                [offset](const Entry& entry) { return entry.offset + entry.length <= offset; });
}

void KeptWrites::Note(int64_t offset, int64_t length, const void* bytes, Keep keep) {
    if (length <= 0) return;
    const auto first = static_cast<size_t>(FirstEndingAfter(offset) - entries_.begin());
    if (first < entries_.size()) {
        Entry& entry = entries_[first];
        if (entry.offset <= offset && offset + length <= entry.offset + entry.length) {
            std::memcpy(bytes_.data() + entry.at + (offset - entry.offset), bytes, static_cast<size_t>(length));
            return;
        }
    }
    size_t last = first;  // one past the copies the write reaches
    while (last < entries_.size() && entries_[last].offset < offset + length) {
        droppedBytes_ += static_cast<size_t>(entries_[last].length);
        ++last;
    }
    // Always keeps any length that fits the int32_t Entry length; otherwise only writes of at most
    // kMaxKeptBytes are kept. A write that is not kept still removes every copy it overlaps.
    if ((keep == Keep::Always && length <= INT32_MAX) || length <= kMaxKeptBytes) {
        // A pool reuses the place of a freed mesh for the next one: its copy's bytes are taken over.
        uint32_t at = 0;
        // Takes over the first overlapped copy's place when it is at least as long. Its length was
        // just counted as dropped, so `length` is taken back. Example: a 64-byte write over one
        // 96-byte copy reuses its place and leaves 32 bytes dropped.
        if (last > first && entries_[first].length >= length) {
            at = entries_[first].at;
            droppedBytes_ -= static_cast<size_t>(length);
        } else {
            at = static_cast<uint32_t>(bytes_.size());
            bytes_.resize(bytes_.size() + static_cast<size_t>(length));
        }
        std::memcpy(bytes_.data() + at, bytes, static_cast<size_t>(length));
        const Entry kept{offset, static_cast<int32_t>(length), at};
        if (last > first) {
            entries_[first] = kept;
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(first + 1),
                           entries_.begin() + static_cast<std::ptrdiff_t>(last));
        } else {
            entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(first), kept);
        }
    } else {
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(first),
                       entries_.begin() + static_cast<std::ptrdiff_t>(last));
    }
    if (droppedBytes_ > 64 * 1024 && droppedBytes_ > bytes_.size() / 2) Compact();
}

void KeptWrites::Drop(int64_t offset, int64_t length) {
    auto first = FirstEndingAfter(offset);
    auto last = first;
    while (last != entries_.end() && last->offset < offset + length) {
        droppedBytes_ += static_cast<size_t>(last->length);
        ++last;
    }
    entries_.erase(first, last);
    // With no copies left, Clear frees the whole pool at once rather than compacting it.
    if (entries_.empty()) {
        Clear();
    } else if (droppedBytes_ > 64 * 1024 && droppedBytes_ > bytes_.size() / 2) {
        Compact();
    }
}

void KeptWrites::Compact() {
    std::vector<uint8_t> bytes;
    bytes.reserve(bytes_.size() - droppedBytes_);
    for (Entry& entry : entries_) {
        const auto at = static_cast<uint32_t>(bytes.size());
        bytes.insert(bytes.end(), bytes_.begin() + entry.at, bytes_.begin() + entry.at + entry.length);
        entry.at = at;
    }
    bytes_ = std::move(bytes);
    droppedBytes_ = 0;
}

void KeptWrites::Clear() {
    entries_ = {};
    bytes_ = {};
    droppedBytes_ = 0;
    nextFind_ = 0;
}

void KeptWrites::Cut(int64_t size) {
    // Offsets are sorted and copies do not overlap, so their ends rise too, and only copies at the
    // tail can reach past `size`.
    while (!entries_.empty() && entries_.back().offset + entries_.back().length > size) {
        droppedBytes_ += static_cast<size_t>(entries_.back().length);
        entries_.pop_back();
    }
    if (entries_.empty()) Clear();
}

const uint8_t* KeptWrites::Find(int64_t offset, int64_t length) const {
    auto holds = [&](size_t at) {
        return at < entries_.size() && entries_[at].offset <= offset &&
               offset + length <= entries_[at].offset + entries_[at].length;
    };
    // holds() checks the index against the size, so a nextFind_ left past the end by removals only
    // costs the fallback search.
    size_t at = nextFind_;
    if (!holds(at)) {
        at = static_cast<size_t>(FirstEndingAfter(offset) - entries_.begin());
        if (!holds(at)) return nullptr;
    }
    nextFind_ = at + 1;
    return bytes_.data() + entries_[at].at + (offset - entries_[at].offset);
}

}  // namespace talvo::render
