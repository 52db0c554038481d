/*
 * Builds and edits ObjectSet bitsets: InitObjectSet sizes the words for an object list, SetObject
 * flips one bit by the object's scene index, and Intersect ands two sets word by word.
 */
#include "viewer/navigation/ObjectSet.h"

namespace talvo::viewer {

void InitObjectSet(ObjectSet& set, const std::vector<ZObject*>& objects, bool allOn) {
    set.size = objects.size();
    set.words.assign((set.size + 31) / 32, allOn ? ~0u : 0u);
    // For 40 objects there are two words; all on, the last becomes (1 << 8) - 1, bits 0 to 7, so
    // bits past the count stay clear.
    if (allOn && set.size % 32 != 0) set.words.back() = (1u << (set.size % 32)) - 1u;
}

int32_t SetObject(ObjectSet& set, const ZObject* object, bool on) {
    if (object == nullptr) return -1;
    const int32_t index = object->GetIndex();
    if (index < 0 || static_cast<size_t>(index) >= set.size) return index;
    const uint32_t bit = 1u << (index % 32);
    uint32_t& word = set.words[static_cast<size_t>(index) / 32];
    word = on ? (word | bit) : (word & ~bit);
    return index;
}

void SetObjects(ObjectSet& set, const std::vector<ZObject*>& objects, bool on) {
    for (const ZObject* object : objects) SetObject(set, object, on);
}

ObjectSet Intersect(const ObjectSet& a, const ObjectSet& b) {
    ObjectSet result = a;
    // Words that b lacks count as zero.
    for (size_t i = 0; i < result.words.size(); ++i) result.words[i] &= i < b.words.size() ? b.words[i] : 0u;
    return result;
}

}  // namespace talvo::viewer
