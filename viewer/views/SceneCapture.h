#pragma once
// Pictures of the scene for thumbnails and screenshots: a capture function for the renderer's
// capture queue (render/canvas/RenderCapture.h) that draws the scene view through a given camera
// into the queue's offscreen target, which the queue then reads back into the caller's memory.

#include <functional>

#include "render/canvas/RenderCapture.h"
#include "render/core/RenderContext.h"
#include "viewer/camera/Camera.h"
#include "viewer/views/SceneView.h"

namespace talvo::viewer {

using SceneCaptureFunction = std::function<render::CaptureFuncReturn(render::RenderContext*, float)>;

// Draws backgrounds and canvas through `camera` at `time`, letter-boxed into a picture of `size`
// (the request's size: the queue may hand over a larger target, read from its top-left corner),
// without image animation, logo or debug aids. Until everything it shows has loaded it answers
// NotReady and the queue draws again next frame (the caller cancels a capture that must not wait).
// The scene view must outlive the request.
SceneCaptureFunction MakeSceneCapture(SceneView& view, const Camera& camera, double time, Size2i size);

}  // namespace talvo::viewer
