/*
 * Decides whether a pipeline description belongs to the fill family, and builds the one pipeline
 * that draws every member. A description is a member only if it has exactly one vertex attribute
 * and its pixel and vertex shaders form one of four fixed pairs; anything else gives None. The
 * family pipeline is described as the ramp gradient member but is built from the family's own
 * shader texts.
 */
#include "render/gl/FillFamily.h"

#include "render/backend/VertexLayouts.h"
#include "render/gl/EmbeddedShaders.h"
#include "render/gl/RenderPipelineStateGL.h"

namespace talvo::render {

FillFamilyMember GetFillFamilyMember(const PipelineDesc& desc) {
    // Any attribute count other than one rules a pipeline out before its shaders are checked.
    if (desc.layout.attributeCount != 1) return FillFamilyMember::None;
    switch (desc.pixelShader) {
        case PixelShaderId::SolidFill:
            // Each pixel shader joins only with its own vertex shader. For example, SolidFill
            // paired with the LinearGradient vertex shader gives None.
            return desc.vertexShader == VertexShaderId::Position ? FillFamilyMember::Solid : FillFamilyMember::None;
        case PixelShaderId::LinearGradient:
            return desc.vertexShader == VertexShaderId::LinearGradient ? FillFamilyMember::LinearGradient
                                                                       : FillFamilyMember::None;
        case PixelShaderId::RadialGradient:
            return desc.vertexShader == VertexShaderId::GradientPosition ? FillFamilyMember::RadialGradient
                                                                         : FillFamilyMember::None;
        case PixelShaderId::RampGradient:
            return desc.vertexShader == VertexShaderId::GradientPosition ? FillFamilyMember::RampGradient
                                                                         : FillFamilyMember::None;
        default:
            return FillFamilyMember::None;
    }
}

std::unique_ptr<RenderPipelineStateGL> CreateFillFamilyPipeline() {
    // The ramp gradient's shaders name its sampler slot; the family's texts make its gathered program.
    PipelineDesc desc;
    desc.name = "Fill family";
    desc.vertexShader = VertexShaderId::GradientPosition;
    desc.pixelShader = PixelShaderId::RampGradient;
    desc.layout = GetVertexAttribs(VertexType::Position2);
    return RenderPipelineStateGL::CreateDerived(desc, shaders::kVsFillFamily, shaders::kPsFillFamily);
}

}  // namespace talvo::render
