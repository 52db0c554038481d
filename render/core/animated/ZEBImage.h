#pragma once
// An animated ZEB image as an image resource. The animation comes in resolution levels (level 0 the
// largest), one ZEB file each, which arrive one by one in any order. Per level a job reads header,
// palette and frame table; every indexed image becomes a cache-managed streaming render image
// (one or two 8-bit channels); the colours become one palette texture; and frames are composed on
// the GPU into an offscreen render context of the level's size. All levels follow one clock; a
// level whose due images are missing buffers, showing its last composed frame, until every frame
// of the next half second is there.
//
// The resource reports its outcome once: loaded when the first level has composed frame 0, failed
// only when every level has failed before that.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/jobs/JobHandle.h"
#include "foundation/path/Path.h"
#include "image/zeb/ZebFormat.h"
#include "render/backend/RenderBackend.h"
#include "render/models/ImageResource.h"

namespace talvo::render {

class RenderContext;
class ZEBImageImpl;

class ZEBImage : public ImageResource {
public:
    ZEBImageImpl* GetImpl() const;
    void SetInfo(int32_t width, int32_t height, int32_t levelCount);
    void SetLevelPath(int32_t level, const Path& path);
    int32_t GetLastUsedFrame() const;
    const std::string& GetName() const;
    // Accepted and ignored: all levels follow the resource's own clock.
    void SetStartTime(double) {}
};

class ZEBImageImpl final : public ImageResourceBase<ZEBImage> {
public:
    enum class LevelState : int32_t { Idle = 0, Loading = 1, Loaded = 2, Failed = 3 };

    struct ImageSlot {
        Image* image = nullptr;
        // Where the image sits and how its indices read; its data are the index bytes waiting for
        // their upload, empty once uploaded.
        image::ZebImageRecord record;
    };

    struct Level {
        Path path;
        image::ZebHeader header;
        image::ZebPalette palette;
        std::vector<image::AnimFrameInfo> frames;
        std::vector<ImageSlot> images;
        Image* paletteImage = nullptr;
        Image* firstFrameImage = nullptr;
        RenderContext* renderContext = nullptr;
        JobHandle infoJob;
        LevelState state = LevelState::Idle;
        bool buffering = true;
        float position = 0.0f;
        int32_t currentFrame = -1;
        int32_t paletteWidth = 0;
        int32_t paletteHeight = 0;
    };

    ZEBImageImpl(ImageManager& images, std::string name);
    ~ZEBImageImpl() override;

    // From the media asset road.
    void SetInfo(int32_t width, int32_t height, int32_t levelCount);
    void SetLevelPath(int32_t level, const Path& path);
    int32_t GetLastUsedFrame() const { return lastUsedFrame_; }
    const std::string& GetName() const { return name_; }

    // For the renderer.
    bool IsFirstFrameReady() const { return firstFrameReady_; }
    void MarkUsed();
    int32_t GetLevelCount() const { return static_cast<int32_t>(levels_.size()); }
    Size2i GetLevelSize(int32_t level) const;
    bool IsLevelLoaded(int32_t level) const { return ValidLevel(level) && levels_[level].state == LevelState::Loaded; }
    bool IsLevelReady(int32_t level) const { return IsLevelLoaded(level) && !levels_[level].buffering; }
    void Update(double now);
    void RenderLevel(int32_t level);
    TextureObject* GetLevelTexture(int32_t level) const;
    TextureObject* GetFirstFrameTexture(int32_t level) const;
    void PrefetchFrames(int32_t level);
    double GetNextFrameTime(int32_t level, double now) const;
    double GetLength() const { return length_; }

    // For the load jobs and the streaming loaders.
    void OnInfoLoaded(int32_t level, image::ZebInfo info);
    void OnInfoFailed(int32_t level);
    void OnImageUploaded(int32_t level, int32_t index, bool success);
    const Level& GetLevel(int32_t level) const { return levels_[level]; }
    ImageSlot& GetSlot(int32_t level, int32_t index) { return levels_[level].images[index]; }
    // The palette offset of an image, or false when its palette is not in the offset table.
    [[nodiscard]] bool GetPaletteOffset(int32_t level, uint16_t palette, uint32_t& offset) const;

    int32_t FindFrame(int32_t level, float position) const;
    bool AreFramesReady(int32_t level, int32_t frame, float until) const;

    void Load();
    void Unload();
    void OnDeviceLost() override { Unload(); }
    void OnDeviceRestored() override { Load(); }
    Size2i GetSize() const override { return Size2i(width_, height_); }

private:
    bool ValidLevel(int32_t level) const { return level >= 0 && level < GetLevelCount(); }
    void GetInfoAsync(int32_t level);
    bool CheckFrames(int32_t level) const;
    [[nodiscard]] bool CreatePaletteImage(int32_t level);
    void RequestFrameImages(int32_t level, int32_t frame, int32_t loadFrame);
    bool IsImageReady(const Level& level, uint16_t index) const;
    bool IsFrameReady(const Level& level, int32_t frame) const;
    void UpdateLevel(int32_t level, float position);
    void RenderFrame(int32_t level, int32_t frame);
    void UnloadLevel(Level& level);
    int32_t CurrentFrameNumber() const;

    ImageManager& images_;
    std::string name_;
    int32_t width_ = 1;
    int32_t height_ = 1;
    std::vector<Level> levels_;
    double length_ = -1.0;
    bool firstFrameReady_ = false;
    int32_t lastUsedFrame_ = -1;
    double startTime_ = -1.0;
    float renderedPosition_ = 0.0f;
};

}  // namespace talvo::render
