#pragma once
// The kinds of render entity. Bit 0 marks the kinds that hold a child list.

#include <cstdint>
#include <ostream>

namespace talvo::render {

enum EntityKind : uint32_t {
    ENTITY_KIND_BASE = 0,
    ENTITY_KIND_GROUP = 1,
    ENTITY_KIND_IMAGE = 2,
    ENTITY_KIND_XVG = 5,
};

inline bool HasChildList(EntityKind kind) { return (kind & 1u) != 0; }

// "base", "group", "image", "xvg"; nothing for any other value.
std::ostream& operator<<(std::ostream& out, EntityKind kind);

}  // namespace talvo::render
