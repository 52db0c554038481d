/*
 * Records the draws of shape ranges, bitmap fills and shape instances into a render pass. Each
 * draw sets a pipeline through SetPipeline, SetSolidFill or SetGradientFill, uploads vertex and
 * pixel uniform blocks, then draws a mesh range; when the pipeline cannot be set, the draw is
 * skipped. Anything not ready is reported through the context's result: contentPending for a
 * dashed stroke without a texture, belowDesiredQuality when another level of detail is used.
 * IsRangeDrawn chooses, per stroke, between its outline and centre-line ranges.
 */
#include "render/canvas/ShapeDraws.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/geometric.hpp>

#include <glm/gtc/type_ptr.hpp>

#include "geometry/StrokeStrip.h"
#include "render/backend/PipelineTable.h"
#include "render/backend/UniformBlocks.h"
#include "render/canvas/CanvasImageSources.h"
#include "render/canvas/DrawPrimitives.h"
#include "render/core/BoxFilter.h"
#include "render/core/Renderer.h"
#include "render/gpu/Image.h"
#include "render/gpu/DashedLineMaterial.h"
#include "render/models/ImageModel.h"
#include "render/models/ShapeModel.h"
#include "render/scene/FillColor.h"
#include "render/scene/Projection.h"
#include "render/scene/ViewState.h"
#include "render/text/TextModel.h"

