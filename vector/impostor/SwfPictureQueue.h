#pragma once
// The queue of the SWF-to-PNG converter: pictures of vector-graphic models as PNG files of a
// requested width, one model a frame, in request order. A request waits until its model has loaded
// and renders completely, then its pixels are written on a worker and its callback learns whether
// the file was written. Main thread only. `Model` is the render side's model type; the render side
// draws through ISwfPictureRenderer.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <utility>

#include "foundation/jobs/JobHandle.h"
#include "foundation/jobs/JobSystem.h"
#include "foundation/log/Log.h"
#include "foundation/path/Path.h"
#include "foundation/types/Bounds2D.h"
#include "image/codecs/ImageWriter.h"
#include "image/data/ImageData.h"
#include "vector/impostor/ImpostorGenerator.h"
#include "vector/impostor/ImpostorGeometry.h"

namespace talvo::xvg {

// What the queue asks of the render side.
template <class Model>
class ISwfPictureRenderer {
public:
    virtual ~ISwfPictureRenderer() = default;
    // A request arrived: the model gets a hidden entity in the converter's scene and starts loading.
    virtual void Place(Model& model) = 0;
    // The model's requests are cancelled: its entity goes.
    virtual void Remove(Model& model) = 0;
    virtual bool IsLoaded(Model& model) = 0;
    virtual TBounds2D<float> GetBounds(Model& model) = 0;
    // Draws the model's entity alone over its bounds into a target of TargetSizeFor(w, h), and
    // reads back the top-left `pixels` size.
    virtual RenderOutcome Render(Model& model, image::ImageData& pixels, RowOrder& order) = 0;
};

template <class Model>
class SwfPictureQueue {
public:
    using Callback = std::function<void(Model& model, const TBounds2D<float>& bounds, bool written)>;

    explicit SwfPictureQueue(ISwfPictureRenderer<Model>& renderer) : renderer_(renderer) {}
    SwfPictureQueue(const SwfPictureQueue&) = delete;
    SwfPictureQueue& operator=(const SwfPictureQueue&) = delete;

    void AddRequest(Model& model, int32_t width, const Path& outputPath, Callback callback) {
        auto request = std::make_unique<Request>();
        request->model = &model;
        request->width = width;
        request->outputPath = outputPath;
        request->callback = std::move(callback);
        pending_.push_back(std::move(request));
        renderer_.Place(model);
    }

    void Prioritize(Model& model) {
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if ((*it)->model == &model) {
                pending_.splice(pending_.begin(), pending_, it);
                return;
            }
        }
    }

    // Nothing is called back for a cancelled request.
    void CancelRequest(Model& model) {
        renderer_.Remove(model);
        for (auto it = pending_.begin(); it != pending_.end(); ++it) {
            if ((*it)->model == &model) {
                pending_.erase(it);
                return;
            }
        }
        if (current_ && current_->model == &model) {
            current_->cancelled = true;  // the frame step lets it go
            return;
        }
        // A write under way is cancelled by its handle, and its completion never comes.
        writing_.remove_if([&](const std::unique_ptr<Request>& r) { return r->model == &model; });
    }

    // The per-frame step.
    void Frame() {
        if (current_) {
            Request& r = *current_;
            if (r.cancelled) {
                current_.reset();
            } else if (renderer_.IsLoaded(*r.model)) {
                RenderCurrent();
            }
            if (current_) return;
        }
        if (!pending_.empty()) {
            current_ = std::move(pending_.front());
            pending_.pop_front();
        }
    }

    bool HasCurrent() const { return current_ != nullptr; }
    size_t PendingCount() const { return pending_.size(); }
    size_t WritingCount() const { return writing_.size(); }

private:
    struct Request {
        Model* model = nullptr;
        int32_t width = 0;
        int32_t height = 0;  // known once the model has loaded
        Path outputPath;
        Callback callback;
        JobHandle writeJob;
        bool cancelled = false;
        TBounds2D<float> bounds;
    };

    void RenderCurrent() {
        Request& r = *current_;
        if (r.height == 0) {
            r.bounds = renderer_.GetBounds(*r.model);
            r.height = PictureHeightForWidth(r.width, r.bounds);
        }
        image::ImageDataPtr pixels = image::ImageDataPtr::Create(r.width, r.height, 4, image::ImageAllocPadding::Exact);
        if (!pixels) {
            // A picture without pixels (bounds without area) is never written: said so at once.
            log::Error("SWFToPNGConverter::Frame: no %dx%d picture can be made for %s", r.width, r.height,
                       r.outputPath.GetString());
            Complete(std::move(current_), false);
            return;
        }
        RowOrder order = RowOrder::TopDown;
        switch (renderer_.Render(*r.model, *pixels, order)) {
            case RenderOutcome::NotReady:
                return;  // again next frame
            case RenderOutcome::NoTarget:
                log::Error("SWFToPNGConverter::Frame: couldn't create render target for %s", r.outputPath.GetString());
                Complete(std::move(current_), false);
                return;
            case RenderOutcome::Rendered:
                break;
        }
        PutTopRowFirst(*pixels, order);
        std::unique_ptr<Request> request = std::move(current_);
        Request* raw = request.get();
        writing_.push_back(std::move(request));
        IJobSystem* jobs = JobSystem::Get();
        image::ImageWriterJobInput input{std::move(pixels), raw->outputPath, image::ImageFileFormat::PNG, 1, false};
        if (jobs != nullptr) {
            // The handle lives in the request: a request that goes cancels the job, so the
            // completion never finds it gone.
            raw->writeJob = jobs->Add<image::ImageWriterJob>(jobs->GetDefaultJobQueue(0), std::move(input),
                                                             [this, raw](int32_t, bool written) { OnWritten(raw, written); });
        }
        if (!raw->writeJob.IsValid()) OnWritten(raw, false);
    }

    void OnWritten(Request* raw, bool written) {
        for (auto it = writing_.begin(); it != writing_.end(); ++it) {
            if (it->get() == raw) {
                std::unique_ptr<Request> request = std::move(*it);
                writing_.erase(it);
                request->writeJob.Release();
                Complete(std::move(request), written);
                return;
            }
        }
    }

    static void Complete(std::unique_ptr<Request> request, bool written) {
        if (!request->cancelled && request->callback) request->callback(*request->model, request->bounds, written);
    }

    ISwfPictureRenderer<Model>& renderer_;
    std::list<std::unique_ptr<Request>> pending_;
    std::unique_ptr<Request> current_;
    std::list<std::unique_ptr<Request>> writing_;
};

}  // namespace talvo::xvg
