#pragma once
// The decoding thread of one video player. The thread opens the file first (the player's thread
// never does: a slow or hostile file cannot hold it), then each turn, every 30 ms or sooner when the
// player took a frame or gave a command, fills the player's frame queue (at most four frames,
// decoded whether or not the player plays) and, while playing with sound, keeps sound ahead in its
// audio decoder node. The player's commands (play, pause, seek) are requests the thread carries out
// at its next turn: the player never waits for a turn to end. Each queued frame carries the number of
// the seek it was decoded after, so that the player can drop frames from before its latest seek.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "media/video/AudioDecoderNode.h"
#include "media/video/MediaSource.h"
#include "media/video/VideoFrameQueue.h"

namespace talvo::media {

class MediaDecoder {
public:
    static constexpr int64_t kTurnMs = 30;
    // Sound kept decoded ahead of what has been pushed out: enough to ride over late turns on a
    // loaded machine. A device that takes it slower holds the rest back (it is never dropped).
    static constexpr int64_t kAudioLeadTicks = 4000000;  // 400 ms

    enum class OpenState { Idle, Opening, Opened, Failed };
    // What the open found; read once the state is Opened or Failed.
    struct OpenOutcome {
        MediaSource::OpenError error = MediaSource::OpenError::None;
        std::string message;
        int32_t width = 0;
        int32_t height = 0;
        int64_t duration = 0;
        int64_t frameDuration = 0;
        bool canSeek = false;
        bool withSound = false;
    };

    MediaDecoder() = default;
    ~MediaDecoder() { Close(); }
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // Starts the thread, which opens `path` with the frame limits of `options` and, given a sound
    // format, selects the sound (a new audio node stands ready for it). The decoder must be closed.
    void Start(const std::string& path, const MediaSource::Options& options, std::optional<AudioFormat> sound);
    // Cancels an open or read under way, stops and joins the thread, destroys the audio node and the
    // source and drops the queued frames.
    void Close();
    bool IsRunning() const { return thread_.joinable(); }

    OpenState GetOpenState() const { return openState_.load(std::memory_order_acquire); }
    const OpenOutcome& GetOutcome() const { return outcome_; }
    // After an open without sound: the node that stood ready goes.
    void DropAudioNode();

    void Play();
    void Pause();
    // Asks for a move to `ticks`; the queued frames and the sound start afresh there. Returns the
    // seek's number, which the frames decoded after it carry.
    uint32_t SetPosition(int64_t ticks);

    // The oldest queued entry, or an empty one; wakes the thread to decode the next.
    VideoQueueEntry PopVideoSample();
    // Gives a frame's buffer back to the source.
    void Recycle(std::unique_ptr<VideoFrame> frame);
    AudioDecoderNode* GetAudioNode() { return audioNode_.get(); }
    // The sound has been pushed to its end (since the open or the latest seek).
    bool HasSoundEnded() const { return soundEnded_.load(std::memory_order_acquire); }

private:
    struct TurnState {
        std::unique_ptr<AudioSamples> heldAudio;
        VideoQueueEntry heldVideo;
        int64_t audioLead = 0;
        bool soundPlaying = false;
    };

    void Run(std::string path, MediaSource::Options options, std::optional<AudioFormat> sound);
    void Turn(TurnState& state, int64_t elapsedTicks);
    void SkipToSeekPosition(TurnState& state, int64_t position);
    void DecodeAudio(TurnState& state);
    void DecodeVideo(TurnState& state);
    void DrainVideoSamples();
    void Wake();

    std::atomic<OpenState> openState_{OpenState::Idle};
    OpenOutcome outcome_;  // written by the thread before the state leaves Opening
    std::unique_ptr<MediaSource> source_;  // the thread's; the player only recycles frames into it
    std::unique_ptr<AudioDecoderNode> audioNode_;
    bool withSound_ = false;  // the thread's: the node is used only when the file has sound
    std::unique_ptr<VideoFrameQueue> queue_;

    // The player's requests.
    std::atomic<bool> playing_{false};
    std::mutex requestMutex_;  // held only to read or write the seek request, never over decoding
    bool seekPending_ = false;
    int64_t seekTicks_ = 0;
    uint32_t seekNumber_ = 0;  // of the latest request
    uint32_t decodedSeekNumber_ = 0;  // the thread's: the seek its frames follow

    // Waking the thread before its 30 ms are up.
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool woken_ = false;

    std::atomic<bool> soundEnded_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> cancel_{false};  // makes FFmpeg give up a blocking open or read
    std::thread thread_;
};

}  // namespace talvo::media
