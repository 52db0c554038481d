#pragma once
// An animated GIF as an image resource. A job reads only the frame table; each frame is a
// streaming render image of 8-bit palette indices decoded on demand by a job of its own that seeks
// straight to the frame; all palettes share one RGBA texture, one row each. Frames are composited
// by the GPU into an offscreen canvas, whose colour texture is what gets drawn; a backup texture
// serves the restore-to-previous disposal. Only frames due within the next second are requested,
// and playback holds the last composited frame while a due frame is missing.
//
// The renderer calls Load while the first frame is not ready, then, with animation on, Update with
// the display time and GetNextFrameTime to know when to draw again, and draws the canvas.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/jobs/JobHandle.h"
#include "foundation/path/Path.h"
#include "image/gif/GIFFrameJobs.h"
#include "render/backend/RenderImage.h"
#include "render/models/ImageResource.h"

namespace talvo::render {

class GIFImageImpl;
class RenderContext;

class GIFImage : public ImageResource, public IRenderImage {
public:
    GIFImageImpl* GetImpl() const;
    void Load();
    bool IsFirstFrameReady() const;
    void Update(double displayTime);
    double GetNextFrameTime() const;
    // The canvas; null before the frame table arrived.
    TextureObject* GetTexture() override;
    Size2i GetSize() const override { return ImageResource::GetSize(); }
};

class GIFImageImpl final : public ImageResourceBase<GIFImage> {
public:
    struct Frame {
        Image* image = nullptr;
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t paletteRow = 0;
        int32_t transparentIndex = -1;
        float start = 0.0f;     // seconds within one loop
        float duration = 0.0f;  // seconds
        image::GIFDisposal disposal = image::GIFDisposal::None;
    };

    GIFImageImpl(ImageManager& images, std::string name, Path path);
    ~GIFImageImpl() override;

    void Load();
    void Unload();
    bool IsFirstFrameReady() const { return firstFrameReady_; }
    void Update(double now);
    double GetNextFrameTime() const;
    int32_t GetFrameCount() const { return static_cast<int32_t>(frames_.size()); }
    TextureObject* GetCanvasTexture() const;
    RenderContext* GetCanvas() const { return canvas_; }

    const std::string& GetName() const { return name_; }
    const Path& GetPath() const { return path_; }
    const std::vector<Frame>& GetFrames() const { return frames_; }
    int32_t GetCurrentFrame() const { return current_; }
    float GetTotalLength() const { return totalLength_; }
    bool IsStalled() const { return stalled_; }
    const float* GetBackgroundColor() const { return background_; }

    // From the frame loaders: frame `index` reached its texture (or was refused).
    void OnFrameUploaded(int32_t index, bool success);

    void OnDeviceLost() override { Unload(); }
    void OnDeviceRestored() override { Load(); }
    Size2i GetSize() const override { return Size2i(width_, height_); }

private:
    void OnInfoLoaded(image::GIFInfoLoadJobResult info);
    [[nodiscard]] bool CreatePaletteImage(const image::GIFInfoLoadJobResult& info, int32_t rows);
    void Prefetch(float horizon);
    void DrawFrame(int32_t index);
    float FrameEnd(int32_t index) const { return frames_[index].start + frames_[index].duration; }

    ImageManager& images_;
    std::string name_;
    Path path_;
    int32_t width_ = 1;
    int32_t height_ = 1;
    float totalLength_ = 0.0f;
    float background_[4] = {0, 0, 0, 0};
    RenderContext* canvas_ = nullptr;
    Image* paletteImage_ = nullptr;
    Image* backupImage_ = nullptr;
    std::vector<Frame> frames_;
    bool firstFrameReady_ = false;
    JobHandle infoJob_;
    int32_t current_ = 0;
    double startTime_ = -1.0;
    bool stalled_ = true;
};

}  // namespace talvo::render
