#include "render/gl/GLFenceSource.h"

#include "platform/GL.h"
#include "platform/GLDevice.h"
#include "platform/GLLog.h"

namespace talvo::render {

FenceSource::Fence GLFenceSource::Place() {
    generation_ = GLGeneration();
    // Creating a fence answers at once; with a driver thread the frame's commands go to that
    // thread first instead of running here while this one waits. No error check before it
    // either: reading the error flag is such a call too, and a failure shows as a null fence.
    platform::GLDevice::Get().SubmitQueuedCommands();
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (fence == nullptr) {
        platform::LogGLFailure("EndFrame", __LINE__, platform::TakeGLError(), "Failed to create query");
        return nullptr;
    }
    // The fence must reach the GPU, or polling it would never see it signal.
    glFlush();
    return fence;
}

FenceSource::Status GLFenceSource::Poll(Fence fence) {
    switch (glClientWaitSync(static_cast<GLsync>(fence), 0, 0)) {
        case GL_ALREADY_SIGNALED:
        case GL_CONDITION_SATISFIED:
            return Status::Signalled;
        case GL_TIMEOUT_EXPIRED:
            return Status::Pending;
        default:
            platform::LogGLFailure("EndFrame", __LINE__, platform::TakeGLError(), "Failed to get data from frame query");
            return Status::Failed;
    }
}

void GLFenceSource::Delete(Fence fence) {
    if (generation_.IsCurrent()) {
        glDeleteSync(static_cast<GLsync>(fence));
    }
}

}  // namespace talvo::render
