#pragma once
// A job system of one worker and its main-thread scheduler, installed as the process's job system
// from Start to Stop. The test's thread plays the main thread: completions run when it settles.

#include "foundation/jobs/JobSystem.h"
#include "foundation/scheduler/EngineScheduler.h"
#include "foundation/testing/TestJobs.h"

namespace talvo::testing {

class TestJobSystem {
public:
    void Start() {
        previous_ = JobSystem::SetInstance(&jobs_);
        jobs_.Start(&main_, JobSystemParams{});
    }
    // Puts back the job system that was installed before, unless it changed meanwhile.
    void Stop() {
        jobs_.Stop();
        main_.Shutdown();
        JobSystem::SetInstance(previous_ == &jobs_ ? nullptr : previous_);
    }
    // Runs completions until the job system has nothing left; false when that takes too long.
    bool Settle() {
        return WaitFor([&] {
            main_.Flush();
            return jobs_.IsIdle() && main_.IsIdle();
        });
    }

    JobSystem& Jobs() { return jobs_; }
    EngineScheduler& Main() { return main_; }

private:
    JobSystem jobs_;
    EngineScheduler main_;
    IJobSystem* previous_ = nullptr;
};

}  // namespace talvo::testing
