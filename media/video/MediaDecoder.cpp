#include "media/video/MediaDecoder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "foundation/log/Log.h"
#include "foundation/sync/ThreadsLeftRunning.h"

namespace talvo::media {

namespace {

// The longest a play-out waits for its queue to drain after the sound ended: the queue holds half
// a second, which a device 15 % slow takes 0.6 s to play.
constexpr int64_t kPlayOutLimitMs = 3000;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

struct MediaDecoder::Session {
    struct TurnState {
        std::unique_ptr<AudioSamples> heldAudio;
        VideoQueueEntry heldVideo;
        int64_t audioLead = 0;
        bool soundPlaying = false;
        // When a play-out whose sound has ended gives up waiting for its queue to drain (ms), -1 unset.
        int64_t playOutEnd = -1;
    };

    void Run(const std::string& path, MediaSource::Options options, std::optional<AudioFormat> sound);
    void Turn(TurnState& state, int64_t elapsedTicks);
    void SkipToSeekPosition(TurnState& state, int64_t position);
    void DecodeAudio(TurnState& state);
    void DecodeVideo(TurnState& state);
    // Stops the node once the played-out sound has ended and drained.
    void FinishPlayOut(TurnState& state);
    void Wake();
    // The thread's last step: tells a Close waiting for it, or counts a thread let go as ended.
    void MarkEnded();
    // Close's side: true when the thread ended within `ms`; otherwise it is counted as let go.
    bool WaitForEndOrLetGo(int64_t ms);

    std::atomic<OpenState> openState{OpenState::Opening};
    OpenOutcome outcome;  // written by the thread before the state leaves Opening
    std::unique_ptr<MediaSource> source;  // the thread's; the player only recycles frames into it
    std::unique_ptr<AudioDecoderNode> audioNode;
    bool withSound = false;  // the thread's: the node is used only when the file has sound
    VideoFrameQueue queue;

    // The player's requests.
    std::atomic<bool> playing{false};
    std::atomic<bool> playOut{false};
    std::mutex requestMutex;  // held only to read or write the seek request, never over decoding
    bool seekPending = false;
    int64_t seekTicks = 0;
    uint32_t seekNumber = 0;  // of the latest request
    uint32_t decodedSeekNumber = 0;  // the thread's: the seek its frames follow

    // Waking the thread before its 30 ms are up.
    std::mutex wakeMutex;
    std::condition_variable wake;
    bool woken = false;

    std::atomic<bool> soundEnded{false};
    std::atomic<bool> stop{false};
    std::atomic<bool> cancel{false};  // makes FFmpeg give up a blocking open or read

