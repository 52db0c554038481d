#pragma once
// The wall clock of a video player: the caller's time, in ticks of 100 ns, read once an update. It
// tells how far the playback position moves on between two updates while no audio clock leads.

#include <cstdint>

namespace talvo::media {

class WallClock {
public:
    // The ticks since the last reading (0 at the first after a reset); `seconds` becomes the last reading.
    int64_t Advance(double seconds) {
        const auto now = static_cast<int64_t>(seconds * 1000.0 * 10000.0);
        const int64_t elapsed = last_ < 0 ? 0 : now - last_;
        last_ = now;
        return elapsed;
    }
    // The next reading starts afresh.
    void Reset() { last_ = -1; }

private:
    int64_t last_ = -1;
};

}  // namespace talvo::media
