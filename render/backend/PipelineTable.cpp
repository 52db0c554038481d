#include "render/backend/PipelineTable.h"

#include "foundation/log/Log.h"
#include "render/backend/VertexLayouts.h"

namespace talvo::render {
namespace {

constexpr PipelineRow kRows[kPipelineCount] = {
    {"Texture2D", 0, 1, 3},
    {"Texture2D color", 1, 2, 4},
    {"Texture2D box filter", 0, 3, 3},
    {"Simple linear gradient", 2, 4, 0},
    {"Simple radial gradient", 3, 5, 0},
    {"Complex gradient", 3, 6, 0},
    {"Tiled image", 4, 1, 2},
    {"Tiled bitmap fill", 5, 1, 2},
    {"Bitmap fill", 6, 1, 0},
    {"Alpha cutout", 7, 7, 4},
    {"Alpha mask", 7, 8, 4},
    {"Solid fill", 8, 9, 0},
    {"Fullscreen texture", 9, 0, 3},
    {"Non-scaling stroke", 10, 9, 5},
    {"Dashed line", 11, 10, 3},
    {"Non-scaling stroke dashed line", 10, 10, 5},
    {"Debug tools shader", 12, 11, 1},
    {"Indexed compositing", 13, 12, 3},
    {"Blur", 0, 13, 3},
    {"Roundrect image", 0, 14, 3},
    {"Paletted image", 9, 15, 3},
    {"Sprite AA", 14, 16, 6},
    {"Sprite AA Interp", 15, 17, 6},
    {"Masked image", 0, 18, 3},
    {"Chroma-key image", 0, 19, 3},
    {"HorizontalMaskedBlur", 9, 20, 3},
    {"VerticalMaskedBlur", 9, 21, 3},
    {"Gaussian blur (radius=6)", 9, 22, 3},
};

}  // namespace

const PipelineRow& GetPipelineRow(int32_t index) { return kRows[index]; }

PipelineDesc MakePipelineDesc(int32_t index) {
    const PipelineRow& row = kRows[index];
    PipelineDesc desc;
    desc.name = row.name;
    desc.vertexShader = row.vertexShader;
    desc.pixelShader = row.pixelShader;
    desc.layout = GetVertexAttribs(row.vertexType);
    return desc;
}

bool RenderPipelineManager::CreatePipelines(RenderBackend& backend) {
    for (int32_t i = 0; i < kPipelineCount; ++i) {
        pipelines_[i] = backend.CreatePipelineState(MakePipelineDesc(i));
        if (pipelines_[i] == nullptr) {
            log::Error("GetVertexAttribs: Error creating render pipeline: %s ", kRows[i].name);
            return false;
        }
    }
    return true;
}

RenderPipelineState* RenderPipelineManager::GetPipeline(int32_t index) const {
    if (index < 0 || index >= kPipelineCount) {
        return nullptr;
    }
    return pipelines_[index].get();
}

void RenderPipelineManager::ReleasePipelines() {
    for (auto& pipeline : pipelines_) {
        pipeline.reset();
    }
}

bool RenderPipelineManager::SetPipelineShaders(int32_t, const char*, const char*, std::string* error) {
    if (error != nullptr) {
        *error = "RenderPipelineManager::SetPipelineShaders: runtime shader compilation is not supported";
    }
    return false;
}

}  // namespace talvo::render
