#pragma once
// Frame fences as OpenGL sync objects, polled without waiting.

#include "render/backend/FrameTracker.h"
#include "render/gl/GLGeneration.h"

namespace talvo::render {

class GLFenceSource final : public FenceSource {
public:
    Fence Place() override;
    Status Poll(Fence fence) override;
    void Delete(Fence fence) override;

private:
    GLGeneration generation_;  // of the context the fences in flight belong to
};

}  // namespace talvo::render
