/*
 * Maps each primitive kind to its plain and x-form element names by indexing kNames with the
 * kind's enumerator position.
 */
#include "document/tinyzdom2/Kinds.h"

namespace talvo::tinyzdom2 {
namespace {

struct Names {
    const char* plain;
    const char* extended;
};

// In PrimitiveKind order.
constexpr Names kNames[] = {
    {"int", "xInt"},
    {"bool", "xBool"},
    {"double", "xDouble"},
    {"string", "xString"},
    {"token", "xToken"},
    {"ref", "xRef"},
    {"color", "xColor"},
    {"point", "xPoint"},
    {"rectangle", "xRectangle"},
    {"transform2D", "xTransform2D"},
    {"text", "xText"},
    {"simpleSelector", "xSimpleSelector"},
};

}  // namespace

// The row is the enumerator's position, for example Double is 2, giving "double". kNames needs one
// row per kind, in order.
const char* PrimitiveName(PrimitiveKind kind) { return kNames[static_cast<int>(kind)].plain; }
const char* PrimitiveXName(PrimitiveKind kind) { return kNames[static_cast<int>(kind)].extended; }

}  // namespace talvo::tinyzdom2
