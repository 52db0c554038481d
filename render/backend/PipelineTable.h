#pragma once
// The renderer's 29 fixed pipelines: which vertex and pixel shader each combines and which vertex
// layout it reads. Draw code selects pipelines by index; names appear in messages only.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/base/NonCopyable.h"
#include "render/backend/RenderBackend.h"
#include "render/backend/VertexLayouts.h"

namespace talvo::render {

inline constexpr int32_t kPipelineCount = 29;

// Indices of the table rows.
enum PipelineIndex : int32_t {
    kPipelineTexture2D = 0,
    kPipelineTexture2DColor = 1,
    kPipelineTexture2DBoxFilter = 2,
    kPipelineSimpleLinearGradient = 3,
    kPipelineSimpleRadialGradient = 4,
    kPipelineComplexGradient = 5,
    kPipelineTiledImage = 6,
    kPipelineTiledBitmapFill = 7,
    kPipelineBitmapFill = 8,
    kPipelineAlphaCutout = 9,
    kPipelineAlphaMask = 10,
    kPipelineSolidFill = 11,
    kPipelineFullscreenTexture = 12,
    kPipelineNonScalingStroke = 13,
    kPipelineDashedLine = 14,
    kPipelineNonScalingStrokeDashedLine = 15,
    kPipelineDebugTools = 16,
    kPipelineIndexedCompositing = 17,
    kPipelineBlur = 18,
    kPipelineRoundRectImage = 19,
    kPipelinePalettedImage = 20,
    kPipelineSpriteAA = 21,
    kPipelineSpriteAAInterp = 22,
    kPipelineMaskedImage = 23,
    kPipelineChromaKeyImage = 24,
    kPipelineHorizontalMaskedBlur = 25,
    kPipelineVerticalMaskedBlur = 26,
    kPipelineGaussianBlur = 27,
    kPipelineBoxBlur = 28,  // premultiplied colour, one axis
};

struct PipelineRow {
    const char* name;
    VertexShaderId vertexShader;
    PixelShaderId pixelShader;
    VertexType vertexType;
};

// The row of a pipeline index in 0 to 28.
const PipelineRow& GetPipelineRow(int32_t index);
// The creation description of a pipeline index in 0 to 28.
PipelineDesc MakePipelineDesc(int32_t index);

class RenderPipelineManager : NonCopyable {
public:
    RenderPipelineManager() = default;
    ~RenderPipelineManager() = default;

    // Creates the pipelines in table order, replacing what the slots held. Stops at the first one
    // the back end cannot create (logged) and returns false; the ones before it stay usable.
    [[nodiscard]] bool CreatePipelines(RenderBackend& backend);
    // Null when the index is outside the table or the pipeline was not created.
    RenderPipelineState* GetPipeline(int32_t index) const;
    void ReleasePipelines();

    // Shaders are fixed at build time: always refuses.
    [[nodiscard]] static bool SetPipelineShaders(int32_t index, const char* vertexSource, const char* pixelSource,
                                   std::string* error);

private:
    std::unique_ptr<RenderPipelineState> pipelines_[kPipelineCount];
};

}  // namespace talvo::render
