/*
 * Maps each vertex type to its attributes through a table indexed by the type's value;
 * GetVertexAttribs copies the row's used entries into a VertexLayout.
 */
#include "render/backend/VertexLayouts.h"

#include "foundation/log/Log.h"

namespace talvo::render {
namespace {

using T = VertexAttributeType;

struct LayoutRow {
    VertexAttribute attributes[4];
    int32_t count;
};

// Row i serves VertexType i, so the rows must stay in the enum's order; count says how many of the
// four slots are used.
constexpr LayoutRow kLayouts[kVertexTypeCount] = {
    {{{T::Float2, "a_position"}}, 1},
    {{{T::Float3, "a_position"}, {T::UByte4Norm, "a_color"}}, 2},
    {{{T::Float3, "a_position"}, {T::Float1, "a_instance"}}, 2},
    {{{T::Float2, "a_position"}, {T::Float2, "a_texcoord"}}, 2},
    {{{T::Float2, "a_position"}, {T::Float2, "a_texcoord"}, {T::UByte4Norm, "a_color"}}, 3},
    {{{T::Float2, "a_position"}, {T::Float2, "a_tangent1"}, {T::Float2, "a_tangent2"}, {T::Float1, "a_stroke_length"}},
     4},
    {{{T::Float2, "a_position"}, {T::Float1, "a_offset"}, {T::Float1, "a_index"}}, 3},
};

}  // namespace

VertexLayout GetVertexAttribs(VertexType vertexType) {
    VertexLayout layout;
    const auto i = static_cast<int32_t>(vertexType);
    // An unknown type yields a default-constructed layout.
    if (i < 0 || i >= kVertexTypeCount) {
        log::Error("GetVertexAttribs: Unimplemented vertex type %d", i);
        return layout;
    }
    const LayoutRow& row = kLayouts[i];
    for (int32_t i = 0; i < row.count; ++i) {
        layout.attributes[i] = row.attributes[i];
    }
    layout.attributeCount = row.count;
    return layout;
}

}  // namespace talvo::render
