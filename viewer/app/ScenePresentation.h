#pragma once
// One opened document shown through the renderer: the document, its scene and path, the scene view
// with its render scene, and a path cursor that the camera follows from step to step. It draws the
// canvas into a render context, tells whether that picture was complete, and frames path positions
// for thumbnails. Stands in for the full loaded presentation (with its navigation systems) until
// that joins the application. Needs the process-wide renderer; main thread only.

#include <memory>
#include <string>

#include "foundation/types/IntegerGeometry.h"
#include "render/core/RenderContext.h"
#include "viewer/app/ViewerOpenResult.h"
#include "viewer/camera/Camera.h"
#include "viewer/navigation/PathPosition.h"

namespace talvo::viewer {

class ScenePresentation {
public:
    ScenePresentation();
    ~ScenePresentation();
    ScenePresentation(const ScenePresentation&) = delete;
    ScenePresentation& operator=(const ScenePresentation&) = delete;

    // Drops what was open, then reads the document text and builds the scene; on failure nothing is
    // open.
    [[nodiscard]] ViewerOpenResult Open(const std::string& xml);
    void Reset();
    bool IsOpen() const;

    // The window area in points.
    void SetViewport(const Rect2i& viewport);
    // Per frame: camera, scene and views.
    void Update(double time);
    // Draws the canvas at the current camera; true when nothing visible was still loading.
    bool Render(render::RenderContext& context, bool requireComplete);
    // Draws the view of a path position at the aspect of the context; true when complete.
    bool RenderThumbnail(render::RenderContext& context, const PathPosition& position, int32_t width,
                         int32_t height);
    // Nothing moves and the last drawing was complete: no frame needs drawing.
    bool IsIdle() const { return IsCameraSettled() && lastRenderComplete_; }
    // No flight runs and no camera move is pending.
    bool IsCameraSettled() const;

    bool IsValidPathPosition(const PathPosition& position) const;
    const PathPosition& GetPathPosition() const;
    // Flies to the next or previous path position; false at either end.
    bool Step(bool forward);
    // 0 custom or none, 4/3 or 16/9.
    float GetDocumentAspectRatio() const;
    float GetContentAspectRatio() const;
    void SetContentAspectRatio(float ratio);

    // The camera that shows a path position in a view of the aspect; the overview camera for the
    // overview and for positions without a target.
    Camera CameraFor(const PathPosition& position, float aspect) const;

private:
    struct Loaded;
    bool DrawCanvas(render::RenderContext& context, const Camera& camera, const Rect2i& viewport,
                    bool requireComplete);

    std::unique_ptr<Loaded> loaded_;
    Rect2i viewport_;
    float contentAspect_ = 0.0f;
    double time_ = 0.0;
    bool lastRenderComplete_ = false;
};

}  // namespace talvo::viewer
