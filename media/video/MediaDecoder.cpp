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

void MediaDecoder::Start(MediaSource* source, bool withSound) {
    if (thread_.joinable()) {
        log::Error("MediaDecoder::Start: the decoder is running");
        return;
    }
    source_ = source;
    audioNode_ = withSound ? std::make_unique<AudioDecoderNode>() : nullptr;
    queue_ = std::make_unique<VideoFrameQueue>();
    playing_ = false;
    seekPending_ = false;
    testState_ = {};
    stop_ = false;
    thread_ = std::thread([this] { Run(); });
}

void MediaDecoder::Close() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    audioNode_.reset();
    DrainVideoSamples();
    testState_ = {};
    playing_ = false;
    source_ = nullptr;
}

void MediaDecoder::Play() {
    const std::lock_guard lock(lock_);
    if (playing_) return;
    if (audioNode_ != nullptr) audioNode_->Start();
    playing_ = true;
}

void MediaDecoder::Pause() {
    const std::lock_guard lock(lock_);
    if (!playing_) return;
    if (audioNode_ != nullptr) audioNode_->Stop();
    playing_ = false;
}

bool MediaDecoder::SetPosition(int64_t ticks) {
    const std::lock_guard lock(lock_);
    DrainVideoSamples();
    if (source_ == nullptr || !source_->Seek(ticks)) return false;
    seekPosition_ = ticks;
    seekPending_ = true;
    // The sound starts afresh: a new mixer queue, and the output clock restarts at the next sample.
    if (playing_ && audioNode_ != nullptr) {
        audioNode_->Stop();
        audioNode_->Start();
    }
    return true;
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

void MediaDecoder::Run() {
    TurnState state;
    int64_t previous = NowMs();
    while (!stop_) {
        int64_t now = NowMs();
        while (now < previous + kTurnMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            now = NowMs();
        }
        Turn(state, (now - previous) * 10000);
        previous = now;
    }
}

void MediaDecoder::RunTurnForTest(int64_t elapsedTicks) { Turn(testState_, elapsedTicks); }

void MediaDecoder::Turn(TurnState& state, int64_t elapsedTicks) {
    state.audioLead = std::max<int64_t>(state.audioLead - elapsedTicks, 0);
    const std::lock_guard lock(lock_);
    if (source_ == nullptr) return;
    if (seekPending_) SkipToSeekPosition(state);
    if (playing_ && audioNode_ != nullptr) DecodeAudio(state);
    DecodeVideo(state);
}

void MediaDecoder::SkipToSeekPosition(TurnState& state) {
    SampleFlags flags = SampleFlags::None;
    if (audioNode_ != nullptr) {
        do {
            state.heldAudio = source_->ReadAudio(flags);
            if (HasFlag(flags, SampleFlags::Error)) break;
        } while (!HasFlag(flags, SampleFlags::EndOfStream) &&
                 (state.heldAudio == nullptr || state.heldAudio->time < seekPosition_));
    }
    flags = SampleFlags::None;
    do {
        if (state.heldVideo.frame != nullptr) source_->Recycle(std::move(state.heldVideo.frame));
        state.heldVideo.frame = source_->ReadVideo(flags);
        state.heldVideo.flags = flags;
        if (HasFlag(flags, SampleFlags::Error)) break;
    } while (!HasFlag(flags, SampleFlags::EndOfStream) &&
             (state.heldVideo.frame == nullptr || state.heldVideo.frame->time < seekPosition_));
    seekPending_ = false;
}

void MediaDecoder::DecodeAudio(TurnState& state) {
    while (state.audioLead < kAudioLeadTicks) {
        SampleFlags flags = SampleFlags::None;
        if (state.heldAudio == nullptr) {
            state.heldAudio = source_->ReadAudio(flags);
            if (HasFlag(flags, SampleFlags::Error)) return;
            if (state.heldAudio == nullptr) return;  // the end of the sound
        }
        AudioSamples& samples = *state.heldAudio;
        audioNode_->PushSample(samples.samples.data(), static_cast<int32_t>(samples.samples.size()), samples.time);
        state.audioLead += samples.duration;
        state.heldAudio.reset();
        if (HasFlag(flags, SampleFlags::EndOfStream)) return;
    }
}

void MediaDecoder::DecodeVideo(TurnState& state) {
    for (uint32_t free = queue_->FreeSlots(); free > 0; --free) {
        if (state.heldVideo.frame == nullptr && state.heldVideo.flags == SampleFlags::None) {
            SampleFlags flags = SampleFlags::None;
            state.heldVideo.frame = source_->ReadVideo(flags);
            state.heldVideo.flags = flags;
            if (HasFlag(flags, SampleFlags::Error)) {
                state.heldVideo = {};
                return;
            }
        }
        const bool end = HasFlag(state.heldVideo.flags, SampleFlags::EndOfStream);
        queue_->Push(std::move(state.heldVideo));
        state.heldVideo = {};
        if (end) return;
    }
}

}  // namespace talvo::media
