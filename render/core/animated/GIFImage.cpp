/*
 * Plays an animated GIF by compositing its frames on the GPU into an offscreen canvas. Load starts
 * a job that reads the frame table. OnInfoLoaded turns that table into per-frame streaming images,
 * one palette texture and the canvas, then requests frame 0; its upload composes the first picture
 * through OnFrameUploaded. Update maps the display time onto the frame timeline and composes every
 * frame it passes, in order, because each frame builds on the canvas the one before left. It
 * stalls while a due frame is not loaded.
 */
#include "render/core/animated/GIFImage.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <glm/vec3.hpp>

#include "foundation/jobs/JobSystem.h"
#include "foundation/log/Log.h"
#include "render/backend/PipelineStateBlock.h"
#include "render/backend/PipelineTable.h"
#include "render/backend/UniformBlocks.h"
#include "render/core/RenderContext.h"
#include "render/core/Renderer.h"
#include "render/core/animated/GIFImageLoader.h"
#include "render/gpu/Image.h"
#include "render/gpu/ImageManager.h"

namespace talvo::render {
namespace {

constexpr float kDefaultFrameDuration = 0.1f;  // a delay of 0
// Seconds past the playback position whose frames Update asks Prefetch to load or keep.
constexpr float kPrefetchHorizon = 1.0f;
// A stalled animation resumes only once the frames due within this many seconds past the current
// time are loaded.
constexpr float kResumeWindow = 0.5f;
// Playback more than this many frames past the current one counts as a gap and is pulled back
// rather than played through.
constexpr int32_t kLookAheadFrames = 4;

bool IsFrameLoaded(const GIFImageImpl::Frame& frame) { return frame.image != nullptr && frame.image->IsLoaded(); }

}  // namespace

GIFImageImpl* GIFImage::GetImpl() const { return static_cast<GIFImageImpl*>(impl_); }
void GIFImage::Load() { GetImpl()->Load(); }
bool GIFImage::IsFirstFrameReady() const { return GetImpl()->IsFirstFrameReady(); }
void GIFImage::Update(double displayTime) { GetImpl()->Update(displayTime); }
double GIFImage::GetNextFrameTime() const { return GetImpl()->GetNextFrameTime(); }
TextureObject* GIFImage::GetTexture() { return GetImpl()->GetCanvasTexture(); }

GIFImageImpl::GIFImageImpl(ImageManager& images, std::string name, Path path)
    : ImageResourceBase(ImageResourceType::GIF), images_(images), name_(std::move(name)), path_(std::move(path)) {}

GIFImageImpl::~GIFImageImpl() { Unload(); }

// Loaded does nothing, and Loading only moves the pending info job forward. Any other status,
// Failed included, starts a new info job. Without a job system the status stays as it is, and a
// later call tries again.
void GIFImageImpl::Load() {
    if (GetStatus() == ImageLoadStatus::Loaded) return;
    if (GetStatus() == ImageLoadStatus::Loading) {
        if (infoJob_.IsValid()) (void)infoJob_.MoveToFront();
        return;
    }
    IJobSystem* jobs = JobSystem::Get();
    if (jobs == nullptr) return;
    SetStatus(ImageLoadStatus::Loading);
    infoJob_ = jobs->Add<image::GIFInfoLoadJob>(
        jobs->GetDefaultJobQueue(1), path_,
        [this](int32_t, image::GIFInfoLoadJobResult info) { OnInfoLoaded(std::move(info)); });
}

void GIFImageImpl::OnInfoLoaded(image::GIFInfoLoadJobResult info) {
    infoJob_.Release();
    if (info.failed) {
        SetStatus(ImageLoadStatus::Failed);
        return;
    }
    const int32_t maxSide = images_.GetMaxTextureSize();
    // Rejects an empty logical screen and one with a side above the maximum texture side; a
    // maximum of 0 or less counts as no limit. Example: 4097x10 with a maximum of 4096 fails.
    if (info.width < 1 || info.height < 1 || (maxSide > 0 && (info.width > uint32_t(maxSide) || info.height > uint32_t(maxSide)))) {
        log::Error("GIFImageImpl::OnInfoLoaded: %s has a logical screen of %ux%u that no texture can hold", path_,
                   info.width, info.height);
        SetStatus(ImageLoadStatus::Failed);
        return;
    }
    width_ = static_cast<int32_t>(info.width);
    height_ = static_cast<int32_t>(info.height);
    totalLength_ = 0.0f;
    int32_t rows = 0;
    std::fill(std::begin(background_), std::end(background_), 0.0f);
    // The global palette takes row 0 of the palette texture. Example: background index 5 needs
    // bytes 15 to 17, so the palette must hold at least six colours.
    if (!info.globalPalette.empty()) {
        rows = 1;
        // A background index beyond the global palette leaves the background transparent.
        const size_t at = size_t{info.backgroundIndex} * 3;
        if (at + 2 < info.globalPalette.size()) {
            for (int32_t c = 0; c < 3; ++c) background_[c] = info.globalPalette[at + c] / 255.0f;
            background_[3] = 1.0f;
        }
    }
    frames_.assign(info.frames.size(), Frame{});
    bool restoresPrevious = false;
    for (size_t i = 0; i < info.frames.size(); ++i) {
        const image::GIFFrameInfo& source = info.frames[i];
        Frame& frame = frames_[i];
        // Each frame becomes a streaming image whose loader knows its index and file offset;
        // nothing is decoded until the image is requested.
        frame.image = images_.AddImage(name_ + "-" + std::to_string(i), true,
                                       std::make_unique<GIFImageLoader>(*this, static_cast<int32_t>(i), source.fileOffset), ImageFlag::None);
        frame.x = static_cast<int32_t>(source.x);
        frame.y = static_cast<int32_t>(source.y);
        frame.width = static_cast<int32_t>(source.width);
        frame.height = static_cast<int32_t>(source.height);
        frame.transparentIndex = source.transparentIndex;
        // A frame with a palette of its own takes the next row, and the others use row 0. Example
        // with a global palette: frames 0 and 2 are local and 1 is not, giving rows 1, 0 and 2 and
        // three rows in all.
        frame.paletteRow = source.palette.empty() ? 0 : rows++;
        frame.start = totalLength_;
        // Delays are in hundredths of a second. Example: delays 10 and 5 give durations 0.1 and
        // 0.05, starts 0 and 0.1, and a total of 0.15.
        frame.duration = source.delay > 0 ? source.delay * 0.01f : kDefaultFrameDuration;
        frame.disposal = source.disposal;
        totalLength_ += frame.duration;
        restoresPrevious = restoresPrevious || frame.disposal == image::GIFDisposal::RestorePrevious;
    }
    // A single frame lasts forever, so Update never advances past it and GetNextFrameTime returns
    // infinity.
    if (frames_.size() == 1) {
        frames_[0].duration = std::numeric_limits<float>::infinity();
        totalLength_ = frames_[0].duration;
    }
    if (restoresPrevious) {
        backupImage_ = images_.CreateImage(name_ + "-backup", false, TextureFormat::RGBA8, TextureWrap::Clamp,
                                           TextureFilter::Nearest, ImageFlag::None);
    }
    // Frames that restore what was before them need the backup texture.
    const bool backupMade = backupImage_ == nullptr || backupImage_->Create(width_, height_, TextureFormat::RGBA8);
    canvas_ = Renderer::Get().CreateRenderContextNamed("GIF " + name_, Size2i(width_, height_), 0);
    // Unload frees whatever was made so far and sets NotLoaded, so Failed has to be set after it.
    if (!backupMade || !CreatePaletteImage(info, rows) || canvas_ == nullptr) {
        log::Error("GIFImageImpl::OnInfoLoaded: the textures of %s cannot be made", path_);
        Unload();
        SetStatus(ImageLoadStatus::Failed);
        return;
    }
    // A negative start time makes the next Update start the clock. Beginning stalled keeps
    // playback on frame 0 until the frames of the resume window are loaded.
    startTime_ = -1.0;
    current_ = 0;
    stalled_ = true;
    if (frames_[0].image != nullptr) frames_[0].image->RequestLoad();
    SetStatus(ImageLoadStatus::Loaded);
}

bool GIFImageImpl::CreatePaletteImage(const image::GIFInfoLoadJobResult& info, int32_t rows) {
    // A file without any colour table still gets one (black) row, so that every frame samples something.
    image::ImageDataPtr data = image::ImageDataPtr::Create(256, std::max(rows, 1), 4, image::ImageAllocPadding::Exact);
    if (!data) return false;
    std::memset(data->Pixels(), 0, static_cast<size_t>(data->stride) * data->allocHeight);
    const auto fillRow = [&](int32_t row, const std::vector<uint8_t>& rgb) {
        const size_t count = std::min<size_t>(rgb.size() / 3, 256);
        for (size_t k = 0; k < count; ++k) {
            uint8_t* p = data->Row(row) + k * 4;
            p[0] = rgb[k * 3];
            p[1] = rgb[k * 3 + 1];
            p[2] = rgb[k * 3 + 2];
            p[3] = 255;
        }
    };
    if (!info.globalPalette.empty()) fillRow(0, info.globalPalette);
    for (size_t i = 0; i < info.frames.size(); ++i) {
        if (!info.frames[i].palette.empty()) fillRow(frames_[i].paletteRow, info.frames[i].palette);
    }
    paletteImage_ = images_.CreateImageFromData(name_ + "-palette", *data, TextureFormat::RGBA8, TextureWrap::Clamp,
                                                TextureFilter::Nearest);
    return paletteImage_ != nullptr;
}

void GIFImageImpl::OnFrameUploaded(int32_t index, bool success) {
    // Only the first successful upload of frame 0 composes anything. Other frames only need to be
    // loaded, which Update checks through IsFrameLoaded.
    if (!success || index != 0 || firstFrameReady_ || canvas_ == nullptr) return;
    DrawFrame(0);
    firstFrameReady_ = true;
}

void GIFImageImpl::Update(double now) {
    const int32_t n = GetFrameCount();
    if (n == 0) return;
    float t = 0.0f;
    if (startTime_ < 0.0) {
        startTime_ = now;
    } else {
        t = static_cast<float>(now - startTime_);
        // Gap check: when t is past the end of the frame kLookAheadFrames - 1 ahead (wrapping into
        // the next loop), the start moves so that playback resumes at the end of the current
        // frame. Example: ten frames of 0.25 s with current 2; the end checked is 1.5, and at t =
        // 4.0 the start moves to now - 0.75 and t becomes 0.75.
        const int32_t j = current_ + std::min(n, kLookAheadFrames) - 1;
        const float end = j < n ? FrameEnd(j) : totalLength_ + FrameEnd(j - n);
        if (t >= end) {
            // Off screen for a while: go on from where playback stopped instead of jumping.
            startTime_ = now - FrameEnd(current_);
            t = FrameEnd(current_);
        }
    }

    float e = FrameEnd(current_);
    int32_t next = current_;
    // While stalled, every frame due within the resume window must be loaded before playback
    // resumes. Example: 0.25 s frames, current 0 and t = 0 mean frames 1 and 2 are checked. While
    // playing, only the frames t has reached are checked, and the first missing one stalls
    // playback.
    if (stalled_) {
        bool missing = false;
        while (t + kResumeWindow >= e) {
            next = (next + 1) % n;
            if (!IsFrameLoaded(frames_[next])) {
                missing = true;
                break;
            }
            e += frames_[next].duration;
        }
        stalled_ = missing;
    } else {
        while (t >= e) {
            next = (next + 1) % n;
            if (!IsFrameLoaded(frames_[next])) {
                stalled_ = true;
                break;
            }
            e += frames_[next].duration;
        }
    }

    Prefetch(t + kPrefetchHorizon);

    // A stalled animation keeps the last composed frame on the canvas. Its clock runs on until the
    // gap check pulls it back.
    if (stalled_) return;
    // Every frame passed is composed, not only the last, since disposal and transparency build
    // each picture on the one before. Wrapping moves the start forward by one loop, and drawing
    // frame 0 clears the canvas.
    while (t >= FrameEnd(current_)) {
        ++current_;
        if (current_ == n) {
            // Loops forever; the file's loop count is not read.
            current_ = 0;
            startTime_ += totalLength_;
            t -= totalLength_;
        }
        DrawFrame(current_);
    }
}

// Walks the frames after the current one whose starts fall within `horizon`, keeping loaded ones
// and requesting the others. For each request, the start in seconds within the loop becomes a
// renderer frame number at 60 per second past the current one. Only Update calls this, after
// checking that frames exist.
void GIFImageImpl::Prefetch(float horizon) {
    const int32_t n = GetFrameCount();
    const int32_t frameNumber = images_.GetFrameNumber();
    float a = FrameEnd(current_);
    int32_t next = current_;
    while (horizon >= a) {
        next = (next + 1) % n;
        Frame& frame = frames_[next];
        if (frame.image != nullptr) {
            if (frame.image->IsLoaded()) {
                frame.image->Touch();
            } else {
                frame.image->RequestLoadAt(static_cast<int32_t>(a * 60.0f + frameNumber));
            }
        }
        a += frame.duration;
    }
}

double GIFImageImpl::GetNextFrameTime() const {
    if (frames_.empty()) return std::numeric_limits<double>::infinity();
    // Gives the absolute display time at which the current frame ends. Example: a start of 10.0
    // and an end of 0.3 give 10.3.
    return startTime_ + FrameEnd(current_);
}

TextureObject* GIFImageImpl::GetCanvasTexture() const { return canvas_ != nullptr ? canvas_->GetColorTexture() : nullptr; }

void GIFImageImpl::DrawFrame(int32_t index) {
    RenderPass* pass = canvas_ != nullptr ? canvas_->GetRenderPass() : nullptr;
    RenderPipelineManager& pipelines = GetPipelineTable();
    RenderPipelineState* paletted = pipelines.GetPipeline(PipelineIndex::PalettedImage);
    if (pass == nullptr || paletted == nullptr) return;
    const SharedMeshes& meshes = Renderer::Get().GetSharedMeshes();
    pass->SetViewport(0, 0, width_, height_);
    pass->SetScissor(0, 0, width_, height_);
    // The previous frame's disposal is applied first. RestorePrevious copies the saved backup back
    // over that frame's rectangle. RestoreBackground fills it with the background colour, or with
    // transparent when that frame had a transparent index. Frame 0 clears the whole canvas
    // instead.
    if (index > 0) {
        const Frame& previous = frames_[index - 1];
        if (previous.disposal == image::GIFDisposal::RestorePrevious && backupImage_ != nullptr) {
            TextureObject* backup = backupImage_->GetTexture();
            RenderPipelineState* copy = pipelines.GetPipeline(PipelineIndex::Texture2D);
            if (backup != nullptr && copy != nullptr) {
                TexturedVertexBlock vertex{};
                RenderContext::RectMatrix(float(previous.x), float(previous.y), float(previous.width),
                                          float(previous.height), 1.0f, Size2i(width_, height_), vertex.matrix);
                glm::vec3 s, t;
                RenderContext::TextureMatrix(UVRect{0, 0, float(previous.width) / float(width_),
                                                    float(previous.height) / float(height_)},
                                             ImageOrientation::Upright, &s, &t);
                std::memcpy(vertex.s, &s, sizeof(s));
                std::memcpy(vertex.t, &t, sizeof(t));
                const ColorTransformBlock identity{{1, 1, 1, 1}, {0, 0, 0, 0}};
                pass->SetUniforms(&vertex, sizeof(vertex), &identity, sizeof(identity));
                pass->SetPipeline(copy, OpaqueState);
                pass->SetTexture(backup);
                meshes.Draw(*pass, SharedMeshKind::TexturedQuad);
            }
        } else if (previous.disposal == image::GIFDisposal::RestoreBackground) {
            const float* c = previous.transparentIndex < 0 ? background_ : nullptr;
            float matrix[16];
            RenderContext::RectMatrix(float(previous.x), float(previous.y), float(previous.width),
                                      float(previous.height), 1.0f, Size2i(width_, height_), matrix);
            Renderer::Get().DrawSolidFill(*pass, matrix, c != nullptr ? Color(c[0], c[1], c[2], c[3]) : Color(0, 0, 0, 0),
                                          OpaqueState);
        }
    } else {
        const float clear[4] = {0, 0, 0, 0};
        pass->Clear(clear, ClearAll::kFlags, 0);
    }
    const Frame& frame = frames_[index];
    // Before a RestorePrevious frame is drawn, the canvas under it is saved to the backup, clipped
    // to the canvas. The pass is submitted first so that the copy sees the disposal just drawn.
    if (frame.disposal == image::GIFDisposal::RestorePrevious && backupImage_ != nullptr) {
        canvas_->Submit();
        if (TextureObject* backup = backupImage_->GetTexture()) {
            const int32_t right = std::min(frame.x + frame.width, width_);
            const int32_t bottom = std::min(frame.y + frame.height, height_);
            if (right > frame.x && bottom > frame.y) {
                canvas_->CopyToTexture(*backup, Rect2i(frame.x, frame.y, right - frame.x, bottom - frame.y));
            }
        }
    }
    TextureObject* indices = frame.image != nullptr ? frame.image->GetTexture() : nullptr;
    TextureObject* palette = paletteImage_ != nullptr ? paletteImage_->GetTexture() : nullptr;
    if (indices != nullptr && palette != nullptr && frame.width > 0 && frame.height > 0) {
        pass->SetViewport(frame.x, frame.y, frame.width, frame.height);
        pass->SetScissor(frame.x, frame.y, frame.width, frame.height);
        pass->SetTextureAtSlot(indices, 0);
        pass->SetTextureAtSlot(palette, 1);
        const PalettedImageBlock block{
            .paletteRow = (frame.paletteRow + 0.5f) / static_cast<float>(paletteImage_->GetSize().height),
            .transparentColor = static_cast<float>(frame.transparentIndex),
            .pad = {}};
        pass->SetPixelUniforms(&block, sizeof(block));
        pass->SetPipeline(paletted, PremultipliedAlphaState);
        meshes.Draw(*pass, SharedMeshKind::FullscreenQuad);
    }
    canvas_->Submit();
}

void GIFImageImpl::Unload() {
    // The info job is cancelled first so that its callback cannot run on state being torn down.
    infoJob_.Cancel();
    for (Frame& frame : frames_) {
        if (frame.image != nullptr) images_.RemoveImage(frame.image);
    }
    frames_.clear();
    if (paletteImage_ != nullptr) images_.RemoveImage(paletteImage_);
    if (backupImage_ != nullptr) images_.RemoveImage(backupImage_);
    paletteImage_ = nullptr;
    backupImage_ = nullptr;
    if (canvas_ != nullptr) Renderer::Get().DestroyRenderContext(canvas_);
    canvas_ = nullptr;
    width_ = height_ = 1;
    totalLength_ = 0.0f;
    firstFrameReady_ = false;
    SetStatus(ImageLoadStatus::NotLoaded);
}

}  // namespace talvo::render
