#pragma once
// The decoding thread of one video player. Every 30 ms it fills the player's frame queue (at most
// four frames, decoded whether or not the player plays) and, while playing with sound, keeps about
// 100 ms of decoded sound ahead in its audio decoder node. After SetPosition it skips the sound and
// the frames that lie before the new position. The player takes frames out on its own thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "media/video/AudioDecoderNode.h"
#include "media/video/MediaSource.h"
#include "media/video/VideoFrameQueue.h"

namespace talvo::media {

class MediaDecoder {
public:
    static constexpr int64_t kTurnMs = 30;
    static constexpr int64_t kAudioLeadTicks = 1000000;  // 100 ms

    MediaDecoder() = default;
    ~MediaDecoder() { Close(); }
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // Starts decoding `source` (not owned; it must outlive Close), with a new audio node when
    // `withSound`. The decoder must be closed.
    void Start(MediaSource* source, bool withSound);
    // Stops and joins the thread, destroys the audio node and drops the queued frames.
    void Close();
    bool IsRunning() const { return thread_.joinable(); }

    void Play();
    void Pause();
    // Moves the source to `ticks`; false (logged) when it cannot seek there. The queued frames go
    // either way.
    bool SetPosition(int64_t ticks);

    // The oldest queued entry, or an empty one.
    VideoQueueEntry PopVideoSample() { return queue_ != nullptr ? queue_->Pop() : VideoQueueEntry{}; }
    // Gives a frame's buffer back to the source.
    void Recycle(std::unique_ptr<VideoFrame> frame);
    void DrainVideoSamples();
    AudioDecoderNode* GetAudioNode() { return audioNode_.get(); }

    // One decoding turn without the thread's wait, for tests that step the decoder themselves.
    void RunTurnForTest(int64_t elapsedTicks);

private:
    struct TurnState {
        std::unique_ptr<AudioSamples> heldAudio;
        VideoQueueEntry heldVideo;
        int64_t audioLead = 0;
    };

    void Run();
    void Turn(TurnState& state, int64_t elapsedTicks);
    void SkipToSeekPosition(TurnState& state);
    void DecodeAudio(TurnState& state);
    void DecodeVideo(TurnState& state);

    std::mutex lock_;  // a decoding turn against Play, Pause and SetPosition
    MediaSource* source_ = nullptr;
    std::unique_ptr<AudioDecoderNode> audioNode_;
    std::unique_ptr<VideoFrameQueue> queue_;
    bool playing_ = false;
    bool seekPending_ = false;
    int64_t seekPosition_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    TurnState testState_;
};

}  // namespace talvo::media
