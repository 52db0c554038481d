#pragma once
// A snapshot of the job system for its debug panel: the workers, the pause and single-step state,
// and per priority level its queues with the jobs waiting in them. Plain values, taken at once
// under the scheduler's and the queues' locks.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/jobs/JobInputDescription.h"

namespace talvo {

struct WaitingJobStats {
    int32_t id = -1;
    std::string name;  // the job kind's name
    bool cancelled = false;
    JobInputDescription input;
};

struct JobQueueStats {
    std::string name;
    int32_t jobCount = 0;
    // The queue a worker would take the next job from.
    bool isNext = false;
    std::vector<WaitingJobStats> jobs;  // first to run first
};

struct JobLevelStats {
    int32_t jobCount = 0;  // over all its queues
    // Until the level's forced run is due, counted from the scheduler's last run; negative when overdue.
    double nextForcedRunMs = 0.0;
    bool isNext = false;
    std::vector<JobQueueStats> queues;
};

struct JobSystemStats {
    int32_t workerCount = 0;
    // Paused from the debug panel; single steps keep it paused.
    bool paused = false;
    // -1 runs freely, 0 holds every job, n > 0 lets n more jobs start.
    int32_t stepAllowance = -1;
    std::vector<JobLevelStats> levels;  // highest priority first
};

}  // namespace talvo
