/*
 * Plays a ZEB animation stored as several levels, each read from its own file. A level's info job
 * yields a header, palette and frame table. The level then gets one streaming image per stored
 * image and a palette texture. Once frame 0's images are uploaded, it also gets a render context
 * with frame 0 composed in it and copied aside. Each frame composites a reference image and an
 * optional delta through the palette in one draw. All levels share one clock: Update maps the
 * display time to a loop position, each loaded level buffers or plays at that position, and
 * RenderLevel composes the chosen level's frame.
 */
#include "render/core/animated/ZEBImage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/jobs/JobSystem.h"
#include "foundation/log/Log.h"
#include "image/zeb/ZebLoadJobs.h"
#include "render/backend/PipelineStateBlock.h"
#include "render/backend/PipelineTable.h"
#include "render/backend/UniformBlocks.h"
#include "render/core/RenderContext.h"
#include "render/core/Renderer.h"
#include "render/core/animated/ZEBStreamingLoader.h"
#include "render/gpu/Image.h"
#include "render/gpu/ImageManager.h"

namespace talvo::render {
namespace {

// Palette colours per row of the palette texture; larger palettes wrap into more rows.
constexpr int32_t kPaletteRowLength = 4096;
constexpr uint32_t kStillFrameDuration = 2147483647;  // ms: a still image's frame never ends
// Milliseconds of frame durations that PrefetchFrames requests ahead of the current frame.
constexpr int64_t kPrefetchBudgetMs = 500;
// Frames requested even when the first frame alone spends the budget.
constexpr int32_t kPrefetchMinFrames = 2;
constexpr int32_t kPrefetchLoadAhead = 6;  // renderer frames
constexpr float kBufferWindow = 0.5f;      // seconds that must be ready before a level plays on

uint32_t FrameEnd(const image::AnimFrameInfo& frame) { return frame.start + frame.duration; }

}  // namespace

ZEBImageImpl* ZEBImage::GetImpl() const { return static_cast<ZEBImageImpl*>(impl_); }
void ZEBImage::SetInfo(int32_t width, int32_t height, int32_t levelCount) { GetImpl()->SetInfo(width, height, levelCount); }
void ZEBImage::SetLevelPath(int32_t level, const Path& path) { GetImpl()->SetLevelPath(level, path); }
int32_t ZEBImage::GetLastUsedFrame() const { return GetImpl()->GetLastUsedFrame(); }
const std::string& ZEBImage::GetName() const { return GetImpl()->GetName(); }

ZEBImageImpl::ZEBImageImpl(ImageManager& images, std::string name)
    : ImageResourceBase(ImageResourceType::ZEB), images_(images), name_(std::move(name)) {
    levels_.reserve(5);
}

ZEBImageImpl::~ZEBImageImpl() {
    Unload();
    levels_.clear();
}

int32_t ZEBImageImpl::CurrentFrameNumber() const { return Renderer::Get().GetFrameNumber(); }

void ZEBImageImpl::SetInfo(int32_t width, int32_t height, int32_t levelCount) {
    width_ = width;
    height_ = height;
    // A negative count leaves no levels. Kept levels move over with their state, and new ones
    // start empty.
    const size_t count = static_cast<size_t>(std::max(levelCount, 0));
    // Levels hold job handles and GPU objects: a shrinking resize lets go of them first.
    for (size_t i = count; i < levels_.size(); ++i) UnloadLevel(levels_[i]);
    std::vector<Level> resized;
    resized.reserve(std::max<size_t>(count, 5));
    for (size_t i = 0; i < count; ++i) resized.push_back(i < levels_.size() ? std::move(levels_[i]) : Level{});
    levels_ = std::move(resized);
}

void ZEBImageImpl::SetLevelPath(int32_t level, const Path& path) {
    if (!ValidLevel(level)) {
        log::Error("ZEBImageImpl::SetLevelPath: %s has no level %d", name_, level);
        return;
    }
    levels_[level].path = path;
    // Only an Idle level starts loading here; otherwise the path is just recorded for a later Load
    // to read.
    if (levels_[level].state == LevelState::Idle) {
        levels_[level].state = LevelState::Loading;
        GetInfoAsync(level);
    }
}

void ZEBImageImpl::GetInfoAsync(int32_t level) {
    Level& target = levels_[level];
    // A pending job for the level is not duplicated.
    if (target.infoJob.IsValid()) return;
    IJobSystem* jobs = JobSystem::Get();
    if (jobs == nullptr) return;
    // The callback refers to the level by index, so that level must still exist when it runs.
    // UnloadLevel cancels the job, and both Unload and a shrinking SetInfo reach UnloadLevel.
    target.infoJob = jobs->Add<image::ZEBInfoLoadJob>(
        jobs->GetDefaultJobQueue(0), image::ZEBInfoLoadJobInput{.path = target.path, .headerOnly = false},
        [this, level](int32_t, image::ZEBInfoLoadJobOutput output) {
            levels_[level].infoJob.Release();
            if (output.info) {
                OnInfoLoaded(level, std::move(*output.info));
            } else {
                OnInfoFailed(level);
            }
        });
}

void ZEBImageImpl::OnInfoFailed(int32_t level) {
    levels_[level].state = LevelState::Failed;
    // One outcome per resource: once a level has shown a frame the resource stays loaded, and it
    // fails only when no level is left that could still show one.
    if (firstFrameReady_ || GetStatus() == ImageLoadStatus::Loaded) return;
    // A level that is still Idle or Loading holds the failure back. Example: with two of three
    // levels failed and one still loading, the status stays as it is.
    const bool allFailed = std::all_of(levels_.begin(), levels_.end(), [](const Level& l) { return l.state == LevelState::Failed; });
    if (allFailed) SetStatus(ImageLoadStatus::Failed);
}

bool ZEBImageImpl::CheckFrames(int32_t level) const {
    const Level& target = levels_[level];
    if (target.frames.empty() || target.palette.colours.empty()) {
        log::Error("ZEBImageImpl::OnInfoLoaded: %s has no frames or no colours", target.path);
        return false;
    }
    for (size_t f = 0; f < target.frames.size(); ++f) {
        const image::AnimFrameInfo& frame = target.frames[f];
        // Frames must name stored images and start in order, since FindFrame's binary search
        // depends on that order.
        const bool deltaOutside = frame.HasDelta() && frame.delta >= target.header.imageCount;
        if (frame.reference >= target.header.imageCount || deltaOutside || (f > 0 && frame.start < target.frames[f - 1].start)) {
            log::Error("ZEBImageImpl::OnInfoLoaded: frame %d of %s names an image the file does not hold or is out of order",
                       static_cast<int32_t>(f), target.path);
            return false;
        }
    }
    return true;
}

void ZEBImageImpl::OnInfoLoaded(int32_t level, image::ZebInfo info) {
    Level& target = levels_[level];
    if (info.header.version > image::kZebCurrentVersion) {
        log::Error("Unknown ZEB version %d in: %s", info.header.version, target.path);
        OnInfoFailed(level);
        return;
    }
    target.header = info.header;
    target.palette = std::move(info.palette);
    target.frames = std::move(info.frames);
    if (!CheckFrames(level)) {
        OnInfoFailed(level);
        return;
    }
    uint64_t total = 0;
    for (const image::AnimFrameInfo& frame : target.frames) total += frame.duration;
    if (total == 0 && target.frames.size() > 1) {
        // No frame has a duration, so there is no clock to play them by: show the first one.
        log::Warn("ZEBImageImpl::OnInfoLoaded: the frames of %s have no duration; showing the first", target.path);
        target.frames.resize(1);
    }

    // One streaming image per stored image, named by level and index, with a loader that knows
    // both.
    target.images.assign(target.header.imageCount, ImageSlot{});
    for (int32_t i = 0; i < target.header.imageCount; ++i) {
        target.images[i].image =
            images_.AddImage(name_ + "|" + std::to_string(level) + "|" + std::to_string(i), true,
                             std::make_unique<ZEBStreamingLoader>(*this, level, static_cast<uint16_t>(i)), ImageFlag::None);
    }
    if (!CreatePaletteImage(level)) {
        UnloadLevel(target);
        OnInfoFailed(level);
        return;
    }
    // A single-frame level gets the longest duration and makes the whole resource's length
    // infinite, so Update never wraps. This also covers a table cut to one frame above.
    if (target.frames.size() == 1) {
        target.frames[0].duration = kStillFrameDuration;
        length_ = std::numeric_limits<double>::infinity();
    }
    // Frame 0's images are requested for the current renderer frame. Buffering stays on until
    // UpdateLevel finds enough frames ready.
    RequestFrameImages(level, 0, CurrentFrameNumber());
    target.buffering = true;
}

bool ZEBImageImpl::CreatePaletteImage(int32_t level) {
    Level& target = levels_[level];
    const size_t count = target.palette.colours.size();
    // Example: 5000 colours give a 4096x2 texture and 300 colours give a 300x1 one; unused texels
    // stay zero.
    const int32_t width = static_cast<int32_t>(std::min<size_t>(count, kPaletteRowLength));
    const int32_t height = static_cast<int32_t>((count + kPaletteRowLength - 1) / kPaletteRowLength);
    // A maximum of 0 or less counts as no limit.
    if (height > images_.GetMaxTextureSize() && images_.GetMaxTextureSize() > 0) {
        log::Error("ZEBImageImpl::CreatePaletteImage: %s holds too many colours (%d)", target.path, static_cast<int64_t>(count));
        return false;
    }
    image::ImageDataPtr data = image::ImageDataPtr::Create(width, height, 4, image::ImageAllocPadding::Exact);
    if (!data) return false;
    uint32_t* texels = reinterpret_cast<uint32_t*>(data->Pixels());
    std::fill(texels, texels + static_cast<size_t>(width) * height, 0u);
    std::copy(target.palette.colours.begin(), target.palette.colours.end(), texels);
    target.paletteWidth = width;
    target.paletteHeight = height;
    target.paletteImage = images_.CreateImageFromData("_palette_" + name_ + "_" + std::to_string(level), *data,
                                                      TextureFormat::RGBA8, TextureWrap::Clamp, TextureFilter::Nearest);
    return target.paletteImage != nullptr;
}

bool ZEBImageImpl::GetPaletteOffset(int32_t level, uint16_t palette, uint32_t& offset) const {
    const std::vector<uint32_t>& offsets = levels_[level].palette.paletteOffsets;
    // Files without an offset table (version 0) read every palette from the first colour.
    if (offsets.empty()) {
        offset = 0;
        return true;
    }
    // An unknown palette makes RenderFrame skip the frame.
    if (palette >= offsets.size()) return false;
    offset = offsets[palette];
    return true;
}

bool ZEBImageImpl::IsImageReady(const Level& level, uint16_t index) const {
    Image* image = level.images[index].image;
    return image != nullptr && image->IsLoaded() && image->GetTexture() != nullptr;
}

bool ZEBImageImpl::IsFrameReady(const Level& level, int32_t frame) const {
    const image::AnimFrameInfo& info = level.frames[frame];
    return IsImageReady(level, info.reference) && (!info.HasDelta() || IsImageReady(level, info.delta));
}

void ZEBImageImpl::OnImageUploaded(int32_t level, int32_t index, bool success) {
    Level& target = levels_[level];
    ImageSlot& slot = target.images[index];
    // The swap frees the record's data buffer, capacity included, also on failure.
    std::vector<uint8_t>().swap(slot.record.data);
    if (!success) return;
    TextureObject* texture = slot.image != nullptr ? slot.image->GetTexture() : nullptr;
    if (texture == nullptr) return;
    texture->SetFilter(TextureFilter::Nearest);
    texture->SetWrapMode(TextureWrap::Clamp);
    // Composing starts the first time all images of frame 0 are ready on a level that is not yet
    // Loaded; later uploads stop here.
    if (target.state == LevelState::Loaded || !IsFrameReady(target, 0)) return;

    const Size2i size(target.header.width, target.header.height);
    target.renderContext = Renderer::Get().CreateRenderContextNamed("ZEB " + name_ + "-" + std::to_string(level), size, 0);
    if (target.renderContext == nullptr) {
        log::Error("ZEBImageImpl::OnImageUploaded: no render target of %dx%d for %s", size.width, size.height, target.path);
        UnloadLevel(target);
        OnInfoFailed(level);
        return;
    }
    // Frame 0 is composed and then copied into firstFrameImage, which DrawZEBImage shows when
    // animation is off.
    RenderFrame(level, 0);
    target.currentFrame = 0;
    target.state = LevelState::Loaded;
    // The name keeps the separators, so level 2 of "a1" and level 12 of "a" differ.
    target.firstFrameImage = images_.CreateImage(name_ + "|" + std::to_string(level) + "|first", false,
                                                 TextureFormat::RGBA8, TextureWrap::Clamp, TextureFilter::Linear, ImageFlag::None);
    if (target.firstFrameImage != nullptr && target.firstFrameImage->Create(size.width, size.height, TextureFormat::RGBA8)) {
        if (TextureObject* copy = target.firstFrameImage->GetTexture()) {
            target.renderContext->CopyToTexture(*copy, Rect2i(0, 0, size.width, size.height));
        }
    }
    // The first level to get here fixes the loop length from its last frame's end, unless a
    // single-frame level made it infinite, and marks the resource loaded. Example: a last start of
    // 900 ms and a duration of 100 ms give 1.0 s.
    if (!firstFrameReady_) {
        if (!std::isinf(length_)) length_ = FrameEnd(target.frames.back()) / 1000.0;
        firstFrameReady_ = true;
        SetStatus(ImageLoadStatus::Loaded);
    }
}

void ZEBImageImpl::RenderFrame(int32_t level, int32_t frame) {
    Level& target = levels_[level];
    RenderContext* context = target.renderContext;
    RenderPass* pass = context != nullptr ? context->GetRenderPass() : nullptr;
    RenderPipelineState* pipeline = GetPipelineTable().GetPipeline(PipelineIndex::IndexedCompositing);
    if (pass == nullptr || pipeline == nullptr) return;
    const image::AnimFrameInfo& info = target.frames[frame];
    const ImageSlot& reference = target.images[info.reference];
    const ImageSlot* delta = info.HasDelta() ? &target.images[info.delta] : nullptr;
    TextureObject* referenceTexture = reference.image != nullptr ? reference.image->GetTexture() : nullptr;
    // Without a delta, the image manager's transparent image fills slot 1, so two images are
    // always bound.
    Image* deltaImage = delta != nullptr ? delta->image : images_.GetTransparentImage();
    TextureObject* deltaTexture = deltaImage != nullptr ? deltaImage->GetTexture() : nullptr;
    TextureObject* paletteTexture = target.paletteImage != nullptr ? target.paletteImage->GetTexture() : nullptr;
    uint32_t referenceOffset = 0, deltaOffset = 0;
    // Any missing input skips the draw and leaves the last composite in place.
    if (referenceTexture == nullptr || deltaTexture == nullptr || paletteTexture == nullptr ||
        !GetPaletteOffset(level, reference.record.palette, referenceOffset) ||
        (delta != nullptr && !GetPaletteOffset(level, delta->record.palette, deltaOffset))) {
        return;
    }

    const Size2i size = context->GetSize();
    pass->SetViewport(0, 0, size.width, size.height);
    pass->SetScissor(0, 0, size.width, size.height);
    const float clear[4] = {0, 0, 0, 0};
    pass->Clear(clear, ClearFlag::Color, 0);
    pass->SetTextureAtSlot(referenceTexture, 0);
    pass->SetTextureAtSlot(deltaTexture, 1);
    pass->SetTextureAtSlot(paletteTexture, 2);

    IndexedCompositingVertexBlock vertex{};
    for (int32_t i = 0; i < 4; ++i) vertex.mvpMatrix[i * 5] = 1.0f;
    // Maps the reference's coordinates into the delta's rectangle. Example: a 200x100 reference
    // with a 100x50 delta at (50, 20) gives scale (2, 2) and offset (-0.5, -0.4).
    if (delta != nullptr && delta->record.width > 0 && delta->record.height > 0) {
        vertex.subrectScale[0] = static_cast<float>(reference.record.width) / delta->record.width;
        vertex.subrectScale[1] = static_cast<float>(reference.record.height) / delta->record.height;
        vertex.subrectOffset[0] = -static_cast<float>(delta->record.x) / delta->record.width;
        vertex.subrectOffset[1] = -static_cast<float>(delta->record.y) / delta->record.height;
    }
    const float w = static_cast<float>(target.paletteWidth);
    const float h = static_cast<float>(target.paletteHeight);
    IndexedCompositingBlock pixel{};
    // Offsets are divided by the palette row width to become texture coordinates.
    pixel.paletteOffsets[0] = referenceOffset / w;
    pixel.paletteOffsets[1] = deltaOffset / w;
    pixel.paletteDim[0] = 255.0f / w;
    pixel.paletteDim[1] = h;
    pixel.colorIndexMultiplier[0] = reference.record.IsWide() ? 256.0f : 0.0f;
    pixel.colorIndexMultiplier[1] = delta != nullptr && delta->record.IsWide() ? 256.0f : 0.0f;
    pixel.transparentColorIndex[0] = static_cast<float>(reference.record.transparentIndex);
    pixel.transparentColorIndex[1] = delta != nullptr ? static_cast<float>(delta->record.transparentIndex) : -1.0f;
    pixel.referenceColorIndex[0] = delta != nullptr ? 255.0f : 0.0f;
    pixel.referenceColorIndex[1] = delta != nullptr ? static_cast<float>(delta->record.referenceIndex) : -1.0f;
    pixel.paletteTexelCenter[0] = 0.5f / w;
    pixel.paletteTexelCenter[1] = 0.5f / h;
    pixel.alpha = 1.0f;
    pass->SetUniforms(&vertex, sizeof(vertex), &pixel, sizeof(pixel));
    pass->SetPipeline(pipeline, PremultipliedAlphaState);
    Renderer::Get().GetSharedMeshes().Draw(*pass, SharedMeshKind::FullscreenQuad);
    context->Submit();
}

int32_t ZEBImageImpl::FindFrame(int32_t level, float position) const {
    const std::vector<image::AnimFrameInfo>& frames = levels_[level].frames;
    if (frames.empty()) return 0;
    // Seconds become whole milliseconds, followed by a binary search over the sorted starts.
    // Example: starts 0, 100 and 250 at position 0.2 give t = 200; upper_bound lands on 250 at
    // index 2, so frame 1 is returned.
    const int64_t t = static_cast<int64_t>(static_cast<double>(position) * 1000.0);
    if (t <= frames.front().start) return 0;
    if (t >= frames.back().start) return static_cast<int32_t>(frames.size()) - 1;
    // The last frame whose start is not after t.
    const auto after = std::upper_bound(frames.begin(), frames.end(), t,
                                        [](int64_t value, const image::AnimFrameInfo& f) { return value < f.start; });
    return static_cast<int32_t>(after - frames.begin()) - 1;
}

bool ZEBImageImpl::AreFramesReady(int32_t level, int32_t frame, float until) const {
    const Level& target = levels_[level];
    const int32_t n = static_cast<int32_t>(target.frames.size());
    const int64_t u = static_cast<int64_t>(static_cast<double>(until) * 1000.0);
    // Walks from the frame's start until the durations pass `until`, wrapping to frame 0. Example:
    // starts 0, 100 and 250, durations 100, 150 and 150, frame 1 and until 0.45. Frames 1, 2 and 0
    // are checked, reaching 250, 400 and 500 ms.
    int64_t t = target.frames[frame].start;
    if (t > u) return true;
    // Every frame is looked at once at most: beyond that the same frames come round again.
    for (int32_t visited = 0; visited < n; ++visited) {
        if (!IsFrameReady(target, frame)) return false;
        t += target.frames[frame].duration;
        if (t > u) return true;
        frame = (frame + 1) % n;
    }
    return true;
}

void ZEBImageImpl::RequestFrameImages(int32_t level, int32_t frame, int32_t loadFrame) {
    Level& target = levels_[level];
    const image::AnimFrameInfo& info = target.frames[frame];
    // Loaded images are touched to keep them, and the others are requested for `loadFrame`.
    for (uint16_t index : {info.reference, info.delta}) {
        if (index == image::kZebNoDelta) continue;
        Image* image = target.images[index].image;
        if (image == nullptr) continue;
        if (image->IsLoaded()) {
            image->Touch();
        } else {
            image->RequestLoadAt(loadFrame);
        }
    }
}

void ZEBImageImpl::PrefetchFrames(int32_t level) {
    if (!ValidLevel(level) || levels_[level].frames.empty() || levels_[level].images.empty()) return;
    Level& target = levels_[level];
    const int32_t n = static_cast<int32_t>(target.frames.size());
    const int32_t now = CurrentFrameNumber();
    if (n == 1) {
        RequestFrameImages(level, 0, now);
        return;
    }
    // Requests frames from the current position until their durations spend the budget, at least
    // two and at most all. Example: with ten frames of 0.1 s, the budget goes 500, 400 and on down
    // to 0 and -100, so six frames are requested.
    int32_t frame = FindFrame(level, target.position);
    int64_t budget = kPrefetchBudgetMs;
    int32_t requested = 0;
    // At most every frame once, so frames without a duration cannot keep the loop going.
    while ((budget >= 0 || requested < kPrefetchMinFrames) && requested < n) {
        RequestFrameImages(level, frame, now + kPrefetchLoadAhead);
        budget -= target.frames[frame].duration;
        ++requested;
        frame = (frame + 1) % n;
    }
}

void ZEBImageImpl::Update(double now) {
    if (length_ <= 0.0) return;  // no level has shown a frame yet
    if (startTime_ < 0.0) {
        startTime_ = now;
        renderedPosition_ = 0.0f;
    }
    const float length = static_cast<float>(length_);
    // p is the elapsed time folded into one loop, reached as a forward step from the last composed
    // position. Example: length 2.0 s, 5.3 s elapsed and last position 1.9 give a = 1.3, d = -0.6
    // + 2 = 1.4 and p = 3.3 mod 2 = 1.3. With an infinite length, fmod leaves the elapsed time as
    // it is.
    const float a = static_cast<float>(std::fmod(now - startTime_, length_));
    float d = a - renderedPosition_;
    if (d < 0.0f) d += length;
    const float p = std::fmod(renderedPosition_ + d, length);
    // Every loaded level follows the clock, not only the one drawn, so any of them can take over.
    for (int32_t level = 0; level < GetLevelCount(); ++level) {
        if (levels_[level].state == LevelState::Loaded) UpdateLevel(level, p);
    }
}

void ZEBImageImpl::UpdateLevel(int32_t level, float position) {
    Level& target = levels_[level];
    target.position = position;
    const int32_t frame = FindFrame(level, position);
    // Buffering ends only when the next half second of frames is ready. A playing level turns back
    // to buffering as soon as its current frame is missing.
    if (target.buffering) {
        if (AreFramesReady(level, frame, position + kBufferWindow)) target.buffering = false;
    } else if (!IsFrameReady(target, frame)) {
        target.buffering = true;
    }
}

void ZEBImageImpl::RenderLevel(int32_t level) {
    // A buffering level is not composed, so its context keeps the last frame and renderedPosition_
    // stays unchanged.
    if (!IsLevelLoaded(level) || levels_[level].buffering) return;
    Level& target = levels_[level];
    target.currentFrame = FindFrame(level, target.position);
    RenderFrame(level, target.currentFrame);
    // The position composed last, also after the animation wrapped: the next frame time is
    // measured from it.
    renderedPosition_ = target.position;
}

TextureObject* ZEBImageImpl::GetLevelTexture(int32_t level) const {
    if (!ValidLevel(level) || levels_[level].renderContext == nullptr) return nullptr;
    return levels_[level].renderContext->GetColorTexture();
}

TextureObject* ZEBImageImpl::GetFirstFrameTexture(int32_t level) const {
    if (!ValidLevel(level) || levels_[level].firstFrameImage == nullptr) return nullptr;
    return levels_[level].firstFrameImage->GetTexture();
}

Size2i ZEBImageImpl::GetLevelSize(int32_t level) const {
    if (!ValidLevel(level)) return Size2i(0, 0);
    return Size2i(levels_[level].header.width, levels_[level].header.height);
}

double ZEBImageImpl::GetNextFrameTime(int32_t level, double now) const {
    if (!IsLevelLoaded(level) || levels_[level].currentFrame < 0) return std::numeric_limits<double>::infinity();
    const uint32_t end = FrameEnd(levels_[level].frames[levels_[level].currentFrame]);
    // now - renderedPosition_ is the display time of the loop start as last composed; adding the
    // frame's end in seconds gives when the frame ends. Example: an end of 300 ms, last position
    // 0.25 and now 10.0 give 10.05.
    return end * 0.001 + (now - renderedPosition_);
}

void ZEBImageImpl::MarkUsed() {
    lastUsedFrame_ = CurrentFrameNumber();
    // Records the renderer frame of the last use and moves the last level's pending info job
    // forward.
    if (!levels_.empty() && levels_.back().infoJob.IsValid()) (void)levels_.back().infoJob.MoveToFront();
}

void ZEBImageImpl::UnloadLevel(Level& level) {
    // Idle lets a later Load or SetLevelPath load the level again. Path, header, palette and frame
    // table are kept.
    level.state = LevelState::Idle;
    level.infoJob.Cancel();
    for (ImageSlot& slot : level.images) {
        if (slot.image != nullptr) images_.RemoveImage(slot.image);
    }
    level.images.clear();
    if (level.renderContext != nullptr) Renderer::Get().DestroyRenderContext(level.renderContext);
    level.renderContext = nullptr;
    level.currentFrame = -1;
    if (level.firstFrameImage != nullptr) images_.RemoveImage(level.firstFrameImage);
    if (level.paletteImage != nullptr) images_.RemoveImage(level.paletteImage);
    level.firstFrameImage = nullptr;
    level.paletteImage = nullptr;
    level.buffering = true;
}

void ZEBImageImpl::Unload() {
    firstFrameReady_ = false;
    // A negative length keeps Update idle until a level composes frame 0 again.
    length_ = -1.0;
    for (Level& level : levels_) UnloadLevel(level);
}

void ZEBImageImpl::Load() {
    // Every level with a path, Failed ones included, is set Loading and gets an info job, from the
    // last index down; a pending job is not duplicated.
    for (int32_t level = GetLevelCount() - 1; level >= 0; --level) {
        if (levels_[level].path.IsEmpty()) continue;
        levels_[level].state = LevelState::Loading;
        GetInfoAsync(level);
    }
}

}  // namespace talvo::render