    std::mutex endMutex;
    std::condition_variable endChanged;
    bool ended = false;
    bool letGo = false;
};

void MediaDecoder::Start(const std::string& path, const MediaSource::Options& options, std::optional<AudioFormat> sound) {
    if (thread_.joinable()) {
        log::Error("MediaDecoder::Start: the decoder is running");
        return;
    }
    session_ = std::make_shared<Session>();
    if (sound) session_->audioNode = std::make_unique<AudioDecoderNode>();
    // The thread holds the session as long as it runs, however long after a Close that is.
    thread_ = std::thread([session = session_, path, options, sound] {
        session->Run(path, options, sound);
        session->MarkEnded();
    });
}

void MediaDecoder::Close() {
    if (session_ == nullptr) return;
    Session& session = *session_;
    session.stop = true;
    session.cancel = true;
    session.Wake();
    if (thread_.joinable()) {
        if (session.WaitForEndOrLetGo(kCloseWaitMs)) {
            thread_.join();
        } else {
            // Nothing the thread still pushes may reach an audio graph that goes before it ends.
            if (session.audioNode != nullptr) session.audioNode->DisconnectAll();
            log::Warn("MediaDecoder::Close: the decoding thread is still inside FFmpeg after %d ms; it ends on its own",
                      kCloseWaitMs);
            thread_.detach();
        }
    }
    session_.reset();
}

AudioDecoderNode* MediaDecoder::GetAudioNode() {
    return session_ != nullptr ? session_->audioNode.get() : nullptr;
}

MediaDecoder::OpenState MediaDecoder::GetOpenState() const {
    return session_ != nullptr ? session_->openState.load(std::memory_order_acquire) : OpenState::Idle;
}

const MediaDecoder::OpenOutcome& MediaDecoder::GetOutcome() const {
    static const OpenOutcome none;
    return session_ != nullptr ? session_->outcome : none;
}

bool MediaDecoder::HasSoundEnded() const {
    return session_ != nullptr && session_->soundEnded.load(std::memory_order_acquire);
}

void MediaDecoder::DropAudioNode() {
    if (session_ != nullptr && !session_->withSound) session_->audioNode.reset();
}

void MediaDecoder::Play() {
    if (session_ == nullptr) return;
    session_->playOut = false;
    if (session_->playing.exchange(true)) return;
    session_->Wake();
}

void MediaDecoder::Pause() {
    if (session_ == nullptr) return;
    const bool wasPlayingOut = session_->playOut.exchange(false);
    if (!session_->playing.exchange(false) && !wasPlayingOut) return;
    session_->Wake();
}

void MediaDecoder::PlayOutSound() {
    if (session_ == nullptr) return;
    session_->playOut = true;
    session_->playing = false;
    session_->Wake();
}

uint32_t MediaDecoder::SetPosition(int64_t ticks) {
    if (session_ == nullptr) return 0;
    uint32_t number = 0;
    session_->playOut = false;
    {
        const std::lock_guard lock(session_->requestMutex);
        session_->seekPending = true;
        session_->seekTicks = ticks;
        number = ++session_->seekNumber;
    }
    session_->Wake();
    return number;
}

VideoQueueEntry MediaDecoder::PopVideoSample() {
    if (session_ == nullptr) return {};
    VideoQueueEntry entry = session_->queue.Pop();
    if (entry.frame != nullptr || entry.flags != SampleFlags::None) session_->Wake();
    return entry;
}

void MediaDecoder::Recycle(std::unique_ptr<VideoFrame> frame) {
    // Read once the open has ended, when the thread no longer sets the source.
    if (session_ != nullptr && GetOpenState() == OpenState::Opened && session_->source != nullptr) {
        session_->source->Recycle(std::move(frame));
    }
}

void MediaDecoder::Session::Wake() {
    {
        const std::lock_guard lock(wakeMutex);
        woken = true;
    }
    wake.notify_one();
}

void MediaDecoder::Session::MarkEnded() {
    const std::lock_guard lock(endMutex);
    ended = true;
    if (letGo) NoteLeftThreadEnded();
    endChanged.notify_all();
}

bool MediaDecoder::Session::WaitForEndOrLetGo(int64_t ms) {
    std::unique_lock lock(endMutex);
    if (endChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return ended; })) return true;
    letGo = true;
    NoteThreadLeftRunning();
    return false;
}

void MediaDecoder::Session::Run(const std::string& path, MediaSource::Options options,
                                std::optional<AudioFormat> sound) {
    options.cancel = &cancel;
    OpenOutcome opened;
    source = MediaSource::Open(path, opened.error, opened.message, options);
    if (source == nullptr) {
        outcome = std::move(opened);
        openState.store(OpenState::Failed, std::memory_order_release);
        return;
    }
    withSound = sound.has_value() && audioNode != nullptr && source->SelectAudio(*sound);
    opened.width = source->GetWidth();
    opened.height = source->GetHeight();
    opened.duration = source->GetDuration();
    opened.frameDuration = source->GetFrameDuration();
    opened.canSeek = source->CanSeek();
    opened.withSound = withSound;
    outcome = std::move(opened);
    openState.store(OpenState::Opened, std::memory_order_release);

    TurnState state;
    int64_t previous = NowMs();
    while (!stop) {
        Turn(state, 0);
        // Until the next turn is due, or the player took a frame or gave a command.
        {
            std::unique_lock lock(wakeMutex);
            wake.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(kTurnMs),
                            [this] { return woken || stop; });
            woken = false;
        }
        const int64_t now = NowMs();
        state.audioLead = std::max<int64_t>(state.audioLead - (now - previous) * 10000, 0);
        previous = now;
    }
    if (withSound && state.soundPlaying) audioNode->Stop();
}

void MediaDecoder::Session::Turn(TurnState& state, int64_t elapsedTicks) {
    state.audioLead = std::max<int64_t>(state.audioLead - elapsedTicks, 0);
    bool seek = false;
    int64_t requestedTicks = 0;
    uint32_t requestedNumber = 0;
    {
        const std::lock_guard lock(requestMutex);
        if (seekPending) {
            seek = true;
            requestedTicks = seekTicks;
            requestedNumber = seekNumber;
            seekPending = false;
        }
    }
    if (seek) {
        state.heldVideo = {};
        state.heldAudio.reset();
        soundEnded = false;
        // Whether or not the demuxer moves, the frames that come next count as following the request.
        decodedSeekNumber = requestedNumber;
        if (source->Seek(requestedTicks)) SkipToSeekPosition(state, requestedTicks);
        // The sound starts afresh: a new mixer queue, and the output clock restarts at the next sample.
        if (withSound && state.soundPlaying) {
            audioNode->Stop();
            audioNode->Start();
            state.audioLead = 0;
        }
    }
    const bool play = playing.load();
    // At the end of the video the sound that is still to come plays on rather than being cut.
    const bool playingOut = !play && playOut.load() && state.soundPlaying;
    if (withSound && !playingOut && play != state.soundPlaying) {
        if (play) {
            audioNode->Start();
        } else {
            audioNode->Stop();
        }
        state.soundPlaying = play;
        state.audioLead = 0;
    }
    if (withSound && (play || playingOut)) DecodeAudio(state);
    if (playingOut) FinishPlayOut(state);
    DecodeVideo(state);
}

