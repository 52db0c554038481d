#pragma once
// Which path sounds play where: every step and action sound starts at its own path position and
// lasts for its path length of positions (counting its own).

#include <cstdint>
#include <vector>

#include "viewer/scene/ZPath.h"

namespace talvo::viewer {

class PathSoundIndex {
public:
    struct Entry {
        ZPathSound sound;
        int32_t serial = 0;  // 0, 1, 2, ... over the whole path in build order
    };

    void Build(const std::vector<PathStep>& steps);
    // Positions in path order: (s, a) is offset[s] + a.
    int32_t GetFlatIndex(int32_t step, int32_t action) const;
    // The sounds that cover the position, by starting position, then in order.
    std::vector<Entry> GetActiveSounds(int32_t step, int32_t action) const;
    // All the others.
    std::vector<Entry> GetInactiveSounds(int32_t step, int32_t action) const;
    // Some sound starts at the position itself.
    bool HasSoundStartingAt(int32_t step, int32_t action) const;
    bool HasSounds() const { return hasSounds_; }

private:
    std::vector<std::vector<Entry>> starting_;  // by flat index
    std::vector<int32_t> offsets_;
    bool hasSounds_ = false;
};

}  // namespace talvo::viewer
