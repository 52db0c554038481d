#pragma once
// The renderer's 33 fixed pipelines: which vertex and pixel shader each combines and which vertex
// layout it reads. Draw code selects pipelines by index; names appear in messages only.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/base/NonCopyable.h"
#include "render/backend/RenderBackend.h"
#include "render/backend/VertexLayouts.h"

namespace talvo::render {

inline constexpr int32_t kPipelineCount = 33;

// Indices of the table rows.
enum class PipelineIndex : int32_t {
    Texture2D = 0,
    Texture2DColor = 1,
    Texture2DBoxFilter = 2,
    SimpleLinearGradient = 3,
    SimpleRadialGradient = 4,
    RampGradient = 5,
    TiledImage = 6,
    TiledBitmapFill = 7,
    BitmapFill = 8,
    AlphaCutout = 9,
    AlphaMask = 10,
    SolidFill = 11,
    FullscreenTexture = 12,
    NonScalingStroke = 13,
    DashedLine = 14,
    NonScalingStrokeDashedLine = 15,
    DebugTools = 16,
    IndexedCompositing = 17,
    Blur = 18,
    RoundRectImage = 19,
    PalettedImage = 20,
    SpriteAA = 21,
    SpriteAAInterp = 22,
    MaskedImage = 23,
    ChromaKeyImage = 24,
    HorizontalMaskedBlur = 25,
    VerticalMaskedBlur = 26,
    GaussianBlur = 27,
    BoxBlur = 28,  // premultiplied colour, one axis
    BackdropBlend = 29,  // a picture over a copy of the colour below it
    ColorMatrix = 30,    // a 4 x 5 matrix on straight colour
    GradientFilter = 31,  // coverage through a gradient ramp (gradient glow and bevel)
    Convolution = 32,     // a kernel over straight colour
};

struct PipelineRow {
    const char* name;
    VertexShaderId vertexShader;
    PixelShaderId pixelShader;
    VertexType vertexType;
};

// The row of a pipeline index in 0 to 32.
const PipelineRow& GetPipelineRow(int32_t index);
// The creation description of a pipeline index in 0 to 32.
PipelineDesc MakePipelineDesc(int32_t index);

class RenderPipelineManager : NonCopyable {
public:
    RenderPipelineManager() = default;
    ~RenderPipelineManager() = default;

    // Creates the pipelines in table order, replacing what the slots held. Stops at the first one
    // the back end cannot create (logged) and returns false; the ones before it stay usable.
    [[nodiscard]] bool CreatePipelines(RenderBackend& backend);
    // Null when the index is outside the table or the pipeline was not created.
    RenderPipelineState* GetPipeline(PipelineIndex index) const;
    void ReleasePipelines();

    // Shaders are fixed at build time: always refuses.
    [[nodiscard]] static bool SetPipelineShaders(int32_t index, const char* vertexSource, const char* pixelSource,
                                   std::string* error);

private:
    std::unique_ptr<RenderPipelineState> pipelines_[kPipelineCount];
};

}  // namespace talvo::render
