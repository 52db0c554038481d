// The job system's statistics snapshot: levels, queues and waiting jobs with their inputs, and
// the pause and single-step state.

#include <gtest/gtest.h>

#include <string>

#include "foundation/jobs/JobSystem.h"
#include "foundation/jobs/UnzipJob.h"
#include "foundation/scheduler/EngineScheduler.h"
#include "foundation/testing/TestJobs.h"

namespace talvo {
namespace {

using testing::PathJob;

// SetUp installs this fixture's system as the global instance before starting it with two workers.
// TearDown stops the workers before shutting the main scheduler down. It then restores the
// previous instance, or null when SetInstance returned this same object, so no pointer to the
// destroyed member remains.
class JobSystemStatsTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = JobSystem::SetInstance(&jobs);
        JobSystemParams params;
        params.number_of_workers = 2;
        jobs.Start(&main, params);
    }
    void TearDown() override {
        jobs.Stop();
        main.Shutdown();
        JobSystem::SetInstance(previous == &jobs ? nullptr : previous);
    }

    EngineScheduler main;
    JobSystem jobs;
    IJobSystem* previous = nullptr;
};

TEST_F(JobSystemStatsTest, ShowsLevelsQueuesAndWaitingJobs) {
    JobSystemStats stats = jobs.GetStats();
    EXPECT_EQ(stats.workerCount, 2);
    EXPECT_FALSE(stats.paused);
    // When not paused, the step allowance reads -1. When paused with no step pending, it reads 0.
    EXPECT_EQ(stats.stepAllowance, -1);

    jobs.PauseWorkers();
    // The two level-0 jobs share the default queue and are listed in the order they were added.
    // The unzip job waits at level 2 and is cancelled, yet it is still listed.
    JobHandle probe = jobs.Add<testing::ProbeJob>(jobs.GetDefaultJobQueue(0), {}, [](int32_t, std::string) {});
    JobHandle path = jobs.Add<PathJob>(jobs.GetDefaultJobQueue(0), Path(Root::None, "/data/a.png"), [](int32_t, bool) {});
    JobHandle unzip = jobs.Add<UnzipJob>(jobs.GetDefaultJobQueue(2), {}, [](int32_t, bool) {});
    unzip.Cancel();

    stats = jobs.GetStats();
    EXPECT_TRUE(stats.paused);
    EXPECT_EQ(stats.stepAllowance, 0);
    ASSERT_EQ(stats.levels.size(), 3u);
    const JobLevelStats& first = stats.levels[0];
    EXPECT_EQ(first.jobCount, 2);
    EXPECT_TRUE(first.isNext);
    ASSERT_EQ(first.queues.size(), 1u);
    EXPECT_EQ(first.queues[0].name, "Default 0 priority queue");
    EXPECT_EQ(first.queues[0].jobCount, 2);
    EXPECT_TRUE(first.queues[0].isNext);
    ASSERT_EQ(first.queues[0].jobs.size(), 2u);
    const WaitingJobStats& probeRow = first.queues[0].jobs[0];
    // Job ids start at 1 after Start.
    EXPECT_EQ(probeRow.id, 1);
    EXPECT_EQ(probeRow.name, "ProbeJob");
    EXPECT_FALSE(probeRow.cancelled);
    EXPECT_TRUE(probeRow.input.IsEmpty()) << "a kind without a description has none";
    const WaitingJobStats& pathRow = first.queues[0].jobs[1];
    EXPECT_EQ(pathRow.id, 2);
    EXPECT_EQ(pathRow.input.label, "filepath");
    EXPECT_EQ(pathRow.input.text, "/data/a.png");

    EXPECT_EQ(stats.levels[1].jobCount, 0);
    EXPECT_FALSE(stats.levels[1].isNext);
    EXPECT_GT(stats.levels[1].nextForcedRunMs, 0.0) << "not due yet";
    ASSERT_EQ(stats.levels[2].queues.size(), 1u);
    ASSERT_EQ(stats.levels[2].queues[0].jobs.size(), 1u);
    const WaitingJobStats& unzipRow = stats.levels[2].queues[0].jobs[0];
    EXPECT_EQ(unzipRow.name, "UnzipJob");
    EXPECT_TRUE(unzipRow.cancelled);
    // Level 0 is marked next, so level 2's queue is not, even though it holds a job.
    EXPECT_FALSE(stats.levels[2].queues[0].isNext);

    // One step lets exactly the first waiting job go; the system stays paused.
    jobs.RunNextJob();
    // A worker takes the step on its own thread, so the test polls until level 0 holds one job.
    ASSERT_TRUE(testing::WaitFor([&] { return jobs.GetStats().levels[0].jobCount == 1; }));
    stats = jobs.GetStats();
    EXPECT_TRUE(stats.paused);
    // The step is used up, and the allowance drops back to 0.
    EXPECT_EQ(stats.stepAllowance, 0);
    ASSERT_EQ(stats.levels[0].queues[0].jobs.size(), 1u);
    EXPECT_EQ(stats.levels[0].queues[0].jobs[0].name, "PathJob");

    jobs.ResumeWorkers();
    stats = jobs.GetStats();
    EXPECT_FALSE(stats.paused);
    EXPECT_EQ(stats.stepAllowance, -1);
}

}  // namespace
}  // namespace talvo
