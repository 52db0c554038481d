#pragma once
// The decoding thread of one video player. The thread opens the file first (the player's thread
// never does: a slow or hostile file cannot hold it), then each turn, every 30 ms or sooner when the
// player took a frame or gave a command, fills the player's frame queue (at most four frames,
// decoded whether or not the player plays) and, while playing with sound, keeps sound ahead in its
// audio decoder node. The player's commands (play, pause, seek) are requests the thread carries out
// at its next turn: the player never waits for a turn to end. Each queued frame carries the number of
// the seek it was decoded after, so that the player can drop frames from before its latest seek.
// Closing waits a moment at most: a thread still inside FFmpeg then (a huge frame takes seconds and
// cannot be cancelled) is let go with everything it uses, and ends on its own.

#include <cstdint>
#include <memory>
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
    // Cancels an open or read under way and stops the thread, which is joined when it ends within a
    // moment, else let go (its audio node disconnected first); the audio node, the source and the
    // queued frames are then no longer the decoder's.
    void Close();
    bool IsRunning() const { return thread_.joinable(); }

    OpenState GetOpenState() const;
    // Read once the state is Opened or Failed.
    const OpenOutcome& GetOutcome() const;
    // After an open without sound: the node that stood ready goes.
    void DropAudioNode();

    void Play();
    // Stops the sound at once (whatever is queued for it is dropped).
    void Pause();
    // Pauses at the end of the video: the pictures stop, but the sound plays out to its last
    // sample (what is still to decode, and what its mixer queue and its device hold) before its
    // node stops. A play, pause or seek ends the play-out.
    void PlayOutSound();
    // Asks for a move to `ticks`; the queued frames and the sound start afresh there. Returns the
    // seek's number, which the frames decoded after it carry.
    uint32_t SetPosition(int64_t ticks);

    // The oldest queued entry, or an empty one; wakes the thread to decode the next.
    VideoQueueEntry PopVideoSample();
    // Gives a frame's buffer back to the source.
    void Recycle(std::unique_ptr<VideoFrame> frame);
    AudioDecoderNode* GetAudioNode();
    // The sound has been pushed to its end (since the open or the latest seek).
    bool HasSoundEnded() const;

    // How long Close waits for the thread to end before it lets it go.
    static constexpr int64_t kCloseWaitMs = 100;

private:
    // Everything the decoding thread uses, shared by the thread and the decoder, so that a thread
    // let go keeps it until it ends.
    struct Session;

    std::shared_ptr<Session> session_;
    std::thread thread_;
};

}  // namespace talvo::media
