#pragma once
// The program's SWF-to-PNG converter: pictures of XVG models at a requested width, written as PNG
// files one model a frame, and low-resolution pictures drawn straight into an image's texture. It
// keeps a render scene of its own with one hidden XVG entity per requested model (only the one being
// drawn is shown, for that drawing; it goes with the model's last request) and one render context, made on first use and grown only when a
// picture needs more room. Vector graphics draw their vectors in its pictures, never an impostor.
// Main thread, inside the renderer's frame; the renderer's shutdown drops every request.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "foundation/base/NonCopyable.h"
#include "render/vector/XVGServices.h"
#include "vector/impostor/SwfPictureQueue.h"

namespace talvo::render {

class CanvasRenderer;
class RenderContext;
class Renderer;
class Scene;
class VectorDrawing;

class SWFToPNGConverter final : public ISwfPictureSource, public xvg::ISwfPictureRenderer<XVGModel>, NonCopyable {
public:
    SWFToPNGConverter(Renderer& renderer, CanvasRenderer& canvas, VectorDrawing& drawing);
    ~SWFToPNGConverter() override;

    // ISwfPictureSource
    void Request(XVGModel* model, int32_t size, const Path& output, Callback callback) override;
    void Prioritize(XVGModel* model) override;
    void Cancel(XVGModel* model) override;
    LowResDrawResult DrawLowRes(XVGModel* model, Image& image, bool resume) override;

    // The per-frame step.
    void Frame() { queue_->Frame(); }
    // Every request dropped without a call, the entities, scene and context let go.
    void Shutdown();

    // ISwfPictureRenderer
    void Place(XVGModel& model) override;
    void Remove(XVGModel& model) override;
    bool IsLoaded(XVGModel& model) override;
    TBounds2D<float> GetBounds(XVGModel& model) override;
    xvg::RenderOutcome Render(XVGModel& model, image::ImageData& pixels, xvg::RowOrder& order) override;

    const xvg::SwfPictureQueue<XVGModel>& GetQueue() const { return *queue_; }
    RenderContext* GetContext() const { return context_; }

private:
    // The model's entity drawn alone over its bounds into the top-left w x h of the context;
    // false when the drawing is incomplete.
    bool RenderModel(XVGModel& model, int32_t width, int32_t height, bool& incomplete);
    bool EnsureContext(int32_t width, int32_t height);

    Renderer& renderer_;
    CanvasRenderer& canvas_;
    VectorDrawing& drawing_;
    std::unique_ptr<xvg::SwfPictureQueue<XVGModel>> queue_;
    Scene* scene_ = nullptr;
    RenderContext* context_ = nullptr;
    struct Placed {
        EntityImpl* entity = nullptr;
        int32_t requests = 0;  // Place calls not yet matched by Remove
    };
    std::unordered_map<XVGModel*, Placed> entities_;
};

}  // namespace talvo::render
