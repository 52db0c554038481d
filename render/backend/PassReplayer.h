#pragma once
// Replays a recorded pass on a device: begins the pass from the reset state, runs the pending clear,
// walks the records in order, and ends and empties the pass. Pipeline records reach the device only
// as far as they change something: shaders when the pipeline differs, blend state when the blend part
// or the write mask differ, depth-stencil state when the depth or stencil part differs.

namespace talvo::render {

class RenderPass;
class PassDevice;

void ReplayRenderPass(RenderPass& pass, PassDevice& device);

}  // namespace talvo::render
