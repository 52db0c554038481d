#pragma once
// The engine's on-canvas video player: its media decoder opens a file with FFmpeg on the decoding
// thread and keeps a few RGBA frames ready there; on each Update the player hands the frame that is
// due to the caller's media port as pixels. An open is finished (observers told, size known) by the
// first call that looks at the player after the decoding thread has opened the file; a play or seek
// asked for meanwhile is carried out then. Three clocks pace it: the wall clock (the times Update is
// given), the audio clock (the presentation clock of its sound's output connection, which leads when
// there is one) and the video clock (the time of the frame shown last). The position starts at the
// first frame shown after a play or seek and never runs on past the newest of the frames decoded, so
// a slow decoder costs frames, never stretches of the video. It plays once: at the end it pauses
// with the position at the duration (learnt at the end of the stream when the file did not tell),
// while its sound plays out to the last sample. Main thread only; it never waits for the decoding
// thread.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/media/VideoPlayer.h"
#include "media/video/MediaDecoder.h"
#include "media/video/MediaSource.h"
#include "media/video/WallClock.h"

namespace talvo::media {

class AudioEngineImpl;

class VideoPlayer final : public IVideoPlayer {
public:
    // With an audio engine that is initialised, files play with their sound.
    explicit VideoPlayer(AudioEngineImpl* audio = nullptr) : audio_(audio) {}
    ~VideoPlayer() override { Close(); }

    void Open(const std::string& path) override;
    void LimitFrameSize(int32_t maxWidth, int32_t maxHeight) override;
    int32_t AddObserver(OpenCallback callback) override;
    void RemoveObserver(int32_t id) override;
    bool IsOpen() override;
    bool HasFailed() override;
    bool Update(double time, IMediaPort* port, bool forceDraw) override;
    int32_t GetWidth() override { return width_; }
    int32_t GetHeight() override { return height_; }
    MediaFormat GetInfo() override;
    void Play() override;
    void Pause() override;
    bool IsPlaying() override { return state_ == State::Playing; }
    void SeekTo(int32_t ms) override;
    int64_t GetPosition() override { return position_ / 10000; }
    bool HasEnded() override { return duration_ > 0 && position_ >= duration_; }
    int64_t GetDuration() override { return duration_ / 10000; }
    void SetVolume(float volume) override;
    float GetVolume() override;
    AudioNode* HasAudio() override;

    // Stops decoding and forgets the file; the path, size, duration, failed flag and observers stay.
    void Close();
    // Opens the file of the last Open again.
    void Reopen() { Open(path_); }

private:
    enum class State { Closed = 0, Paused = 1, Playing = 2, Opening = 3 };

    // Finishes an open the decoding thread has done.
    void Poll();
    bool Draw(const VideoFrame& frame, IMediaPort* port);
    // What the sound's output device has played, while it leads the picture; -1 when it does not.
    int64_t ReadAudioClock();
    // The end of the stream: paused at the duration, which is learnt here when the file did not tell.
    void EndOfStream();
    // Paused with the position at the duration, the sound left to play out.
    void PauseAtTheEnd();
    void NotifyObservers(bool opened);

    AudioEngineImpl* audio_;
    MediaDecoder decoder_;
    MediaSource::Options limits_;
    int64_t duration_ = 0;  // 0 until known
    int64_t frameDuration_ = 0;
    bool canSeek_ = false;
    int32_t width_ = 0;
    int32_t height_ = 0;
    State state_ = State::Closed;
    bool failed_ = false;
    WallClock wallClock_;
    int64_t position_ = 0;
    // The video clock: the time of the frame shown last, -1 before the first after an open or seek.
    int64_t videoClock_ = -1;
    // Frames decoded before the latest seek are dropped.
    uint32_t seekNumber_ = 0;
    // The position waits for the first frame after a play or seek.
    bool awaitingFirstFrame_ = true;
    // The decoder had no frame when the next was due: it is shown as soon as it comes.
    bool frameOverdue_ = false;
    // Asked for while the file was being opened.
    bool pendingPlay_ = false;
    int32_t pendingSeekMs_ = -1;
    std::string path_;
    int32_t nextObserverId_ = 1;
    std::vector<std::pair<int32_t, OpenCallback>> observers_;
};

}  // namespace talvo::media
