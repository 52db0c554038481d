#pragma once
// A lock-free ring of float samples between one producer (a decoder or a capture callback) and
// one consumer (the mixing thread). One slot stays empty so that full and empty differ; samples
// that do not fit are dropped.

#include <atomic>
#include <cstdint>
#include <vector>

namespace talvo::media {

class SampleQueue {
public:
    // Room for `size` samples.
    explicit SampleQueue(uint32_t size);
    SampleQueue(const SampleQueue&) = delete;
    SampleQueue& operator=(const SampleQueue&) = delete;

    // Producer: copies as many of `count` samples as fit; returns how many.
    uint32_t Write(const float* samples, uint32_t count);
    uint32_t FreeSpace() const;

    // Consumer.
    uint32_t Available() const;
    // Adds the next `count` samples (at most Available()) onto `destination`.
    void AddTo(float* destination, uint32_t count);

    // Empties the ring and clears primed; the producer must not write meanwhile or the
    // samples it writes may be lost.
    void Reset();

    // The mixer has started taking samples from this queue (consumer-side state).
    bool IsPrimed() const { return primed_; }
    void SetPrimed() { primed_ = true; }

    uint32_t Capacity() const { return capacity_; }

private:
    alignas(64) std::atomic<uint32_t> write_{0};
    alignas(64) std::atomic<uint32_t> read_{0};
    alignas(64) uint32_t capacity_;
    bool primed_ = false;
    std::vector<float> buffer_;
};

}  // namespace talvo::media
