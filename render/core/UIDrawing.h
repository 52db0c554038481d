#pragma once
// Drawing a UI model into a render pass: its vertices and indices go into this frame's memory, then
// one indexed draw per command with the command's texture, clip rectangle and 2D transform.

#include "render/backend/PipelineStateBlock.h"
#include "render/backend/RenderPass.h"
#include "render/models/ModelHandles.h"

namespace talvo::render {

// `transform` maps the model's space to clip space (16 floats, translation in elements 12 to 14);
// `colourTransform` is the pixel block: colour scale then colour offset, four floats each.
// `useScissor` clips each command to its rectangle. A command whose texture has none now is left
// out; nothing at all is recorded when the model has no command or the frame memory is used up.
void DrawUIModel(RenderPass& pass, UIModel& model, const float transform[16], const PipelineStateBlock& renderState,
                 const float colourTransform[8], bool useScissor);

}  // namespace talvo::render
