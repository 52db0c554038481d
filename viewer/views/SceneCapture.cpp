/*
 * Builds a capture callback that clears the target, draws the view's content through the given
 * camera and time into the picture, and answers NotReady until complete.
 */
#include "viewer/views/SceneCapture.h"

namespace talvo::viewer {

SceneCaptureFunction MakeSceneCapture(SceneView& view, const Camera& camera, double time, Size2i size) {
    // The target's content scale already turns picture pixels into its own.
    return [&view, camera, time, size](render::RenderContext* context, float) {
        const Rect2i picture(0, 0, size.width, size.height);
        context->Clear();
        const render::RenderSceneResult result = view.RenderCameraInRect(*context, picture, camera, time, true);
        // Pending content or lowered quality both make the queue retry.
        const bool complete = !result.contentPending && !result.belowDesiredQuality;
        return complete ? render::CaptureFuncReturn::Rendered : render::CaptureFuncReturn::NotReady;
    };
}

}  // namespace talvo::viewer
