#pragma once
// The kinds of render entity. Bit 0 marks the kinds that hold a child list.

#include <cstdint>
#include <ostream>

namespace talvo::render {

enum class EntityKind : uint32_t {
    Base = 0,
    Group = 1,
    Image = 2,
    XVG = 5,
};

inline bool HasChildList(EntityKind kind) { return (static_cast<uint32_t>(kind) & 1u) != 0; }

// "base", "group", "image", "xvg"; nothing for any other value.
std::ostream& operator<<(std::ostream& out, EntityKind kind);

}  // namespace talvo::render
