/*
 * Holds the fixed pipeline table and the manager that builds GPU pipelines from it. Each row pairs
 * a name with a vertex shader, a pixel shader and a vertex type. MakePipelineDesc turns a row into
 * a description whose layout comes from GetVertexAttribs, and CreatePipelines hands one
 * description per row to the back end. A row's position is its index everywhere: in pipelines_, in
 * GetPipeline's PipelineIndex and in GetPipelineRow.
 */
#include "render/backend/PipelineTable.h"

#include "foundation/log/Log.h"
#include "render/backend/VertexLayouts.h"

namespace talvo::render {
namespace {

using VS = VertexShaderId;
using PS = PixelShaderId;
using VT = VertexType;

// Rows share shaders freely: Solid fill and Non-scaling stroke use the same pixel shader but
// differ in vertex shader and vertex type. Inserting or moving a row shifts every later index.
constexpr PipelineRow kRows[kPipelineCount] = {
    {"Texture2D", VS::Textured, PS::TextureColorTransform, VT::Position2Texcoord},
    {"Texture2D color", VS::TexturedColor, PS::VertexColorTexture, VT::Position2TexcoordColor},
    {"Texture2D box filter", VS::Textured, PS::BoxFilter, VT::Position2Texcoord},
    {"Simple linear gradient", VS::LinearGradient, PS::LinearGradient, VT::Position2},
    {"Simple radial gradient", VS::GradientPosition, PS::RadialGradient, VT::Position2},
    {"Ramp gradient", VS::GradientPosition, PS::RampGradient, VT::Position2},
    {"Tiled image", VS::TiledImage, PS::TextureColorTransform, VT::Position3Instance},
    {"Tiled bitmap fill", VS::TiledBitmapFill, PS::TextureColorTransform, VT::Position3Instance},
    {"Bitmap fill", VS::BitmapFill, PS::TextureColorTransform, VT::Position2},
    {"Alpha cutout", VS::ColorTexcoord, PS::AlphaCutout, VT::Position2TexcoordColor},
    {"Alpha mask", VS::ColorTexcoord, PS::AlphaMask, VT::Position2TexcoordColor},
    {"Solid fill", VS::Position, PS::SolidFill, VT::Position2},
    {"Fullscreen texture", VS::ClipSpace, PS::Texture, VT::Position2Texcoord},
    {"Non-scaling stroke", VS::NonScalingStroke, PS::SolidFill, VT::Stroke},
    {"Dashed line", VS::DashedLine, PS::DashedLine, VT::Position2Texcoord},
    {"Non-scaling stroke dashed line", VS::NonScalingStroke, PS::DashedLine, VT::Stroke},
    {"Debug tools shader", VS::DebugLines, PS::VertexColor, VT::Position3Color},
    {"Indexed compositing", VS::IndexedCompositing, PS::IndexedCompositing, VT::Position2Texcoord},
    {"Blur", VS::Textured, PS::Blur, VT::Position2Texcoord},
    {"Roundrect image", VS::Textured, PS::RoundRectImage, VT::Position2Texcoord},
    {"Paletted image", VS::ClipSpace, PS::PalettedImage, VT::Position2Texcoord},
    {"Sprite AA", VS::SpriteAA, PS::SpriteAA, VT::Sprite},
    {"Sprite AA Interp", VS::SpriteAAInterp, PS::SpriteAAInterp, VT::Sprite},
    {"Masked image", VS::Textured, PS::MaskedImage, VT::Position2Texcoord},
    {"Chroma-key image", VS::Textured, PS::ChromaKey, VT::Position2Texcoord},
    {"HorizontalMaskedBlur", VS::ClipSpace, PS::HorizontalMaskedBlur, VT::Position2Texcoord},
    {"VerticalMaskedBlur", VS::ClipSpace, PS::VerticalMaskedBlur, VT::Position2Texcoord},
    {"Gaussian blur (radius=6)", VS::ClipSpace, PS::GaussianBlur, VT::Position2Texcoord},
    {"Box blur", VS::Textured, PS::BoxBlur, VT::Position2Texcoord},
    {"Backdrop blend", VS::Textured, PS::BackdropBlend, VT::Position2Texcoord},
    {"Colour matrix", VS::Textured, PS::ColorMatrix, VT::Position2Texcoord},
    {"Gradient filter", VS::Textured, PS::GradientFilter, VT::Position2Texcoord},
    {"Convolution", VS::Textured, PS::Convolution, VT::Position2Texcoord},
};

}  // namespace

// There is no range check here, so the index must lie in 0 to kPipelineCount - 1, as GetPipeline
// checks for its own lookups.
const PipelineRow& GetPipelineRow(int32_t index) { return kRows[index]; }

PipelineDesc MakePipelineDesc(int32_t index) {
    const PipelineRow& row = kRows[index];
    PipelineDesc desc;
    desc.name = row.name;
    desc.vertexShader = row.vertexShader;
    desc.pixelShader = row.pixelShader;
    // The layout is looked up from the row's vertex type, so rows that share a vertex type share a
    // layout.
    desc.layout = GetVertexAttribs(row.vertexType);
    return desc;
}

bool RenderPipelineManager::CreatePipelines(RenderBackend& backend) {
    for (int32_t i = 0; i < kPipelineCount; ++i) {
        pipelines_[i] = backend.CreatePipelineState(MakePipelineDesc(i));
        // Stops at the first failure and returns false. Pipelines already created stay held until
        // ReleasePipelines runs or a later CreatePipelines replaces them.
        if (pipelines_[i] == nullptr) {
            log::Error("GetVertexAttribs: Error creating render pipeline: %s ", kRows[i].name);
            return false;
        }
    }
    return true;
}

RenderPipelineState* RenderPipelineManager::GetPipeline(PipelineIndex index) const {
    const auto row = static_cast<int32_t>(index);
    // Returns null for an index outside the table, and also for a row whose pipeline was never
    // created or has been released.
    if (row < 0 || row >= kPipelineCount) {
        return nullptr;
    }
    return pipelines_[row].get();
}

void RenderPipelineManager::ReleasePipelines() {
    for (auto& pipeline : pipelines_) {
        // Releases each owned pipeline; GetPipeline returns null for all of them afterwards.
        pipeline.reset();
    }
}

// Always fails: the arguments are ignored, and the reason is written only when an error string is
// given.
bool RenderPipelineManager::SetPipelineShaders(int32_t, const char*, const char*, std::string* error) {
    if (error != nullptr) {
        *error = "RenderPipelineManager::SetPipelineShaders: runtime shader compilation is not supported";
    }
    return false;
}

}  // namespace talvo::render
