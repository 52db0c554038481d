/*
 * A ring with one producer and one consumer: the producer alone moves write_ and the consumer
 * alone moves read_. Each side reads the other's index with acquire and publishes its own with
 * release after touching the slots. Indices run modulo capacity_, so equal indices mean empty.
 */
#include "media/SampleQueue.h"

#include <algorithm>
#include <cstring>

namespace talvo::media {

// One slot extra: SampleQueue(4) has capacity 5 and holds at most 4 samples.
SampleQueue::SampleQueue(uint32_t size) : capacity_(size + 1), buffer_(capacity_, 0.0f) {}

uint32_t SampleQueue::FreeSpace() const {
    const uint32_t read = read_.load(std::memory_order_acquire);
    const uint32_t write = write_.load(std::memory_order_relaxed);
    // With capacity 5, read at 1 and write at 3: (1+5-3-1)%5 = 2 slots free.
    return (read + capacity_ - write - 1) % capacity_;
}

uint32_t SampleQueue::Available() const {
    const uint32_t write = write_.load(std::memory_order_acquire);
    const uint32_t read = read_.load(std::memory_order_relaxed);
    return (write + capacity_ - read) % capacity_;
}

uint32_t SampleQueue::Write(const float* samples, uint32_t count) {
    const uint32_t n = std::min(FreeSpace(), count);
    uint32_t write = write_.load(std::memory_order_relaxed);
    // The copy splits at the end of the buffer; without a wrap the second memcpy copies zero
    // bytes.
    const uint32_t first = std::min(n, capacity_ - write);
    std::memcpy(buffer_.data() + write, samples, first * sizeof(float));
    std::memcpy(buffer_.data(), samples + first, (n - first) * sizeof(float));
    write += n;
    if (write >= capacity_) write -= capacity_;
    // Published only after the copy, so the consumer never reads a slot before its sample.
    write_.store(write, std::memory_order_release);
    return n;
}

void SampleQueue::AddTo(float* destination, uint32_t count) {
    uint32_t read = read_.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < count; ++i) {
        // Adds rather than copies, so several queues can be mixed into one buffer.
        destination[i] += buffer_[read];
        if (++read == capacity_) read = 0;
    }
    read_.store(read, std::memory_order_release);
}

void SampleQueue::Reset() {
    write_.store(0, std::memory_order_release);
    read_.store(0, std::memory_order_release);
    primed_ = false;
}

}  // namespace talvo::media
