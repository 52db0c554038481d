#include "media/video/VideoPlayer.h"

#include <algorithm>
#include <cmath>

#include "foundation/log/Log.h"
#include "media/AudioConnection.h"
#include "media/AudioEngineImpl.h"

namespace talvo::media {

namespace {

// Where a stream does not tell its frame rate, its frames count as this long.
constexpr int64_t kDefaultFrameTicks = 400000;  // 40 ms

}  // namespace

void VideoPlayer::LimitFrameSize(int32_t maxWidth, int32_t maxHeight) {
    limits_.maxWidth = std::clamp(maxWidth, 1, MediaSource::kMaxPictureSide);
    limits_.maxHeight = std::clamp(maxHeight, 1, MediaSource::kMaxPictureSide);
}

void VideoPlayer::Open(const std::string& path) {
    // A second open over a running decoder would leave its thread behind.
    if (decoder_.IsRunning()) Close();
    state_ = State::Opening;
    failed_ = false;
    path_ = path;
    pendingPlay_ = false;
    pendingSeekMs_ = -1;
    // Sound only with a running audio engine; a file without sound plays silently.
    std::optional<AudioFormat> sound;
    if (audio_ != nullptr && audio_->GetFloatPCMMediaType().has_value()) sound = audio_->GetFormat();
    decoder_.Start(path, limits_, sound);
}

void VideoPlayer::Poll() {
    if (state_ != State::Opening) return;
    switch (decoder_.GetOpenState()) {
        case MediaDecoder::OpenState::Idle:
        case MediaDecoder::OpenState::Opening:
            return;
        case MediaDecoder::OpenState::Failed: {
            const MediaDecoder::OpenOutcome& outcome = decoder_.GetOutcome();
            switch (outcome.error) {
                case MediaSource::OpenError::NoVideoStream:
                    log::Error("VideoPlayer::Open: No video stream: %s", outcome.message);
                    break;
                case MediaSource::OpenError::NoVideoDecoder:
                    log::Error("ConfigureVideoDecoder: Failed to set output type: %s", outcome.message);
                    break;
                case MediaSource::OpenError::TooLarge:
                    log::Error("VideoPlayer::Open: the %s picture is larger than %d on a side: %s", outcome.message,
                               MediaSource::kMaxPictureSide, path_);
                    break;
                case MediaSource::OpenError::BadPictureSize:
                    log::Error("VideoPlayer::Open: the %s picture size is not valid: %s", outcome.message, path_);
                    break;
                default:
                    log::Error("VideoPlayer::Open: %s %s", outcome.message, path_);
                    break;
            }
            decoder_.Close();
            state_ = State::Closed;
            failed_ = true;
            NotifyObservers(false);
            return;
        }
        case MediaDecoder::OpenState::Opened: {
            const MediaDecoder::OpenOutcome& outcome = decoder_.GetOutcome();
            width_ = outcome.width;
            height_ = outcome.height;
            duration_ = outcome.duration;
            frameDuration_ = outcome.frameDuration > 0 ? outcome.frameDuration : kDefaultFrameTicks;
            canSeek_ = outcome.canSeek;
            decoder_.DropAudioNode();
            state_ = State::Paused;
            wallClock_.Reset();
            videoClock_ = -1;
            frameOverdue_ = false;
            seekNumber_ = 0;
            position_ = 0;
            if (pendingSeekMs_ >= 0) SeekTo(pendingSeekMs_);
            pendingSeekMs_ = -1;
            if (pendingPlay_) Play();
            pendingPlay_ = false;
            NotifyObservers(true);
            return;
        }
    }
}

bool VideoPlayer::IsOpen() {
    Poll();
    return state_ == State::Paused || state_ == State::Playing;
}

bool VideoPlayer::HasFailed() {
    Poll();
    return failed_;
}

void VideoPlayer::NotifyObservers(bool opened) {
    // Observers hear about one open only.
    std::vector<std::pair<int32_t, OpenCallback>> observers = std::move(observers_);
    observers_.clear();
    for (auto& [id, callback] : observers) {
        if (callback) callback(this, opened);
    }
}

int32_t VideoPlayer::AddObserver(OpenCallback callback) {
    Poll();
    if (IsOpen() || failed_) {
        if (callback) callback(this, !failed_);
        return 0;
    }
    const int32_t id = nextObserverId_++;
    observers_.emplace_back(id, std::move(callback));
    return id;
}

void VideoPlayer::RemoveObserver(int32_t id) {
    for (size_t i = 0; i < observers_.size(); ++i) {
        if (observers_[i].first != id) continue;
        observers_[i] = std::move(observers_.back());
        observers_.pop_back();
        return;
    }
}

void VideoPlayer::Close() {
    state_ = State::Closed;
    wallClock_.Reset();
    position_ = 0;
    videoClock_ = -1;
    frameOverdue_ = false;
    pendingPlay_ = false;
    pendingSeekMs_ = -1;
    decoder_.Close();
}

MediaFormat VideoPlayer::GetInfo() {
    return MediaFormat{.colourLayout = MediaFormat::kLayoutRgba,
                       .frameKind = MediaFormat::kFramePixels,
                       .textureKind = 0,
                       .width = width_,
                       .height = height_,
                       .sixth = 0,
                       .seventh = 1};
}

void VideoPlayer::EndOfStream() {
    // A file that did not tell its duration ends after its last frame.
    if (duration_ <= 0) duration_ = std::max<int64_t>(videoClock_ + frameDuration_, 1);
    PauseAtTheEnd();
}

void VideoPlayer::PauseAtTheEnd() {
    if (state_ == State::Playing) {
        // The sound is not cut: what is still to come reaches its mixer or device to the last sample.
        decoder_.PlayOutSound();
        state_ = State::Paused;
    }
    position_ = duration_;
}

bool VideoPlayer::Update(double time, IMediaPort* port, bool forceDraw) {
    Poll();
    if (state_ == State::Closed || state_ == State::Opening) return false;
    // Paused, the wall clock is read too, so that playing again does not jump.
    const int64_t elapsed = wallClock_.Advance(time);
    const int64_t audioClock = ReadAudioClock();
    const bool audioClockLeads = audioClock >= 0;

    if (state_ == State::Playing) {
        if (audioClockLeads) {
            // The sound may run a little past the stated duration (an encoder's padding): it is
            // played out, the video not ended, until the device has drained it; the wall clock
            // then takes the position on to the duration, where the player pauses.
            position_ = duration_ > 0 ? std::min(audioClock, duration_ - 1) : audioClock;
        } else if (!awaitingFirstFrame_) {
            position_ += elapsed;
        }
        if (!audioClockLeads && duration_ > 0 && position_ > duration_) {
            PauseAtTheEnd();
            if (!forceDraw) return false;
        }
    } else if (!forceDraw) {
        return false;
    }
    const int64_t target = audioClockLeads ? audioClock : position_;

    std::unique_ptr<VideoFrame> held;
    // A frame the decoder was late with is due whatever the clocks say.
    bool overdue = frameOverdue_ && state_ == State::Playing && !audioClockLeads;
    while (videoClock_ < target || overdue) {
        VideoQueueEntry entry = decoder_.PopVideoSample();
        if (entry.frame == nullptr && entry.flags == SampleFlags::None) {
            // The decoder is behind. The position waits at the video clock rather than running on
            // past frames that are not there yet (those would all be dropped once they came), and
            // the next frame stays due: a clock that moves on only once a frame has been drawn (a
            // benchmark's fixed step) would otherwise stand still, its step thrown away.
            if (state_ == State::Playing && !audioClockLeads && videoClock_ >= 0) {
                position_ = std::min(position_, videoClock_);
                frameOverdue_ = true;
            }
            break;
        }
        if (entry.seekNumber != seekNumber_) {
            // From before the latest seek.
            if (entry.frame != nullptr) decoder_.Recycle(std::move(entry.frame));
            continue;
        }
        if (entry.frame != nullptr) {
            if (held != nullptr) decoder_.Recycle(std::move(held));
            if (overdue) {
                // The late frame is shown now: the position moves just past the one before it, so
                // that the next step makes the frame after it due, and none is skipped.
                position_ = std::max(position_, videoClock_ + 1);
                overdue = false;
                frameOverdue_ = false;
            }
            videoClock_ = entry.frame->time;
            held = std::move(entry.frame);
        }
        if (HasFlag(entry.flags, SampleFlags::EndOfStream)) {
            // The last frame is still shown when it came with the end; the sound, when it leads,
            // plays on to its end before the player pauses.
            const bool drawn = held != nullptr && Draw(*held, port);
            if (held != nullptr) decoder_.Recycle(std::move(held));
            if (!(audioClockLeads && state_ == State::Playing)) EndOfStream();
            return drawn;
        }
    }
    // The frame in place is the one due: the position may move on.
    if (held == nullptr) {
        if (videoClock_ >= target && videoClock_ >= 0) awaitingFirstFrame_ = false;
        return false;
    }
    const bool drawn = Draw(*held, port);
    decoder_.Recycle(std::move(held));
    if (drawn) awaitingFirstFrame_ = false;
    return drawn;
}

int64_t VideoPlayer::ReadAudioClock() {
    // With its sound on an output device, the device's clock leads: it counts what has been heard,
    // so the video ends when its sound has been played to the last sample. Once the sound has ended
    // and the device is drained, the frames go on by the wall clock.
    // Until the first frame after a play or seek is shown, the device may still count the old place.
    if (awaitingFirstFrame_) return -1;
    const AudioDecoderNode* node = decoder_.GetAudioNode();
    const AudioConnection* connection = node != nullptr ? node->GetConnection() : nullptr;
    if (connection == nullptr) return -1;
    const int64_t clock = connection->GetClockTime();
    return clock >= 0 && !(decoder_.HasSoundEnded() && connection->IsDrained()) ? clock : -1;
}

bool VideoPlayer::Draw(const VideoFrame& frame, IMediaPort* port) {
    if (port == nullptr) return false;
    port->OnFrame(MediaFrame{.timestamp = frame.time,
                             .data = frame.pixels.data(),
                             .byteLength = static_cast<int32_t>(frame.pixels.size())});
    return true;
}

void VideoPlayer::Play() {
    switch (state_) {
        case State::Closed:
            log::Error("VideoPlayer::Play: Video not opened");
            return;
        case State::Opening:
            pendingPlay_ = true;
            return;
        case State::Paused:
            decoder_.Play();
            state_ = State::Playing;
            // An ended video pauses again at the next update, without waiting for a frame.
            awaitingFirstFrame_ = !HasEnded();
            return;
        case State::Playing:
            return;
    }
}

void VideoPlayer::Pause() {
    if (state_ == State::Opening) pendingPlay_ = false;
    if (state_ != State::Playing) return;
    decoder_.Pause();
    state_ = State::Paused;
}

void VideoPlayer::SeekTo(int32_t ms) {
    if (state_ == State::Opening) {
        pendingSeekMs_ = std::max(ms, 0);
        position_ = static_cast<int64_t>(pendingSeekMs_) * 10000;
        return;
    }
    if (state_ == State::Closed) {
        log::Error("VideoPlayer::CanSeek: Media not open");
        return;
    }
    if (!canSeek_) return;
    position_ = static_cast<int64_t>(ms) * 10000;
    seekNumber_ = decoder_.SetPosition(position_);
    videoClock_ = -1;
    frameOverdue_ = false;
    awaitingFirstFrame_ = true;
}

void VideoPlayer::SetVolume(float volume) {
    if (AudioDecoderNode* node = decoder_.GetAudioNode(); node != nullptr) node->SetVolume(volume);
}

float VideoPlayer::GetVolume() {
    AudioDecoderNode* node = decoder_.GetAudioNode();
    return node != nullptr ? node->GetVolume() : 0.0f;
}

AudioNode* VideoPlayer::HasAudio() {
    AudioDecoderNode* node = decoder_.GetAudioNode();
    return node != nullptr ? node->GetHandle() : nullptr;
}

}  // namespace talvo::media
