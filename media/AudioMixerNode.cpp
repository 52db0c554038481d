/*
 * Runs one mixing thread per mixer on an absolute 50 ms schedule. Each turn, under lock_, Mix sums
 * every source queue into a zeroed buffer and Run hands it to the connected output node, stamped
 * in raw counter ticks. Sources add and remove their queues from other threads through
 * AddInputQueue and RemoveInputQueue, also under lock_. The thread must be stopped before the
 * queues are freed, as the destructor does.
 */
#include "media/AudioMixerNode.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "foundation/clock/Clock.h"
#include "foundation/log/Log.h"
#include "media/AudioOutputNode.h"
#include "engine/media/MediaPort.h"

namespace talvo::media {

// With a counter of 1,000,000 ticks a second, 2400 frames at 48000 Hz make a period of 50000
// ticks.
AudioMixerNode::AudioMixerNode(const AudioFormat* format, MixerThreadStart start)
    : AudioNodeImpl(AudioNodeKind::Mixer),
      format_(format),
      startThreshold_(static_cast<uint32_t>(static_cast<float>(format->sampleRate) * 0.065f)),
      periodTicks_(static_cast<int64_t>(static_cast<double>(format->framesPerBuffer) /
                                        static_cast<double>(format->sampleRate) *
                                        static_cast<double>(Clock::CounterFrequency()))) {
    if (start == MixerThreadStart::Now) StartThread();
}

AudioMixerNode::~AudioMixerNode() {
    StopThread();
    queues_.clear();
}

SampleQueue* AudioMixerNode::AddInputQueue() {
    // Half a second of floats: 2 channels at 48000 Hz give 48000.
    const auto size = static_cast<uint32_t>(
        static_cast<int32_t>(static_cast<float>(format_->channels * format_->sampleRate) * 0.5f));
    auto queue = std::make_unique<SampleQueue>(size);
    SampleQueue* result = queue.get();
    std::lock_guard<SpinLock> hold(lock_);
    queues_.push_back(std::move(queue));
    return result;
}

bool AudioMixerNode::RemoveInputQueue(SampleQueue* queue) {
    // Declared outside the block so the queue is freed only after the spin lock is released.
    std::unique_ptr<SampleQueue> removed;
    {
        std::lock_guard<SpinLock> hold(lock_);
        auto it = std::find_if(queues_.begin(), queues_.end(), [&](const auto& q) { return q.get() == queue; });
        if (it == queues_.end()) return false;
        removed = std::move(*it);
        queues_.erase(it);
    }
    return true;
}

bool AudioMixerNode::Connect(AudioNodeImpl& downstream) {
    if (downstream.GetKind() != AudioNodeKind::Output) return false;
    std::lock_guard<SpinLock> hold(lock_);
    downstream_ = static_cast<AudioOutputNodeImpl*>(&downstream);
    return true;
}

void AudioMixerNode::Disconnect(AudioNodeImpl& downstream) {
    if (downstream.GetKind() != AudioNodeKind::Output) return;
    std::lock_guard<SpinLock> hold(lock_);
    downstream_ = nullptr;
}

void AudioMixerNode::StartThread() {
    // A second call finds running_ already true and starts nothing.
    if (running_.exchange(true)) return;
    thread_ = std::thread([this] { Run(); });
    threadHandle_.store(thread_.native_handle());
}

void AudioMixerNode::StopThread() {
    {
        // Set under wakeMutex_ so a waiter cannot test the predicate and then miss the notify.
        std::lock_guard<std::mutex> hold(wakeMutex_);
        running_.store(false);
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id()) {
            log::Error("AudioMixerNode::StopThread: the mixing thread cannot join itself");
            return;
        }
        thread_.join();
    }
}

double AudioMixerNode::GetThreadCpuMs() const {
    if (!thread_.joinable()) return 0.0;
    clockid_t clock{};
    if (pthread_getcpuclockid(threadHandle_.load(), &clock) != 0) return 0.0;
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return 0.0;
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

bool AudioMixerNode::Mix(float* buffer) {
    std::memset(buffer, 0, static_cast<size_t>(format_->bytesPerBuffer));
    const auto wanted = static_cast<uint32_t>(format_->SamplesPerBuffer());
    bool sounded = false;
    for (const auto& queue : queues_) {
        const uint32_t available = queue->Available();
        const uint32_t even = available & ~1u;
        const uint32_t n = std::min(wanted, even);
        // At 48000 Hz wanted is 4800. A new queue holding 3200 floats is written from float 1600
        // on, so it ends at the buffer's end.
        if (!queue->IsPrimed()) {
            if (even < startThreshold_) continue;
            queue->SetPrimed();
            // A starting source ends exactly at the buffer's end: no gap before its next buffer.
            queue->AddTo(buffer + (wanted - n), n);
        } else {
            queue->AddTo(buffer, n);
        }
        // Only primed queues count, including one primed this turn; a queue still below the
        // threshold does not.
        if (available >= 2) sounded = true;
    }
    return sounded;
}

void AudioMixerNode::Run() {
    std::vector<float> buffer(static_cast<size_t>(format_->SamplesPerBuffer()), 0.0f);
    const double periodMs =
        static_cast<double>(format_->framesPerBuffer) / (static_cast<double>(format_->sampleRate) / 1000.0);
    const double start = Clock::NowMs();
    int64_t turn = 0;
    int64_t timestamp = -1;
    while (running_.load()) {
        // An absolute schedule: a late turn does not push back the ones after it.
        const double target = start + static_cast<double>(turn) * periodMs;
        // One wake-up a period: waking every millisecond cost more CPU than the mixing itself.
        // StopThread wakes the wait at once.
        for (double now = Clock::NowMs(); now < target && running_.load(); now = Clock::NowMs()) {
            // After a spurious wake-up the loop reads the clock again and waits out the rest of
            // the period.
            std::unique_lock<std::mutex> wait(wakeMutex_);
            wake_.wait_for(wait, std::chrono::duration<double, std::milli>(target - now),
                           [this] { return !running_.load(); });
        }
        if (!running_.load()) break;
        // Held across Mix and PutFrame, so the queues and downstream_ cannot change in the middle
        // of a turn.
        std::lock_guard<SpinLock> hold(lock_);
        if (downstream_ != nullptr) {
            const bool sounded = Mix(buffer.data());
            // timestamp stays -1 until a source sounds. From then on a buffer goes out every turn,
            // silent ones too.
            if (sounded || timestamp != -1) {
                // The first stamp is one period back from now, and each later one adds exactly one
                // period, so late wake-ups do not shift the stamps.
                if (timestamp == -1) timestamp = Clock::RawCounter() - periodTicks_;
                downstream_->PutFrame(MediaFrame{timestamp, buffer.data(), format_->bytesPerBuffer});
                timestamp += periodTicks_;
            }
        }
        ++turn;
    }
    // Queues are reset on exit, so every source must reach the start threshold again after a
    // restart.
    std::lock_guard<SpinLock> hold(lock_);
    for (const auto& queue : queues_) queue->Reset();
}

}  // namespace talvo::media
