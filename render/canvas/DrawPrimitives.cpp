/*
 * Builds pipeline choices and uniform blocks for canvas draws and records them on a RenderPass,
 * together with the renderer's shared quad meshes. SetPipeline is the first step of every other
 * routine: when the table has no pipeline for the index, nothing more is recorded, and the caller
 * learns of it from a false return or from the missing draw. The Set* routines record a pipeline
 * and uniforms but no draw, so the caller follows them with a mesh draw. FillUnitQuad and the
 * Draw* routines record a whole draw. SetGradientFill picks a two-stop linear or radial shader,
 * the ramp-atlas shader, or a solid-fill fallback.
 */
#include "render/canvas/DrawPrimitives.h"

#include <algorithm>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "render/backend/PipelineTable.h"
#include "render/backend/UniformBlocks.h"
#include "render/canvas/GradientRamps.h"
#include "render/core/Renderer.h"

namespace talvo::render {

namespace {

// Copies the 16 floats in the column-major order that value_ptr exposes.
void CopyMatrix(const glm::mat4& matrix, float out[16]) { std::memcpy(out, glm::value_ptr(matrix), sizeof(float) * 16); }

// Straight components in r, g, b, a order; nothing is premultiplied here.
void CopyColor(const Color& c, float out[4]) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// Serves any block with gradP0 and gradP1 arrays: the gradient vertex block and the radial and
// ramp pixel blocks.
template <class Block>
void SetPoints(Block& block, glm::vec2 p0, glm::vec2 p1) {
    block.gradP0[0] = p0.x;
    block.gradP0[1] = p0.y;
    block.gradP1[0] = p1.x;
    block.gradP1[1] = p1.y;
}

// The two stops of a simple gradient with its alpha.
template <class Block>
void SetTwoStops(Block& block, const std::vector<GradientStop>& stops, float alpha) {
    // Reads stops[0] and stops[1] without a size check, so callers reach this only after they have
    // found exactly two stops.
    CopyColor(stops[0].color, block.gradColors[0]);
    CopyColor(stops[1].color, block.gradColors[1]);
    block.gradStepsBegin = stops[0].offset;
    block.gradStepsEnd = stops[1].offset;
    block.alpha = alpha;
}

}  // namespace

bool SetPipeline(RenderPass& pass, PipelineIndex pipelineIndex, const PipelineStateBlock& state) {
    RenderPipelineState* pipeline = GetPipelineTable().GetPipeline(pipelineIndex);
    if (pipeline == nullptr) return false;
    pass.SetPipeline(pipeline, state);
    return true;
}

bool SetSolidFill(RenderPass& pass, const glm::mat4& matrix, const Color& colour, float alpha,
                  const PipelineStateBlock& state) {
    if (!SetPipeline(pass, PipelineIndex::SolidFill, state)) return false;
    MvpVertexBlock vertex{};
    CopyMatrix(matrix, vertex.mvpMatrix);
    SolidFillBlock pixel{};
    CopyColor(colour, pixel.color);
    // Alpha is kept apart from colour.a, and both reach the pixel block unchanged.
    pixel.alpha = alpha;
    pass.SetUniforms(&vertex, sizeof(vertex), &pixel, sizeof(pixel));
    return true;
}

void FillUnitQuad(RenderPass& pass, const glm::mat4& matrix, const Color& colour, const PipelineStateBlock& state) {
    // With no pipeline the quad is not drawn, so nothing is drawn with the uniforms left from an
    // earlier draw.
    if (SetSolidFill(pass, matrix, colour, 1.0f, state)) DrawUnitQuad(pass);
}

void DrawUnitQuad(RenderPass& pass) { Renderer::Get().GetSharedMeshes().Draw(pass, SharedMeshKind::UnitQuad); }

void DrawTexturedUnitQuad(RenderPass& pass, PipelineIndex pipelineIndex, TextureObject* texture,
                          const PipelineStateBlock& state) {
    if (!SetPipeline(pass, pipelineIndex, state)) return;
    pass.SetTextureAtSlot(texture, 0);
    Renderer::Get().GetSharedMeshes().Draw(pass, SharedMeshKind::TexturedQuad);
}

void DrawFullscreenQuad(RenderPass& pass, PipelineIndex pipelineIndex, const PipelineStateBlock& state) {
    if (!SetPipeline(pass, pipelineIndex, state)) return;
    Renderer::Get().GetSharedMeshes().Draw(pass, SharedMeshKind::FullscreenQuad);
}

bool SetGradientFill(RenderPass& pass, const glm::mat4& matrix, const TBounds2D<float>& bounds, const Gradient& gradient,
                     float alpha, const PipelineStateBlock& state) {
    const glm::mat3& m = gradient.matrix;
    glm::vec2 p0(gradient.x0, gradient.y0);
    glm::vec2 p1(gradient.x1, gradient.y1);
    // Ratio points are fractions of the bounds. With bounds (10,20)-(110,70) and p (0.5,1), q is
    // (60,70). That point then goes through the affine part of m: m[0] and m[1] are the linear
    // columns and m[2] is the translation. Other units use x0..y1 as they stand.
    if (gradient.unit == GradientUnit::Ratio) {
        // Relative points go onto the box, then into gradient space.
        const glm::vec2 origin = bounds.min;
        const glm::vec2 size = bounds.max - bounds.min;
        const auto place = [&](glm::vec2 p) {
            const glm::vec2 q = origin + size * p;
            return glm::vec2(q.x * m[0][0] + q.y * m[1][0] + m[2][0], q.x * m[0][1] + q.y * m[1][1] + m[2][1]);
        };
        p0 = place(p0);
        p1 = place(p1);
    }
    LinearGradientVertexBlock vertex{};
    CopyMatrix(matrix, vertex.mvpMatrix);
    // The vertex shader gets the same matrix as its 2x2 part in column order, plus its
    // translation.
    vertex.gradInvBase[0] = m[0][0];
    vertex.gradInvBase[1] = m[0][1];
    vertex.gradInvBase[2] = m[1][0];
    vertex.gradInvBase[3] = m[1][1];
    vertex.gradInvOffset[0] = m[2][0];
    vertex.gradInvOffset[1] = m[2][1];
    SetPoints(vertex, p0, p1);

    const std::vector<GradientStop>& stops = gradient.stops;
    // An empty stop list returns before any pipeline or uniform is recorded on the pass.
    if (stops.empty()) return false;
    // Two stops blended in sRGB and padded are drawn exactly without a ramp.
    const bool simple = stops.size() == 2 && gradient.spread == GradientSpread::Pad &&
                        gradient.interpolation == GradientInterpolation::Srgb;
    // A radius of zero selects the linear shader; any other radius takes the radial branch below.
    if (simple && gradient.r == 0.0f) {
        if (!SetPipeline(pass, PipelineIndex::SimpleLinearGradient, state)) return false;
        LinearGradientBlock pixel{};
        SetTwoStops(pixel, stops, alpha);
        pass.SetUniforms(&vertex, sizeof(vertex), &pixel, sizeof(pixel));
        return true;
    }
    if (simple) {
        if (!SetPipeline(pass, PipelineIndex::SimpleRadialGradient, state)) return false;
        RadialGradientBlock pixel{};
        SetPoints(pixel, p0, p1);
        SetTwoStops(pixel, stops, alpha);
        pixel.radius = gradient.r;
        pass.SetUniforms(&vertex, sizeof(GradientVertexBlock), &pixel, sizeof(pixel));
        return true;
    }
    // Every other gradient needs an atlas row: more than two stops, another spread, or another
    // interpolation.
    const GradientRampRow ramp = GradientRamps::Get().Acquire(gradient);
    if (ramp.texture == nullptr) {
        // No room in the ramp atlas: the gradient's middle stop stands for it.
        const Color& middle = stops[stops.size() / 2].color;
        return SetSolidFill(pass, matrix, middle, alpha, state);
    }
    if (!SetPipeline(pass, PipelineIndex::RampGradient, state)) return false;
    // Clamp keeps lookups inside the row's ends; the spread mode reaches the shader as
    // pixel.spread below.
    pass.SetTextureAtSlot(ramp.texture, 0, TextureWrap::Clamp);
    RampGradientBlock pixel{};
    SetPoints(pixel, p0, p1);
    pixel.radius = gradient.r;
    pixel.alpha = alpha;
    // The v coordinate of the row's texel centres within its page, as Acquire computed it.
    pixel.rampV = ramp.v;
    // 1 for linear and 0 for radial, so one ramp shader serves both shapes.
    pixel.gradLinear = gradient.r == 0.0f ? 1 : 0;
    pixel.spread = static_cast<int32_t>(gradient.spread);
    pass.SetUniforms(&vertex, sizeof(GradientVertexBlock), &pixel, sizeof(pixel));
    return true;
}

// The first axis is scaled by the width, the second by the height, and the origin moves to the
// matrix's image of rect.min. With an identity matrix and rect (10,20)-(110,70), unit corner (0,0)
// lands on (10,20) and (1,1) on (110,70).
glm::mat4 MapUnitQuad(const glm::mat4& matrix, const TBounds2D<float>& rect) {
    const glm::vec2 size = rect.max - rect.min;
    glm::mat4 out = matrix;
    out[0] = matrix[0] * size.x;
    out[1] = matrix[1] * size.y;
    out[3] = matrix[3] + matrix[0] * rect.min.x + matrix[1] * rect.min.y;
    return out;
}

}  // namespace talvo::render