namespace talvo::render {

namespace {

ColorTransformBlock ColourUniforms(const ShapeDrawContext& context) {
    Cxform cxform = context.colorTransform;
    // Alpha is folded into the transform's alpha scale: a scale.w of 0.5 under alpha 0.5 gives
    // 0.25.
    cxform.scale.w *= context.alpha;
    return MakeCxformBlock(cxform);
}

void DrawRangeWithPipeline(const ShapeDrawContext& context, PipelineIndex pipelineIndex, const GpuMesh& mesh,
                           const DrawRange& range, TextureObject* texture, const TextureWrap* wrap) {
    if (!SetPipeline(context.pass, pipelineIndex, context.state)) return;
    // The wrap mode is passed only when one is given; otherwise the slot is set without one.
    if (wrap != nullptr) {
        context.pass.SetTextureAtSlot(texture, 0, *wrap);
    } else {
        context.pass.SetTextureAtSlot(texture, 0);
    }
    DrawMeshRange(context.pass, mesh, range);
}

void DrawScreenSpaceStroke(const ShapeDrawContext& context, const GpuMesh& mesh, const DrawRange& range,
                           const ShapeFill& shapeFill, const FillStyle& fill) {
    const ViewState& view = context.view;
    const glm::mat4& matrix = context.matrix;
    NonScalingStrokeVertexBlock vertex{};
    std::memcpy(vertex.mvpMatrix, glm::value_ptr(matrix), sizeof(vertex.mvpMatrix));
    // Half the viewport size maps clip coordinates to pixels: an 800 x 600 viewport gives scales
    // (400, -300) and inverses (0.0025, -1/300). The y scale is negated.
    vertex.viewportScale[0] = view.viewport.z / 2.0f;
    vertex.viewportScale[1] = -view.viewport.w / 2.0f;
    vertex.invViewportScale[0] = 1.0f / vertex.viewportScale[0];
    vertex.invViewportScale[1] = 1.0f / vertex.viewportScale[1];
    // Half the width on each side of the line, in content-scaled units: width 3 at content scale 2
    // gives 3.
    vertex.strokeWidth = shapeFill.width * view.contentScale * 0.5f;
    // A screen-space stroke takes one colour from its fill, even a gradient fill.
    const Color colour = GetFillRepresentativeColor(fill);
    const SolidFillBlock pixel{.color = {colour.r, colour.g, colour.b, colour.a}, .alpha = context.alpha, .pad = {}};
    // A negative dashPattern means a plain stroke. invMvp gets only its diagonal, with the
    // off-diagonal entries left at zero from value-initialization, and dashScale is 1.
    if (shapeFill.dashPattern < 0) {
        vertex.invMvp[0] = 1.0f;
        vertex.invMvp[3] = 1.0f;
        vertex.dashScale = 1.0f;
        if (!SetPipeline(context.pass, PipelineIndex::NonScalingStroke, context.state)) return;
        context.pass.SetUniforms(&vertex, sizeof(vertex), &pixel, sizeof(pixel));
        DrawMeshRange(context.pass, mesh, range);
        return;
    }
    Image* image = shapeFill.dashMaterial != nullptr ? shapeFill.dashMaterial->GetImage() : nullptr;
    TextureObject* texture = image != nullptr ? image->GetTexture() : nullptr;
    // Until the dash pattern has a texture, nothing is drawn and the pending flag tells the caller
    // so.
    if (texture == nullptr) {
        context.result.contentPending = true;
        return;
    }
    // The cofactors of the matrix's upper-left 2 x 2 over its determinant: a uniform scale of 2
    // gives a determinant of 4 and diagonal entries of 0.5.
    const float det = matrix[0][0] * matrix[1][1] - matrix[1][0] * matrix[0][1];
    vertex.invMvp[0] = matrix[1][1] / det;
    vertex.invMvp[1] = -matrix[1][0] / det;
    vertex.invMvp[2] = -matrix[0][1] / det;
    vertex.invMvp[3] = matrix[0][0] / det;
    vertex.dashOffset = shapeFill.dashOffset;
    const float unitLength = glm::length(ProjectVector(glm::vec2(1.0f, 0.0f), matrix, view));
    // Pixels per shape unit along x, over the content scale, over the scaled dash period. For
    // example, 4 pixels at content scale 2 with period 8 and dashScale 0.5 gives 4 / 2 / 4 = 0.5.
    vertex.dashScale = unitLength / view.contentScale / (shapeFill.dashMaterial->GetPeriod() * shapeFill.dashScale);
    context.pass.SetUniforms(&vertex, sizeof(vertex), &pixel, sizeof(pixel));
    DrawRangeWithPipeline(context, PipelineIndex::NonScalingStrokeDashedLine, mesh, range, texture, nullptr);
}

// A stroke of opaque paint may have been built as a strip, whose quads and fans overlap where the
// path turns sharply: opaque, that shows nothing, but drawn translucent (a fade, a colour
// transform's alpha) the overlaps would blend twice. Such a stroke is drawn where the stencil's top
// bit is clear and sets it, then the bit is cleared again over the same triangles, so each pixel
// blends once and the stencil is left as it was. Not while a mask is recorded (no colour is drawn).
bool BlendsOnce(const ShapeDrawContext& context, const ShapeFill& shapeFill, const FillStyle& drawnFill) {
    const PipelineStateBlock& state = context.state;
    return shapeFill.width > 0.0f && state.stencilEnable != 0 && state.writeMask != 0 &&
           state.stencilCompare == StencilCompareCode::Equal && IsOpaquePaint(shapeFill.fill) &&
           (context.alpha < 1.0f || !IsOpaquePaint(drawnFill));
}

PipelineStateBlock OnceMarkState(const PipelineStateBlock& entityState) {
    PipelineStateBlock state = entityState;
    // With all eight bits read, the entity's Equal test also needs the top bit to match the
    // reference. Invert through the 0x80 write mask then sets that bit, so a second overlapping
    // triangle fails the test.
    state.stencilReadMask = 0xFF;
    state.stencilWriteMask = 0x80;
    state.stencilPassOp = StencilOpCode::Invert;
    return state;
}

PipelineStateBlock OnceClearState(const PipelineStateBlock& entityState) {
    PipelineStateBlock state = entityState;
    // The test passes only where the top bit was set by the marking draw. Zero through the 0x80
    // write mask clears just that bit, and writeMask 0 draws no colour.
    state.stencilReadMask = 0x80;
    state.stencilWriteMask = 0x80;
    state.stencilRef = 0x80;
    state.stencilCompare = StencilCompareCode::Equal;
    state.stencilPassOp = StencilOpCode::Zero;
    state.writeMask = 0;
    return state;
}

}  // namespace

bool IsRangeDrawn(const DrawRange& range, const ShapeFill& fill, const glm::mat4& matrix, const ViewState& view) {
    // Screen-space strokes and fills always draw; a width that is not positive, NaN included,
    // counts as a fill.
    if (fill.screenSpace || !(fill.width > 0.0f)) return true;
    // The smaller singular value of the shape-to-pixel map: the stroke's narrowest on-screen width
    // over its width in shape units.
    const glm::vec2 x = ProjectVector(glm::vec2(1.0f, 0.0f), matrix, view);
    const glm::vec2 y = ProjectVector(glm::vec2(0.0f, 1.0f), matrix, view);
    const float mean = 0.5f * (glm::dot(x, x) + glm::dot(y, y));
    const float half = 0.5f * (glm::dot(x, x) - glm::dot(y, y));
    // mean ± spread are the eigenvalues of the Gram matrix of x and y, so sqrt(mean - spread) is
    // the smaller singular value. For x = (3, 0) and y = (0, 1): mean 5, half 4, spread 4, giving
    // 1. The max with 0 absorbs rounding below zero.
    const float spread = std::sqrt(half * half + glm::dot(x, y) * glm::dot(x, y));
    // One or the other, never both: where both drew, a translucent stroke would show its overlap.
    const bool outline = fill.width * std::sqrt(std::max(mean - spread, 0.0f)) >= 1.0f;
    // The Lines range draws exactly when the outline does not. A width of 0.5 under the map above
    // gives 0.5 < 1, so only the centre line draws.
    return (range.primitive == PrimitiveKind::Lines) != outline;
}

int32_t FindReadyLevel(const ShapeModelImpl& model, int32_t wanted) {
    if (model.IsLODReady(wanted)) return wanted;
    // Levels above the wanted one are tried before those below it.
    for (int32_t level = wanted + 1; level < kShapeLODCount; ++level) {
        if (model.IsLODReady(level)) return level;
    }
    for (int32_t level = wanted - 1; level >= 0; --level) {
        if (model.IsLODReady(level)) return level;
    }
    return -1;
}

void DrawShapeFillRange(const ShapeDrawContext& context, const GpuMesh& mesh, const DrawRange& range,
                        const ShapeFill& shapeFill) {
    // The fill is a copy, so applying the colour transform leaves the shape's fill untouched.
    FillStyle fill = shapeFill.fill;
    ApplyColorTransformToFill(fill, context.colorTransform);
    if (shapeFill.screenSpace) {
        DrawScreenSpaceStroke(context, mesh, range, shapeFill, fill);
        return;
    }
    const bool once = BlendsOnce(context, shapeFill, fill);
    // Only the first draw uses the marking state; the clearing draw builds its own from the
    // entity's state.
    const PipelineStateBlock state = once ? OnceMarkState(context.state) : context.state;
    if (const Gradient* gradient = fill.GetGradient()) {
        if (!SetGradientFill(context.pass, context.matrix, range.bounds, *gradient, context.alpha, state)) {
            return;
        }
    } else {
        const Color* colour = fill.GetColor();
        // A non-gradient fill without a colour draws opaque black.
        if (!SetSolidFill(context.pass, context.matrix, colour != nullptr ? *colour : Color(0, 0, 0, 1), context.alpha,
                          state)) {
            return;
        }
    }
    DrawMeshRange(context.pass, mesh, range);
    // The same triangles are drawn again to clear the marked bit. If this fill cannot be set, the
    // bit stays set.
    if (once && SetSolidFill(context.pass, context.matrix, Color(0, 0, 0, 1), 1.0f, OnceClearState(context.state))) {
        DrawMeshRange(context.pass, mesh, range);
    }
}

BitmapFillSource AcquireBitmapFillSource(const ShapeFill& fill) {
    const BitmapFillBinding* binding = fill.bitmapFillBinding;
    ImageResource* resource =
        binding != nullptr && binding->imageModel != nullptr ? binding->imageModel->GetImageResource() : nullptr;
    BitmapFillSource source;
    if (resource == nullptr) {
        source.pending = true;
        return source;
    }
    // A tiled resource is neither pending nor textured here.
    if (resource->GetKind() == ImageResourceType::Tiled) {
        source.tiled = true;
        return source;
    }
    const ImageTexture texture = AcquireImageTexture(*resource->GetImpl());
    if (texture.texture == nullptr) {
        // A failed resource without a texture is not pending, so it leaves neither a texture nor
        // the pending flag.
        source.pending = !resource->IsFailed();
        return source;
    }
    source.texture = texture.texture;
    source.textureSpan = glm::vec2(static_cast<float>(texture.size.width), static_cast<float>(texture.size.height));
    // Every wrap mode other than Clamp repeats.
    source.wrap = binding->wrapMode == BitmapWrapMode::Clamp ? TextureWrap::Clamp : TextureWrap::Repeat;
    return source;
}

void DrawBitmapFillTexture(const ShapeDrawContext& context, const GpuMesh& mesh, const DrawRange& range,
                           const BitmapFillBinding& binding, TextureObject* texture, glm::vec2 textureSpan,
                           TextureWrap wrap) {
    BitmapFillVertexBlock vertex{};
    std::memcpy(vertex.mvpMatrix, glm::value_ptr(context.matrix), sizeof(vertex.mvpMatrix));
    // Shape units to texture coordinates: image pixels over the image's span in the texture.
    float* uv = &vertex.uvMatrix[0][0];
    const float* m = glm::value_ptr(binding.matrix);
    // Within each column of the 3 x 3 matrix, the first row is divided by the span's x and the
    // second by its y; the third row is copied. A 256 x 128 span divides x by 256 and y by 128.
    for (int32_t column = 0; column < 3; ++column) {
        uv[column * 3 + 0] = m[column * 3 + 0] / textureSpan.x;
        uv[column * 3 + 1] = m[column * 3 + 1] / textureSpan.y;
        uv[column * 3 + 2] = m[column * 3 + 2];
    }
    const ColorTransformBlock colours = ColourUniforms(context);
    context.pass.SetUniforms(&vertex, sizeof(vertex), &colours, sizeof(colours));
    // The wrap mode goes with this draw: the same texture may be drawn clamped elsewhere in the frame.
    DrawRangeWithPipeline(context, PipelineIndex::BitmapFill, mesh, range, texture, &wrap);
}

void DrawPlaceholderFill(const ShapeDrawContext& context, const GpuMesh& mesh, const DrawRange& range) {
    BitmapFillVertexBlock vertex{};
    std::memcpy(vertex.mvpMatrix, glm::value_ptr(context.matrix), sizeof(vertex.mvpMatrix));
    float* uv = &vertex.uvMatrix[0][0];
    // The identity makes the texture coordinates the shape's own units.
    uv[0] = 1.0f;
    uv[4] = 1.0f;
    uv[8] = 1.0f;
    const ColorTransformBlock colours = ColourUniforms(context);
    context.pass.SetUniforms(&vertex, sizeof(vertex), &colours, sizeof(colours));
    Image* placeholder = GetImageManager().GetPlaceholderImage();
    // Without a placeholder image, the draw goes ahead with a null texture.
    DrawRangeWithPipeline(context, PipelineIndex::BitmapFill, mesh, range,
                          placeholder != nullptr ? placeholder->GetTexture() : nullptr, nullptr);
}

int32_t DrawShapeInstances(const ShapeDrawContext& context, const std::vector<ShapeInstance>& instances,
                           int32_t wantedLevel) {
    const glm::mat4& matrix = context.matrix;
    MeshManager& meshes = GetMeshManager();
    int32_t drawn = 0;
    for (const ShapeInstance& instance : instances) {
        if (instance.model == nullptr) continue;
        auto& model = *static_cast<ShapeModelImpl*>(instance.model->GetModelImpl());
        const int32_t level = FindReadyLevel(model, wantedLevel);
        if (level != wantedLevel) {
            // The wanted level is requested even when a fallback is drawn. With no ready level
            // (-1), the instance is skipped and not counted.
            model.RequestLOD(wantedLevel, true);
            context.result.belowDesiredQuality = true;
            if (level < 0) continue;
        }
        glm::mat4 placed = matrix;
        placed[0] = matrix[0] * instance.scale;
        placed[1] = matrix[1] * instance.scale;
        // The x and y columns are scaled, and the translation moves by the instance's offset along
        // the unscaled axes: x = 10 moves ten model units along the matrix's x column.
        placed[3] = matrix[3] + instance.x * matrix[0] + instance.y * matrix[1];
        Color colour = context.colorTransform.Apply(Color(instance.color));
        // Each channel is clamped to 0..1, since the colour transform can push values outside that
        // range.
        colour = Color(std::clamp(colour.r, 0.0f, 1.0f), std::clamp(colour.g, 0.0f, 1.0f),
                       std::clamp(colour.b, 0.0f, 1.0f), std::clamp(colour.a, 0.0f, 1.0f));
        // When the fill cannot be set, the count so far is returned and the remaining instances
        // are not drawn.
        if (!SetSolidFill(context.pass, placed, colour, context.alpha, context.state)) return drawn;
        // A glyph or decoration is one fill: the first range of each mesh is all of it.
        for (const ShapeModelImpl::LODMesh& entry : model.GetLOD(level).GetMeshes()) {
            if (entry.mesh == nullptr || entry.ranges.empty()) continue;
            meshes.Touch(entry.mesh);
            DrawMeshRange(context.pass, *entry.mesh, entry.ranges.front());
        }
        ++drawn;
    }
    return drawn;
}

}  // namespace talvo::render
