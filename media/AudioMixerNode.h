#pragma once
// The mixer node: sums its sources' sample queues into one stereo stream on a thread of its own
// and hands a 50 ms buffer each period to the output node connected below it. A source starts
// once its queue holds the start threshold (65 ms), at the very end of a buffer, so that it plays
// without a gap; once the first buffer has gone out one goes out every period, silent or not.

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/sync/SpinLock.h"
#include "media/AudioFormat.h"
#include "media/AudioNode.h"
#include "media/SampleQueue.h"

namespace talvo::media {

class AudioOutputNodeImpl;

enum class MixerThreadStart { Now, Never };

class AudioMixerNode final : public AudioNodeImpl {
public:
    // `format` is the engine's and must outlive the node. `Never` leaves the thread unstarted, for
    // callers that drive Mix themselves.
    explicit AudioMixerNode(const AudioFormat* format, MixerThreadStart start = MixerThreadStart::Now);
    ~AudioMixerNode() override;

    // A new empty queue of half a second (plus the slot that tells full from empty), owned by the mixer until RemoveInputQueue.
    SampleQueue* AddInputQueue();
    // False, changing nothing, for a queue this mixer does not hold.
    [[nodiscard]] bool RemoveInputQueue(SampleQueue* queue);

    // Only an output node is accepted downstream.
    bool Connect(AudioNodeImpl& downstream) override;
    void Disconnect(AudioNodeImpl& downstream) override;

    void StartThread();
    // Stops and joins the mixing thread; every queue is reset, so sources prime again.
    void StopThread();

    // Sums the queues into `buffer` (SamplesPerBuffer floats); true when a source sounded. The
    // mixing thread calls it under the lock once a period.
    bool Mix(float* buffer);

    uint32_t GetStartThreshold() const { return startThreshold_; }
    // One period in Clock::RawCounter ticks.
    int64_t GetPeriodTicks() const { return periodTicks_; }
    // CPU time the mixing thread has used, in milliseconds; 0 when it is not running.
    double GetThreadCpuMs() const;

private:
    void Run();

    const AudioFormat* format_;
    uint32_t startThreshold_;
    int64_t periodTicks_;
    std::atomic<bool> running_{false};
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::thread thread_;
    std::atomic<pthread_t> threadHandle_{};
    SpinLock lock_;
    std::vector<std::unique_ptr<SampleQueue>> queues_;
    AudioOutputNodeImpl* downstream_ = nullptr;
};

}  // namespace talvo::media
