#pragma once
// The engine's on-canvas video player: it opens a file with FFmpeg, lets its media decoder keep a
// few RGBA frames ready on the decoding thread and, on each Update, hands the frame that is due to
// the caller's media port as pixels. Its clock runs on the times Update is given, or on the
// presentation clock of its sound's output connection when there is one. It plays once: at the
// end it pauses with the position at the duration. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/media/VideoPlayer.h"
#include "media/video/MediaDecoder.h"
#include "media/video/MediaSource.h"

namespace talvo::media {

class AudioEngineImpl;

class VideoPlayer final : public IVideoPlayer {
public:
    // With an audio engine that is initialised, files play with their sound.
    explicit VideoPlayer(AudioEngineImpl* audio = nullptr) : audio_(audio) {}
    ~VideoPlayer() override { Close(); }

    void Open(const std::string& path) override;
    int32_t AddObserver(OpenCallback callback) override;
    void RemoveObserver(int32_t id) override;
    bool IsOpen() override { return state_ != State::Closed; }
    bool HasFailed() override { return failed_; }
    bool Update(double time, IMediaPort* port, bool forceDraw) override;
    int32_t GetWidth() override { return width_; }
    int32_t GetHeight() override { return height_; }
    MediaFormat GetInfo() override;
    void Play() override;
    void Pause() override;
    bool IsPlaying() override { return state_ == State::Playing; }
    void SeekTo(int32_t ms) override;
    int64_t GetPosition() override { return position_ / 10000; }
    bool HasEnded() override { return position_ >= duration_; }
    int64_t GetDuration() override { return duration_ / 10000; }
    void SetVolume(float volume) override;
    float GetVolume() override;
    AudioNode* HasAudio() override;

    // Stops decoding and forgets the file; the path, size, duration, failed flag and observers stay.
    void Close();
    // Opens the file of the last Open again.
    void Reopen() { Open(path_); }

private:
    enum class State { Closed = 0, Paused = 1, Playing = 2 };

    bool Draw(const VideoFrame& frame, IMediaPort* port);
    void NotifyObservers(bool opened);

    AudioEngineImpl* audio_;
    std::unique_ptr<MediaSource> source_;
    MediaDecoder decoder_;  // declared after the source it reads: stopped first
    int64_t duration_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    State state_ = State::Closed;
    bool failed_ = false;
    int64_t clockReference_ = -1;
    int64_t position_ = 0;
    int64_t frameTime_ = -1;
    std::string path_;
    int32_t nextObserverId_ = 1;
    std::vector<std::pair<int32_t, OpenCallback>> observers_;
};

}  // namespace talvo::media
