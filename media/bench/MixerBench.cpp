// The mixer's CPU use while it plays four sources, as a share of one core: the mixing thread's
// CPU time against the wall time of the same run (the named baseline is one core kept busy for
// that time). Four 48 kHz sines are fed in real time by one producer thread into the mixer's
// queues; the mix goes to an output node whose port only counts the frames.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "foundation/clock/Clock.h"
#include "media/AudioMixerNode.h"
#include "media/AudioOutputNode.h"

namespace talvo::media {
namespace {

class CountingPort final : public IMediaPort {
public:
    MediaPortFormat GetFormat() const override { return {}; }
    IAudioSink* GetAudioSink(int32_t) override { return nullptr; }
    void OnFrame(const MediaFrame& frame) override {
        frames.fetch_add(1);
        bytes.fetch_add(frame.byteLength);
    }
    std::atomic<int64_t> frames{0};
    std::atomic<int64_t> bytes{0};
};

void BM_MixerFourSources(benchmark::State& state) {
    const AudioFormat format = MakeAudioFormat(48000);
    constexpr int kSources = 4;
    const double seconds = 3.0;
    for (auto _ : state) {
        CountingPort port;
        AudioOutputNodeImpl output(&port);
        AudioMixerNode mixer(&format);
        std::vector<SampleQueue*> queues;
        for (int i = 0; i < kSources; ++i) queues.push_back(mixer.AddInputQueue());
        (void)mixer.Connect(output);

        // One producer keeps each queue about 100 ms ahead, as a decoder would.
        std::atomic<bool> stop{false};
        std::thread producer([&] {
            std::vector<std::vector<float>> sines(kSources);
            for (int s = 0; s < kSources; ++s) {
                sines[s].resize(static_cast<size_t>(format.sampleRate) * 2);
                for (size_t i = 0; i < sines[s].size() / 2; ++i) {
                    const auto v = static_cast<float>(
                        0.2 * std::sin(2.0 * std::numbers::pi * (220.0 * (s + 1)) * static_cast<double>(i) / format.sampleRate));
                    sines[s][i * 2] = v;
                    sines[s][i * 2 + 1] = v;
                }
            }
            std::vector<size_t> positions(kSources, 0);
            const uint32_t ahead = static_cast<uint32_t>(format.sampleRate) * 2 / 10;
            while (!stop.load()) {
                for (int s = 0; s < kSources; ++s) {
                    const uint32_t have = queues[s]->Capacity() - 1 - queues[s]->FreeSpace();
                    if (have >= ahead) continue;
                    uint32_t want = std::min<uint32_t>(ahead - have, 4800);
                    want = std::min<uint32_t>(want, static_cast<uint32_t>(sines[s].size() - positions[s]));
                    positions[s] = (positions[s] + queues[s]->Write(sines[s].data() + positions[s], want)) % sines[s].size();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });

        const double cpuBefore = mixer.GetThreadCpuMs();
        const double wallBefore = Clock::NowMs();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double cpuMs = mixer.GetThreadCpuMs() - cpuBefore;
        const double wallMs = Clock::NowMs() - wallBefore;
        stop.store(true);
        producer.join();
        mixer.Disconnect(output);

        state.SetIterationTime(wallMs / 1000.0);
        state.counters["mixer_cpu_ms"] = cpuMs;
        state.counters["one_core_ms"] = wallMs;
        state.counters["share_of_one_core_pct"] = 100.0 * cpuMs / wallMs;
        state.counters["buffers_out"] = static_cast<double>(port.frames.load());
    }
}
BENCHMARK(BM_MixerFourSources)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talvo::media

BENCHMARK_MAIN();