void MediaDecoder::Session::FinishPlayOut(TurnState& state) {
    if (!soundEnded) {
        state.playOutEnd = -1;
        return;
    }
    // A mixer that takes no more (its thread stopped, or a whole sound shorter than what starts a
    // source) would hold the node for ever: the play-out gives up a while after the sound ended.
    const int64_t now = NowMs();
    if (state.playOutEnd < 0) state.playOutEnd = now + kPlayOutLimitMs;
    if (!audioNode->IsDrained() && now < state.playOutEnd) return;
    audioNode->Stop();
    state.soundPlaying = false;
    state.playOutEnd = -1;
    playOut = false;
}

void MediaDecoder::Session::SkipToSeekPosition(TurnState& state, int64_t position) {
    SampleFlags flags = SampleFlags::None;
    if (withSound) {
        do {
            if (stop) return;
            state.heldAudio = source->ReadAudio(flags);
            if (HasFlag(flags, SampleFlags::Error)) break;
        } while (!HasFlag(flags, SampleFlags::EndOfStream) &&
                 (state.heldAudio == nullptr || state.heldAudio->time < position));
    }
    flags = SampleFlags::None;
    do {
        if (stop) return;
        if (state.heldVideo.frame != nullptr) source->Recycle(std::move(state.heldVideo.frame));
        state.heldVideo.frame = source->ReadVideo(flags);
        state.heldVideo.flags = flags;
        state.heldVideo.seekNumber = decodedSeekNumber;
        if (HasFlag(flags, SampleFlags::Error)) break;
    } while (!HasFlag(flags, SampleFlags::EndOfStream) &&
             (state.heldVideo.frame == nullptr || state.heldVideo.frame->time < position));
}

void MediaDecoder::Session::DecodeAudio(TurnState& state) {
    while (state.audioLead < kAudioLeadTicks && !stop) {
        SampleFlags flags = SampleFlags::None;
        if (state.heldAudio == nullptr) {
            state.heldAudio = source->ReadAudio(flags);
            if (HasFlag(flags, SampleFlags::Error)) return;
            if (state.heldAudio == nullptr) {
                // The end of the sound.
                if (HasFlag(flags, SampleFlags::EndOfStream)) soundEnded = true;
                return;
            }
        }
        AudioSamples& samples = *state.heldAudio;
        // Held for a later turn while the mixer has no room: dropped sound would never come back.
        if (!audioNode->HasRoomFor(static_cast<int32_t>(samples.samples.size()))) return;
        audioNode->PushSample(samples.samples.data(), static_cast<int32_t>(samples.samples.size()), samples.time);
        state.audioLead += samples.duration;
        state.heldAudio.reset();
        if (HasFlag(flags, SampleFlags::EndOfStream)) {
            soundEnded = true;
            return;
        }
    }
}

void MediaDecoder::Session::DecodeVideo(TurnState& state) {
    for (uint32_t free = queue.FreeSlots(); free > 0 && !stop; --free) {
        if (state.heldVideo.frame == nullptr && state.heldVideo.flags == SampleFlags::None) {
            SampleFlags flags = SampleFlags::None;
            state.heldVideo.frame = source->ReadVideo(flags);
            state.heldVideo.flags = flags;
            if (HasFlag(flags, SampleFlags::Error)) {
                state.heldVideo = {};
                return;
            }
        }
        state.heldVideo.seekNumber = decodedSeekNumber;
        const bool end = HasFlag(state.heldVideo.flags, SampleFlags::EndOfStream);
        queue.Push(std::move(state.heldVideo));
        state.heldVideo = {};
        if (end) return;
        // A seek asked for meanwhile is served before more frames from the old place.
        const std::lock_guard lock(requestMutex);
        if (seekPending) return;
    }
}

}  // namespace talvo::media
