#include "media/video/VideoPlayer.h"

#include <cmath>

#include "foundation/log/Log.h"
#include "media/AudioConnection.h"
#include "media/AudioEngineImpl.h"

namespace talvo::media {

void VideoPlayer::Open(const std::string& path) {
    // A second open over a running decoder would leave its thread behind.
    if (decoder_.IsRunning()) Close();
    state_ = State::Closed;
    failed_ = false;
    path_ = path;

    MediaSource::OpenError error = MediaSource::OpenError::None;
    std::string message;
    source_ = MediaSource::Open(path, error, message);
    if (source_ == nullptr) {
        switch (error) {
            case MediaSource::OpenError::NoVideoStream:
                log::Error("VideoPlayer::Open: No video stream: %s", message);
                break;
            case MediaSource::OpenError::NoVideoDecoder:
                log::Error("ConfigureVideoDecoder: Failed to set output type: %s", message);
                break;
            case MediaSource::OpenError::TooLarge:
                log::Error("VideoPlayer::Open: the %s picture is larger than %d on a side: %s", message,
                           MediaSource::kMaxPictureSide, path);
                break;
            default:
                log::Error("VideoPlayer::Open: %s %s", message, path);
                break;
        }
        failed_ = true;
        NotifyObservers(false);
        return;
    }
    width_ = source_->GetWidth();
    height_ = source_->GetHeight();
    duration_ = source_->GetDuration();
    // Sound only with a running audio engine; a file without sound plays silently.
    const bool withSound = audio_ != nullptr && audio_->GetFloatPCMMediaType().has_value() &&
                           source_->SelectAudio(audio_->GetFormat());
    decoder_.Start(source_.get(), withSound);
    state_ = State::Paused;
    NotifyObservers(true);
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
    clockReference_ = -1;
    position_ = 0;
    frameTime_ = -1;
    decoder_.Close();
    source_.reset();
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

bool VideoPlayer::Update(double time, IMediaPort* port, bool forceDraw) {
    if (state_ == State::Closed) return false;
    const double now = time * 1000.0 * 10000.0;
    if (clockReference_ < 0) clockReference_ = static_cast<int64_t>(now);
    if (state_ == State::Playing) {
        position_ += static_cast<int64_t>(now - static_cast<double>(clockReference_));
        clockReference_ = static_cast<int64_t>(now);
        if (position_ > duration_) {
            Pause();
            position_ = duration_;
            if (!forceDraw) return false;
        }
    } else {
        // Paused: the clock reference follows, so that playing again does not jump.
        clockReference_ = static_cast<int64_t>(now);
        if (!forceDraw) return false;
    }

    int64_t target = position_;
    if (AudioDecoderNode* node = decoder_.GetAudioNode(); node != nullptr) {
        if (AudioConnection* connection = node->GetConnection(); connection != nullptr) {
            const int64_t clock = connection->GetClockTime();
            if (clock >= 0) target = clock;
        }
    }

    std::unique_ptr<VideoFrame> held;
    while (frameTime_ < target) {
        VideoQueueEntry entry = decoder_.PopVideoSample();
        if (held != nullptr) decoder_.Recycle(std::move(held));
        if (entry.frame != nullptr) {
            frameTime_ = entry.frame->time;
            held = std::move(entry.frame);
        }
        if (HasFlag(entry.flags, SampleFlags::EndOfStream)) {
            Pause();
            position_ = duration_;
            if (held != nullptr) decoder_.Recycle(std::move(held));
            return false;
        }
        // Nothing decoded yet (or a failed read): nothing is drawn; frames that were late are gone.
        if (held == nullptr) return false;
    }
    if (held == nullptr) return false;
    const bool drawn = Draw(*held, port);
    decoder_.Recycle(std::move(held));
    return drawn;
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
        case State::Paused:
            decoder_.Play();
            state_ = State::Playing;
            return;
        case State::Playing:
            return;
    }
}

void VideoPlayer::Pause() {
    if (state_ != State::Playing) return;
    decoder_.Pause();
    state_ = State::Paused;
}

void VideoPlayer::SeekTo(int32_t ms) {
    if (source_ == nullptr) {
        log::Error("VideoPlayer::CanSeek: Media not open");
        return;
    }
    if (!source_->CanSeek()) return;
    position_ = static_cast<int64_t>(ms) * 10000;
    (void)decoder_.SetPosition(position_);
    frameTime_ = -1;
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
