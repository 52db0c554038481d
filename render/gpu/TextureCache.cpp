/*
 * Keeps textures in a hash map by key, each entry pointing into a list of keys in use order, so a
 * hit moves its key to the most recent end in constant time. Creation charges the texture's size
 * plus a fixed overhead, then evicts from the oldest end down to 95% of the budget. Every evicted,
 * removed or cleared texture goes to the retired list and is not destroyed here.
 */
#include "render/gpu/TextureCache.h"

#include "foundation/log/Log.h"

namespace talvo::render {

TextureCache::TextureCache(RenderBackend& backend, int32_t budgetBytes, RetiredTextures& retired)
    : backend_(backend), retired_(retired), highWaterMark_(static_cast<int32_t>(static_cast<float>(budgetBytes) * 0.95f)) {}

TextureObject* TextureCache::Create(Key key, int32_t width, int32_t height, TextureFormat format,
                                    TextureFilter filter, TextureWrap wrap, bool mipmapped) {
    auto found = entries_.find(key);
    if (found != entries_.end()) {
        // splice moves the existing list node, so the iterator stored in the entry stays valid.
        useOrder_.splice(useOrder_.end(), useOrder_, found->second.use);
        return found->second.texture.get();
    }

    std::unique_ptr<TextureObject> texture = backend_.CreateTexture(width, height, format, filter, nullptr, mipmapped);
    // A native handle of 0 also counts as a failed creation.
    if (texture == nullptr || texture->GetNativeTexture() == 0) {
        log::Error("TextureCache::Create: could not create texture object");
        return nullptr;
    }
    texture->SetWrapMode(wrap);
    TextureObject* result = texture.get();
    usedBytes_ += texture->GetByteSize() + kEntryOverhead;
    entries_.emplace(key, Entry{std::move(texture), useOrder_.insert(useOrder_.end(), key)});

    // The new entry is the most recent and is never evicted by its own creation.
    while (usedBytes_ > highWaterMark_ && useOrder_.front() != key) {
        // Erase takes a map iterator, so the oldest key is looked up; it is present because the
        // map and the list hold the same keys.
        Erase(entries_.find(useOrder_.front()));
    }
    return result;
}

bool TextureCache::Contains(Key key) {
    ++lookups_;
    const bool present = entries_.count(key) != 0;
    if (present) ++hits_;
    return present;
}

TextureObject* TextureCache::Get(Key key) {
    ++lookups_;
    auto found = entries_.find(key);
    if (found == entries_.end()) return nullptr;
    ++hits_;
    useOrder_.splice(useOrder_.end(), useOrder_, found->second.use);
    return found->second.texture.get();
}

bool TextureCache::Remove(Key key) {
    auto found = entries_.find(key);
    if (found == entries_.end()) return false;
    Erase(found);
    return true;
}

void TextureCache::Clear() {
    for (auto& [key, entry] : entries_) retired_.Retire(std::move(entry.texture));
    entries_.clear();
    useOrder_.clear();
    usedBytes_ = 0;
    lookups_ = 0;
    hits_ = 0;
}

TextureCacheStats TextureCache::GetStats() const {
    return TextureCacheStats{highWaterMark_, static_cast<int32_t>(usedBytes_), static_cast<int32_t>(entries_.size()),
                             lookups_, hits_};
}

void TextureCache::Erase(std::unordered_map<Key, Entry>::iterator it) {
    usedBytes_ -= it->second.texture->GetByteSize() + kEntryOverhead;
    useOrder_.erase(it->second.use);
    retired_.Retire(std::move(it->second.texture));
    entries_.erase(it);
}

}  // namespace talvo::render
