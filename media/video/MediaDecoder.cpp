#include "media/video/MediaDecoder.h"

#include <algorithm>
#include <chrono>

#include "foundation/log/Log.h"

namespace talvo::media {

namespace {

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void MediaDecoder::Start(const std::string& path, const MediaSource::Options& options, std::optional<AudioFormat> sound) {
    if (thread_.joinable()) {
        log::Error("MediaDecoder::Start: the decoder is running");
        return;
    }
    audioNode_ = sound ? std::make_unique<AudioDecoderNode>() : nullptr;
    queue_ = std::make_unique<VideoFrameQueue>();
    outcome_ = {};
    openState_.store(OpenState::Opening, std::memory_order_release);
    playing_ = false;
    {
        const std::lock_guard lock(requestMutex_);
        seekPending_ = false;
        seekNumber_ = 0;
    }
    decodedSeekNumber_ = 0;
    soundEnded_ = false;
    stop_ = false;
    cancel_ = false;
    woken_ = false;
    thread_ = std::thread([this, path, options, sound] { Run(path, options, sound); });
}

void MediaDecoder::Close() {
    stop_ = true;
    cancel_ = true;
    Wake();
    if (thread_.joinable()) thread_.join();
    audioNode_.reset();
    DrainVideoSamples();
    source_.reset();
    withSound_ = false;
    playing_ = false;
    openState_.store(OpenState::Idle, std::memory_order_release);
}

void MediaDecoder::DropAudioNode() {
    if (!withSound_) audioNode_.reset();
}

void MediaDecoder::Wake() {
    {
        const std::lock_guard lock(wakeMutex_);
        woken_ = true;
    }
    wake_.notify_one();
}

void MediaDecoder::Play() {
    if (playing_.exchange(true)) return;
    Wake();
}

void MediaDecoder::Pause() {
    if (!playing_.exchange(false)) return;
    Wake();
}

uint32_t MediaDecoder::SetPosition(int64_t ticks) {
    uint32_t number = 0;
    {
        const std::lock_guard lock(requestMutex_);
        seekPending_ = true;
        seekTicks_ = ticks;
        number = ++seekNumber_;
    }
    Wake();
    return number;
}

VideoQueueEntry MediaDecoder::PopVideoSample() {
    if (queue_ == nullptr) return {};
    VideoQueueEntry entry = queue_->Pop();
    if (entry.frame != nullptr || entry.flags != SampleFlags::None) Wake();
    return entry;
}

void MediaDecoder::Recycle(std::unique_ptr<VideoFrame> frame) {
    if (source_ != nullptr) source_->Recycle(std::move(frame));
}

void MediaDecoder::DrainVideoSamples() {
    if (queue_ == nullptr) return;
    while (true) {
        VideoQueueEntry entry = queue_->Pop();
        if (entry.frame == nullptr && entry.flags == SampleFlags::None) break;
    }
}

void MediaDecoder::Run(std::string path, MediaSource::Options options, std::optional<AudioFormat> sound) {
    options.cancel = &cancel_;
    OpenOutcome outcome;
    source_ = MediaSource::Open(path, outcome.error, outcome.message, options);
    if (source_ == nullptr) {
        outcome_ = std::move(outcome);
        openState_.store(OpenState::Failed, std::memory_order_release);
        return;
    }
    withSound_ = sound.has_value() && source_->SelectAudio(*sound);
    outcome.width = source_->GetWidth();
    outcome.height = source_->GetHeight();
    outcome.duration = source_->GetDuration();
    outcome.frameDuration = source_->GetFrameDuration();
    outcome.canSeek = source_->CanSeek();
    outcome.withSound = withSound_;
    outcome_ = std::move(outcome);
    openState_.store(OpenState::Opened, std::memory_order_release);

    TurnState state;
    int64_t previous = NowMs();
    while (!stop_) {
        Turn(state, 0);
        // Until the next turn is due, or the player took a frame or gave a command.
        {
            std::unique_lock lock(wakeMutex_);
            wake_.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(kTurnMs),
                             [this] { return woken_ || stop_; });
            woken_ = false;
        }
        const int64_t now = NowMs();
        state.audioLead = std::max<int64_t>(state.audioLead - (now - previous) * 10000, 0);
        previous = now;
    }
    if (withSound_ && state.soundPlaying) audioNode_->Stop();
}

void MediaDecoder::Turn(TurnState& state, int64_t elapsedTicks) {
    state.audioLead = std::max<int64_t>(state.audioLead - elapsedTicks, 0);
    bool seek = false;
    int64_t seekTicks = 0;
    uint32_t seekNumber = 0;
    {
        const std::lock_guard lock(requestMutex_);
        if (seekPending_) {
            seek = true;
            seekTicks = seekTicks_;
            seekNumber = seekNumber_;
            seekPending_ = false;
        }
    }
    if (seek) {
        state.heldVideo = {};
        state.heldAudio.reset();
        soundEnded_ = false;
        if (source_->Seek(seekTicks)) {
            decodedSeekNumber_ = seekNumber;
            SkipToSeekPosition(state, seekTicks);
        } else {
            // The frames keep coming from where the reader is, counted as following the request.
            decodedSeekNumber_ = seekNumber;
        }
        // The sound starts afresh: a new mixer queue, and the output clock restarts at the next sample.
        if (withSound_ && state.soundPlaying) {
            audioNode_->Stop();
            audioNode_->Start();
            state.audioLead = 0;
        }
    }
    const bool playing = playing_.load();
    if (withSound_ && playing != state.soundPlaying) {
        if (playing) {
            audioNode_->Start();
        } else {
            audioNode_->Stop();
        }
        state.soundPlaying = playing;
        state.audioLead = 0;
    }
    if (withSound_ && playing) DecodeAudio(state);
    DecodeVideo(state);
}

void MediaDecoder::SkipToSeekPosition(TurnState& state, int64_t position) {
    SampleFlags flags = SampleFlags::None;
    if (withSound_) {
        do {
            if (stop_) return;
            state.heldAudio = source_->ReadAudio(flags);
            if (HasFlag(flags, SampleFlags::Error)) break;
        } while (!HasFlag(flags, SampleFlags::EndOfStream) &&
                 (state.heldAudio == nullptr || state.heldAudio->time < position));
    }
    flags = SampleFlags::None;
    do {
        if (stop_) return;
        if (state.heldVideo.frame != nullptr) source_->Recycle(std::move(state.heldVideo.frame));
        state.heldVideo.frame = source_->ReadVideo(flags);
        state.heldVideo.flags = flags;
        state.heldVideo.seekNumber = decodedSeekNumber_;
        if (HasFlag(flags, SampleFlags::Error)) break;
    } while (!HasFlag(flags, SampleFlags::EndOfStream) &&
             (state.heldVideo.frame == nullptr || state.heldVideo.frame->time < position));
}

void MediaDecoder::DecodeAudio(TurnState& state) {
    while (state.audioLead < kAudioLeadTicks && !stop_) {
        SampleFlags flags = SampleFlags::None;
        if (state.heldAudio == nullptr) {
            state.heldAudio = source_->ReadAudio(flags);
            if (HasFlag(flags, SampleFlags::Error)) return;
            if (state.heldAudio == nullptr) {
                // The end of the sound.
                if (HasFlag(flags, SampleFlags::EndOfStream)) soundEnded_ = true;
                return;
            }
        }
        AudioSamples& samples = *state.heldAudio;
        // Held for a later turn while the mixer has no room: dropped sound would never come back.
        if (!audioNode_->HasRoomFor(static_cast<int32_t>(samples.samples.size()))) return;
        audioNode_->PushSample(samples.samples.data(), static_cast<int32_t>(samples.samples.size()), samples.time);
        state.audioLead += samples.duration;
        state.heldAudio.reset();
        if (HasFlag(flags, SampleFlags::EndOfStream)) {
            soundEnded_ = true;
            return;
        }
    }
}

void MediaDecoder::DecodeVideo(TurnState& state) {
    for (uint32_t free = queue_->FreeSlots(); free > 0 && !stop_; --free) {
        if (state.heldVideo.frame == nullptr && state.heldVideo.flags == SampleFlags::None) {
            SampleFlags flags = SampleFlags::None;
            state.heldVideo.frame = source_->ReadVideo(flags);
            state.heldVideo.flags = flags;
            if (HasFlag(flags, SampleFlags::Error)) {
                state.heldVideo = {};
                return;
            }
        }
        state.heldVideo.seekNumber = decodedSeekNumber_;
        const bool end = HasFlag(state.heldVideo.flags, SampleFlags::EndOfStream);
        queue_->Push(std::move(state.heldVideo));
        state.heldVideo = {};
        if (end) return;
        // A seek asked for meanwhile is served before more frames from the old place.
        const std::lock_guard lock(requestMutex_);
        if (seekPending_) return;
    }
}

}  // namespace talvo::media
