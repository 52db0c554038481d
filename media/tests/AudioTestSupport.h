#pragma once
// Shared by the media tests: SDL audio on a chosen driver, sines of known frequency, sound files
// made with the ffmpeg program, and a port that keeps what the mixer hands it.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "engine/media/MediaPort.h"

namespace talvo::media::test {

// Chooses SDL's audio driver (and the disk driver's files) for the audio started after it.
inline void UseAudioDriver(const std::string& driver, const std::string& outFile = {}, const std::string& inFile = {}) {
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    if (!outFile.empty()) setenv("SDL_DISKAUDIOFILE", outFile.c_str(), 1);
    if (!inFile.empty()) setenv("SDL_DISKAUDIOFILEIN", inFile.c_str(), 1);
}

// Interleaved stereo sine, both channels alike.
inline std::vector<float> StereoSine(double frequency, int32_t rate, int32_t frames, float amplitude) {
    std::vector<float> samples(static_cast<size_t>(frames) * 2);
    for (int32_t i = 0; i < frames; ++i) {
        const auto value =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / static_cast<double>(rate)));
        samples[static_cast<size_t>(i) * 2] = value;
        samples[static_cast<size_t>(i) * 2 + 1] = value;
    }
    return samples;
}

// A WAV file of 32-bit float stereo samples.
inline std::string FloatWav(const std::vector<float>& samples, int32_t rate) {
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 4);
    std::string wav = "RIFF" + u32(36 + dataBytes) + "WAVE";
    wav += "fmt " + u32(16) + u16(3) + u16(2) + u32(static_cast<uint32_t>(rate)) +
           u32(static_cast<uint32_t>(rate) * 8) + u16(8) + u16(32);
    wav += "data" + u32(dataBytes);
    wav.append(reinterpret_cast<const char*>(samples.data()), dataBytes);
    return wav;
}

inline bool HaveFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

// A one-second stereo sine made by the ffmpeg program with `codec` into `path`.
inline bool MakeSineFile(const std::string& path, const std::string& codec, int frequency, int rate) {
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=" +
                                std::to_string(frequency) + ":sample_rate=" + std::to_string(rate) +
                                ":duration=1 -ac 2 -c:a " + codec + " '" + path + "'";
    return std::system(command.c_str()) == 0;
}

// The frequency of channel 0 from its rising zero crossings, over the given frames.
inline double MeasureFrequency(const std::vector<float>& samples, int32_t rate, size_t firstFrame, size_t frames) {
    int crossings = 0;
    size_t firstCrossing = 0;
    size_t lastCrossing = 0;
    for (size_t i = firstFrame + 1; i < firstFrame + frames && i * 2 < samples.size(); ++i) {
        if (samples[(i - 1) * 2] < 0.0f && samples[i * 2] >= 0.0f) {
            if (crossings == 0) firstCrossing = i;
            lastCrossing = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0.0;
    return (crossings - 1) * static_cast<double>(rate) / static_cast<double>(lastCrossing - firstCrossing);
}

inline std::vector<float> ReadFloats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> floats(bytes.size() / 4);
    std::memcpy(floats.data(), bytes.data(), floats.size() * 4);
    return floats;
}

// The samples that are not exactly zero, in order. A device or a mixer that runs dry for a moment
// fills the gap with silence; everything else must arrive whole and in order.
inline std::vector<float> WithoutSilence(const std::vector<float>& samples) {
    std::vector<float> out;
    for (float s : samples) {
        if (s != 0.0f) out.push_back(s);
    }
    return out;
}

// Waits up to `seconds` for `done`.
inline bool WaitFor(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Keeps every frame the mixer hands over, with its timestamp.
class CollectingPort final : public IMediaPort {
public:
    MediaPortFormat GetFormat() const override { return {}; }
    IAudioSink* GetAudioSink(int32_t) override { return nullptr; }
    void OnFrame(const MediaFrame& frame) override {
        std::lock_guard<std::mutex> hold(mutex_);
        const auto* data = static_cast<const float*>(frame.data);
        samples_.insert(samples_.end(), data, data + frame.byteLength / 4);
        timestamps_.push_back(frame.timestamp);
        receivedAt_.push_back(frameClock_ ? frameClock_() : 0);
    }
    std::vector<float> Samples() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return samples_;
    }
    std::vector<int64_t> Timestamps() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return timestamps_;
    }
    std::vector<int64_t> ReceivedAt() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return receivedAt_;
    }
    size_t FrameCount() const {
        std::lock_guard<std::mutex> hold(mutex_);
        return timestamps_.size();
    }
    void SetClock(std::function<int64_t()> clock) { frameClock_ = std::move(clock); }

private:
    mutable std::mutex mutex_;
    std::vector<float> samples_;
    std::vector<int64_t> timestamps_;
    std::vector<int64_t> receivedAt_;
    std::function<int64_t()> frameClock_;
};

}  // namespace talvo::media::test
