#pragma once
// The media port through which a video player hands its frames to the canvas: it owns a video
// image of the renderer and the image model that draws it, made by the first SetFormat and
// resized by later ones, and copies every frame into the image by the format's frame kind
// (pixels in memory, or a GL texture). Main thread only: frames arrive from the player's Update.

#include <cstdint>
#include <string>

#include "engine/media/MediaPort.h"
#include "render/core/ImageResourceManager.h"
#include "render/models/ModelManager.h"

namespace talvo::render {

class VideoRenderPort final : public VideoPort {
public:
    // `name` must be unique among the renderer's images.
    explicit VideoRenderPort(std::string name) : name_(std::move(name)) {}
    ~VideoRenderPort() override;
    VideoRenderPort(const VideoRenderPort&) = delete;
    VideoRenderPort& operator=(const VideoRenderPort&) = delete;

    // Colour layout 2 gives a BGRA image, any other an RGBA one.
    void SetFormat(const MediaFormat& format);
    IAudioSink* GetAudioSink(int32_t) override { return nullptr; }
    void OnFrame(const MediaFrame& frame) override;

    // Null before the first SetFormat.
    ImageModel* GetImageModel() const { return model_.get(); }
    VideoImage* GetImage() const { return image_.get(); }

    static TextureFormat PixelFormatOf(const MediaFormat& format);
    // Pixel frames that could not be copied (too short, or no texture to take them).
    int32_t GetDroppedFrames() const { return droppedFrames_; }

private:
    std::string name_;
    ImageResourcePtr<VideoImage> image_;
    ModelPtr<ImageModel> model_;  // declared after the image it draws: released first
    int32_t droppedFrames_ = 0;
};

}  // namespace talvo::render
