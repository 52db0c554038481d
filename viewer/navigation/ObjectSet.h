#pragma once
// A set of scene objects as one bit per object, indexed by the object's index in the scene; bits
// beyond the object count stay clear.

#include <cstdint>
#include <vector>

#include "viewer/scene/ZObject.h"

namespace talvo::viewer {

struct ObjectSet {
    std::vector<uint32_t> words;
    size_t size = 0;

    bool Test(int32_t index) const {
        return index >= 0 && static_cast<size_t>(index) < size && ((words[static_cast<size_t>(index) / 32] >> (index % 32)) & 1u) != 0;
    }
    bool Contains(const ZObject* object) const { return object != nullptr && Test(object->GetIndex()); }
    bool operator==(const ObjectSet&) const = default;
};

// One bit per object, all clear, or all set when `allOn`.
void InitObjectSet(ObjectSet& set, const std::vector<ZObject*>& objects, bool allOn);
// Sets or clears the object's bit; returns its index. Objects outside the set are left alone.
int32_t SetObject(ObjectSet& set, const ZObject* object, bool on);
void SetObjects(ObjectSet& set, const std::vector<ZObject*>& objects, bool on);
// The bits set in both, over a's length.
ObjectSet Intersect(const ObjectSet& a, const ObjectSet& b);

}  // namespace talvo::viewer
