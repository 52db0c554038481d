#include "media/AudioConnection.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "foundation/log/Log.h"

namespace talvo::media {
namespace {

// The device's queue counts as full beyond eight engine buffers (400 ms): enough sound ahead to
// ride over a writer that comes late on a loaded machine. The clock counts what was played, so a
// deep queue costs no lip sync.
constexpr int32_t kThrottleBuffers = 8;
// A writer never waits longer than this for room, so a stalled device cannot hang it.
constexpr auto kMaxThrottleWait = std::chrono::seconds(2);

}  // namespace

AudioConnection::AudioConnection(const AudioFormat* engineFormat) : format_(engineFormat) {}

AudioConnection::~AudioConnection() { Teardown(); }

bool AudioConnection::Init(const std::optional<std::string>& deviceId) {
    if (!deviceId) return true;
    SDL_AudioSpec wanted{};
    wanted.freq = format_->sampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = static_cast<Uint8>(format_->channels);
    wanted.samples = 1024;
    SDL_AudioSpec obtained{};
    // The device may keep its own rate and channel count; we convert to them ourselves.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(
        nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device == 0) {
        log::Error("AudioConnection::Init: failed to open audio device: %s", SDL_GetError());
        return false;
    }
    device_ = device;
    obtained_ = obtained;
    if (NeedsResampler(format_->sampleRate, format_->channels, obtained.freq, obtained.channels)) {
        auto resampler = std::make_unique<AudioResampler>();
        if (!resampler->Init(format_->sampleRate, format_->channels, obtained.freq, obtained.channels)) {
            log::Error("AudioConnection::Init: failed to init AudioResampler");
            return false;
        }
        resampler_ = std::move(resampler);
    }
    clockRate_.store(obtained.freq);
    clockFrameBytes_.store(static_cast<int32_t>(obtained.channels) * 4);
    throttleBytes_.store(static_cast<uint32_t>(format_->framesPerBuffer) * kThrottleBuffers *
                         static_cast<uint32_t>(obtained.channels) * 4u);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioConnection::Teardown() {
    resampler_.reset();
    if (device_ != 0) {
        clockDevice_.store(0);
        throttleBytes_.store(0);
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    obtained_ = SDL_AudioSpec{};
}

bool AudioConnection::Reinit(const std::optional<std::string>& deviceId) {
    std::lock_guard<SpinLock> hold(lock_);
    Teardown();
    const bool ok = Init(deviceId);
    RestartClockIfRunning();
    return ok;
}

void AudioConnection::RestartClockIfRunning() {
    if (running_) clockStartPending_ = true;
}

void AudioConnection::StartStream() {
    std::lock_guard<SpinLock> hold(lock_);
    running_ = true;
    if (device_ != 0) clockStartPending_ = true;
}

void AudioConnection::StopStream() {
    std::lock_guard<SpinLock> hold(lock_);
    running_ = false;
    if (device_ != 0) {
        clockStartPending_ = false;
        // Stopping the clock stops the sound: what is queued is dropped.
        clockDevice_.store(0);
        SDL_ClearQueuedAudio(device_);
    }
}

bool AudioConnection::HasRoom() const {
    const SDL_AudioDeviceID device = clockDevice_.load();
    const uint32_t limit = throttleBytes_.load();
    // Before the clock starts (the first write after a start) the queue is cleared anyway.
    return device == 0 || limit == 0 || SDL_GetQueuedAudioSize(device) <= limit;
}

void AudioConnection::PutFrame(const float* samples, int32_t sampleCount, int64_t time, Throttle throttle) {
    if (sampleCount <= 0) return;
    // Throttling: wait for room outside the lock, so that a rebuild is never held up by it. A
    // device that was closed meanwhile reports nothing queued and ends the wait.
    SDL_AudioDeviceID device = 0;
    Uint32 limit = 0;
    {
        std::lock_guard<SpinLock> hold(lock_);
        if (device_ == 0 || !running_) return;
        device = device_;
        limit = throttleBytes_.load();
    }
    const auto deadline = std::chrono::steady_clock::now() + kMaxThrottleWait;
    while (throttle == Throttle::Wait && SDL_GetQueuedAudioSize(device) > limit &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::lock_guard<SpinLock> hold(lock_);
    if (device_ == 0 || !running_) return;
    const float* out = samples;
    size_t outSamples = static_cast<size_t>(sampleCount);
    if (resampler_) {
        converted_.clear();
        if (!resampler_->Process(samples, sampleCount / format_->channels, converted_)) return;
        out = converted_.data();
        outSamples = converted_.size();
    }
    if (clockStartPending_) {
        clockStartPending_ = false;
        clockStart_.store(time);
        framesHandedOver_.store(0);
        // What is still queued from before belongs to the old stream.
        SDL_ClearQueuedAudio(device_);
        clockDevice_.store(device_);
    }
    if (outSamples == 0) return;
    if (SDL_QueueAudio(device_, out, static_cast<Uint32>(outSamples * sizeof(float))) != 0) {
        log::Error("AudioConnection::PutFrame: failed to write sample: %s", SDL_GetError());
        return;
    }
    framesHandedOver_.fetch_add(outSamples / static_cast<size_t>(obtained_.channels));
}

bool AudioConnection::IsDrained() const {
    const SDL_AudioDeviceID device = clockDevice_.load();
    return device == 0 || SDL_GetQueuedAudioSize(device) == 0;
}

int64_t AudioConnection::GetClockTime() const {
    const SDL_AudioDeviceID device = clockDevice_.load();
    const int64_t start = clockStart_.load();
    if (device == 0 || start < 0) return start;
    const int32_t rate = clockRate_.load();
    const auto queuedFrames = static_cast<uint64_t>(SDL_GetQueuedAudioSize(device)) /
                              static_cast<uint64_t>(clockFrameBytes_.load());
    const uint64_t handed = framesHandedOver_.load();
    const uint64_t played = handed > queuedFrames ? handed - queuedFrames : 0;
    return start + static_cast<int64_t>(played) * 10000000 / rate;
}

}  // namespace talvo::media
