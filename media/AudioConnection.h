#pragma once
// One stream from the graph to the default output device: an SDL audio device in push mode
// (float, stereo where the device allows), fed by PutFrame, converted when the device runs at
// another rate or channel count. Its presentation clock is the time of the first sample written
// after StartStream plus the frames the device has taken since. A connection without a device is
// idle: it accepts samples and discards them.

#include <SDL2/SDL_audio.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/base/NonCopyable.h"
#include "foundation/sync/SpinLock.h"
#include "media/AudioFormat.h"
#include "media/AudioResampler.h"

namespace talvo::media {

class AudioConnection : private NonCopyable {
public:
    // `engineFormat` must outlive the connection.
    explicit AudioConnection(const AudioFormat* engineFormat);
    ~AudioConnection();

    // Opens the default device; without an id (no device) the connection stays idle and this
    // succeeds. On failure what was made is left to Teardown. Init and Teardown do not lock: the
    // maker calls them before anyone else sees the connection, the rebuild under GetLock().
    [[nodiscard]] bool Init(const std::optional<std::string>& deviceId);
    // Closes the device and drops the resampler; the running state stays.
    void Teardown();
    // Teardown and Init under the lock; a running stream restarts its clock at the next sample.
    [[nodiscard]] bool Reinit(const std::optional<std::string>& deviceId);

    void StartStream();
    void StopStream();
    // How a writer meets a device that holds its throttle limit already: it waits (bounded) for
    // room, or, having asked HasRoom first, writes at once (it never waits, so it may hold a lock).
    enum class Throttle { Wait, None };
    // `samples` interleaved floats in the engine's format, `time` in 100-ns ticks.
    void PutFrame(const float* samples, int32_t sampleCount, int64_t time, Throttle throttle = Throttle::Wait);
    // The device holds less than its throttle limit, or takes no sound (no device, stopped): a
    // writer that holds back its sound while this is false loses none and never waits. Any thread.
    bool HasRoom() const;

    // The presentation clock in 100-ns ticks, -1 before it starts. Any thread.
    int64_t GetClockTime() const;
    // Everything handed to the device has been played (or there is no device). Any thread.
    bool IsDrained() const;

    // The engine's format, in which PutFrame takes its samples.
    const AudioFormat& GetFormat() const { return *format_; }
    bool IsIdle() const { return device_ == 0; }
    // The SDL device it writes to, 0 when idle.
    SDL_AudioDeviceID GetDevice() const { return device_; }
    bool IsRunning() const { return running_; }
    bool HasResampler() const { return resampler_ != nullptr; }
    const SDL_AudioSpec& GetDeviceSpec() const { return obtained_; }

    // For the output node's rebuild after a device change: under this lock, Teardown, Init and
    // RestartClockIfRunning.
    SpinLock& GetLock() { return lock_; }
    void RestartClockIfRunning();

private:
    const AudioFormat* format_;
    SpinLock lock_;
    SDL_AudioDeviceID device_ = 0;
    SDL_AudioSpec obtained_{};
    std::unique_ptr<AudioResampler> resampler_;
    std::vector<float> converted_;
    bool running_ = false;
    bool clockStartPending_ = false;
    // The clock: its start time and the device frames handed over since, read without the lock.
    std::atomic<int64_t> clockStart_{-1};
    std::atomic<uint64_t> framesHandedOver_{0};
    std::atomic<SDL_AudioDeviceID> clockDevice_{0};
    std::atomic<int32_t> clockRate_{0};
    std::atomic<int32_t> clockFrameBytes_{8};
    std::atomic<uint32_t> throttleBytes_{0};  // 0 without a device
};

}  // namespace talvo::media
