/*
 * Drives JobScheduler directly with a manual clock, so each choice of job can be checked step by
 * step without threads. The fixture builds a scheduler with one forced-turn interval per level and
 * a completion callback that records each job's name and level. RunOne hands the scheduler an
 * executor that runs the job and then advances the clock, so time passes inside jobs. Probe jobs
 * append their name to a shared probe, and that list gives the order in which jobs ran. The last
 * test uses a JobQueue on its own, without the scheduler.
 */
#include "foundation/jobs/JobScheduler.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/clock/ManualClock.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TestJobs.h"

namespace talvo {
namespace {

using testing::MakeProbeJob;
using testing::Probe;

class JobSchedulerTest : public ::testing::Test {
protected:
    // The intervals 0, 100 and 2000 ms are the spacing of forced turns that the first test
    // measures for levels 0, 1 and 2. The callback is not reached for a job its executor
    // cancelled, as JobCancelledWhileExecutingIsNotHandedOn shows.
    JobSchedulerTest()
        : scheduler({0.0, 100.0, 2000.0},
                    [this](detail::JobPtr job, int32_t level) { completed.emplace_back(job->GetName(), level); },
                    clock) {}

    // Returns nullptr instead of a queue when the id is already taken, so tests that chain it into
    // Fill need fresh ids.
    JobQueue* Queue(int32_t id, int32_t priority, const std::string& name) {
        return scheduler.CreateQueue(id, priority, name);
    }
    void Fill(JobQueue* queue, int count) {
        // Each job is named after its queue, so the probe's list shows which queue served each
        // turn.
        for (int i = 0; i < count; ++i) queue->Push(MakeProbeJob(queue->GetName(), probe));
    }
    // Runs one job; the executor runs it and lets `stepMs` pass.
    bool RunOne(double stepMs = 0.0) {
        // Passes on the scheduler's answer, which is false when nothing was started, for instance
        // while paused with no step left.
        return scheduler.RunOne([&](detail::Job& job) {
            job.Execute();
            clock.Advance(stepMs);
        });
    }
    // Returns the probe's whole list so far, not only the jobs of these n runs.
    // PauseAndSingleSteps relies on this when it expects 3 after two more runs.
    std::vector<std::string> RunTimes(int n) {
        for (int i = 0; i < n; ++i) RunOne();
        return probe->Executed();
    }

    ManualClock clock;
    std::shared_ptr<Probe> probe = std::make_shared<Probe>();
    std::vector<std::pair<std::string, int32_t>> completed;
    // Declared last because members are constructed in declaration order, so clock and completed
    // already exist when the constructor hands them to the scheduler.
    JobScheduler scheduler;
};

TEST_F(JobSchedulerTest, LaterLevelsGetAForcedTurnOnceTheirIntervalPassed) {
    Fill(Queue(1, 0, "L0"), 300);
    Fill(Queue(2, 1, "L1"), 300);
    Fill(Queue(3, 2, "L2"), 300);
    std::map<std::string, std::vector<double>> takenAt;
    // Each run takes 10 ms, so 220 runs start at 0, 10, ... 2190 ms, and each start time is filed
    // under the queue that served it.
    for (int i = 0; i < 220; ++i) {
        const double now = clock.NowMs();
        ASSERT_TRUE(RunOne(10.0));
        takenAt[probe->Executed().back()].push_back(now);
    }
    std::vector<double> level1;
    // Level 1 gets a forced turn every 100 ms: 100, 200, ... 1900, which makes 19 turns.
    for (double t = 100.0; t <= 1900.0; t += 100.0) level1.push_back(t);
    // At 2000 ms both are overdue and level 2 goes first; level 1 follows right after.
    level1.insert(level1.end(), {2010.0, 2110.0});
    // After 2010 the next level-1 turn is at 2110, not 2100, so the 100 ms are counted from when
    // the level was last served.
    EXPECT_EQ(takenAt["L1"], level1);
    EXPECT_EQ(takenAt["L2"], std::vector<double>{2000.0});
    // Every other run went to level 0: 220 - 21 - 1 = 198 runs.
    EXPECT_EQ(takenAt["L0"].size(), 220u - level1.size() - 1u);
    EXPECT_EQ(completed.size(), 220u);
    // Run 200 started at 2000 ms, which is the level-2 turn. The callback reports the job's kind
    // name and its level, not the queue's name.
    EXPECT_EQ(completed[200], (std::pair<std::string, int32_t>{"ProbeJob", 2}));
}

TEST_F(JobSchedulerTest, QueuesOfALevelTakeTurns) {
    Fill(Queue(1, 0, "A"), 4);
    Fill(Queue(2, 0, "B"), 4);
    // Two queues of one level alternate even though both still hold jobs.
    EXPECT_EQ(RunTimes(4), (std::vector<std::string>{"A", "B", "A", "B"}));

    // A null completion callback is accepted. Queue A stays empty, so the cursor has to skip it.
    JobScheduler other({0.0}, nullptr, clock);
    other.CreateQueue(1, 0, "A");
    JobQueue* b = other.CreateQueue(2, 0, "B");
    JobQueue* c = other.CreateQueue(3, 0, "C");
    auto seen = std::make_shared<Probe>();
    for (int i = 0; i < 6; ++i) {
        b->Push(MakeProbeJob("B", seen));
        c->Push(MakeProbeJob("C", seen));
    }
    // The cursor moves by one per job whichever queue served it.
    for (int i = 0; i < 6; ++i) other.RunOne([](detail::Job& job) { job.Execute(); });
    // Trace: the cursor is at A, which is empty, so B serves and the cursor moves to B. B serves
    // again and the cursor moves to C. C serves and the cursor wraps to A. Then the three steps
    // repeat.
    EXPECT_EQ(seen->Executed(), (std::vector<std::string>{"B", "B", "C", "B", "B", "C"}));
}

TEST_F(JobSchedulerTest, DestroyingTheQueueAtTheCursorWrapsIt) {
    Fill(Queue(1, 0, "A"), 3);
    Fill(Queue(2, 0, "B"), 3);
    JobQueue* c = Queue(3, 0, "C");
    Fill(c, 3);
    RunTimes(2);  // cursor now at C, the last of three
    scheduler.DestroyQueue(3);
    EXPECT_EQ(scheduler.FindQueue(3), nullptr);
    // With C gone, the cursor wraps round to A, the first queue.
    EXPECT_EQ(RunTimes(1).back(), "A");
}

TEST_F(JobSchedulerTest, PauseAndSingleSteps) {
    Fill(Queue(1, 0, "L0"), 5);
    Fill(Queue(2, 2, "L2"), 5);
    scheduler.Pause();
    // Paused with no step granted, nothing starts.
    EXPECT_FALSE(RunOne());
    // Two steps before any worker looks still let only one job start.
    scheduler.RunNext();
    scheduler.RunNext();
    clock.Advance(5000.0);  // time spent paused does not make level 2 overdue
    EXPECT_TRUE(RunOne());
    // The single step was used by the previous call.
    EXPECT_FALSE(RunOne());
    EXPECT_EQ(probe->Executed(), std::vector<std::string>{"L0"});

    scheduler.Resume();
    // The 3 counts the L0 job from the step plus the two jobs run after Resume.
    EXPECT_EQ(RunTimes(2).size(), 3u);
}

TEST_F(JobSchedulerTest, AStepWithNothingWaitingIsUsedUp) {
    JobQueue* queue = Queue(1, 0, "Q");
    scheduler.Pause();
    scheduler.RunNext();
    // The step is used up even though no job waited, so the job filled in next waits for another
    // RunNext.
    EXPECT_FALSE(RunOne());
    Fill(queue, 1);
    EXPECT_FALSE(RunOne());
    scheduler.RunNext();
    EXPECT_TRUE(RunOne());
}

TEST_F(JobSchedulerTest, CancelledJobsAreDiscardedAndTheSameCallGoesOn) {
    JobQueue* queue = Queue(1, 0, "Q");
    detail::JobPtr cancelled = MakeProbeJob("cancelled", probe);
    cancelled->Cancel();
    queue->Push(std::move(cancelled));
    queue->Push(MakeProbeJob("next", probe));
    // One call skips the cancelled job without executing it and still starts the next one, so it
    // returns true.
    EXPECT_TRUE(RunOne());
    EXPECT_EQ(probe->Executed(), std::vector<std::string>{"next"});
    // The discarded job no longer counts as waiting.
    EXPECT_TRUE(scheduler.AllQueuesEmpty());
}

TEST_F(JobSchedulerTest, JobCancelledWhileExecutingIsNotHandedOn) {
    Fill(Queue(1, 1, "Q"), 2);
    // The executor cancels the job instead of executing it, and the scheduler then leaves it out
    // of the completion callback.
    scheduler.RunOne([](detail::Job& job) { job.Cancel(); });
    EXPECT_TRUE(completed.empty());
    RunOne();
    // The queue was created with priority 1, and the callback reports level 1.
    EXPECT_EQ(completed, (std::vector<std::pair<std::string, int32_t>>{{"ProbeJob", 1}}));
}

TEST_F(JobSchedulerTest, QueueIdsAreUniqueAndUnknownIdsWarn) {
    log::LogCapture capture;
    ASSERT_NE(Queue(7, 0, "first"), nullptr);
    // A duplicate id is refused and the first queue is kept, as the name check below shows.
    EXPECT_EQ(Queue(7, 1, "second"), nullptr);
    // Destroying an unknown id only warns.
    scheduler.DestroyQueue(8);
    EXPECT_EQ(capture.Messages(log::LogLevel::Warn),
              (std::vector<std::string>{"JobScheduler::CreateQueue: id already exists: 7",
                                        "JobScheduler::DestroyQueue: unknown id: 8"}));
    EXPECT_EQ(scheduler.FindQueue(7)->GetName(), "first");
}

TEST_F(JobSchedulerTest, MoveToFrontOnlyReordersAJobStillWaitingThere) {
    JobQueue* queue = Queue(1, 0, "Q");
    JobQueue* other = Queue(2, 1, "other");
    queue->Push(MakeProbeJob("a", probe));
    queue->Push(MakeProbeJob("b", probe));
    detail::JobPtr last = MakeProbeJob("c", probe);
    detail::Job* c = last.get();
    queue->Push(std::move(last));
    detail::JobPtr elsewhere = MakeProbeJob("elsewhere", probe);
    // c moves ahead of a and b within its own queue.
    queue->MoveToFront(*c);
    other->MoveToFront(*c);  // waits in another queue: nothing happens
    // A job that was never pushed is ignored, and the count stays at 3.
    queue->MoveToFront(*elsewhere);
    EXPECT_EQ(queue->GetJobCount(), 3);
    EXPECT_EQ(RunTimes(3), (std::vector<std::string>{"c", "a", "b"}));
}


// The queue keeps its jobs in a ring that wraps round and grows: order, reordering and ending the
// rest must hold across both.
TEST_F(JobSchedulerTest, AQueueKeepsItsOrderAcrossWrappingAndGrowth) {
    JobQueue queue("Q");
    auto pushNumbered = [&](int from, int to) {
        for (int i = from; i < to; ++i) queue.Push(MakeProbeJob(std::to_string(i), probe));
    };
    auto popAndRun = [&](int n) {
        for (int i = 0; i < n; ++i) queue.Pop()->Execute();
    };
    pushNumbered(0, 50);
    // Ten jobs, 40 to 49, remain, which leaves free slots at the start of the ring.
    popAndRun(40);
    pushNumbered(50, 60);  // wraps round the first ring
    detail::JobPtr wanted = MakeProbeJob("wanted", probe);
    detail::Job* wantedJob = wanted.get();
    queue.Push(std::move(wanted));
    pushNumbered(60, 200);  // grows while wrapped
    queue.MoveToFront(*wantedJob);
    // The count is 50 - 40 + 10 + 1 + 140 = 161. GetWaitingJobs must list the same number.
    EXPECT_EQ(queue.GetJobCount(), 161);
    EXPECT_EQ(queue.GetWaitingJobs().size(), 161u);
    // Runs wanted first, then 40 to 139. Sixty jobs, 140 to 199, stay queued.
    popAndRun(101);
    // The rest end with the queue, unrun; a held reference sees the last of them end.
    detail::JobPtr last = MakeProbeJob("last", probe);
    detail::Job* lastJob = last.get();
    // The extra reference keeps the job object alive past Clear, so HasEnded can still be read.
    // ReleaseRef below drops it.
    lastJob->AddRef();
    queue.Push(std::move(last));
    queue.Clear();
    EXPECT_TRUE(lastJob->HasEnded());
    lastJob->ReleaseRef();
    // After Clear the queue is empty.
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_EQ(queue.GetJobCount(), 0);

    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) expected.push_back(std::to_string(i));
    expected.push_back("wanted");
    for (int i = 40; i < 140; ++i) expected.push_back(std::to_string(i));
    // Jobs ended by Clear never reach the probe.
    EXPECT_EQ(probe->Executed(), expected);
}

}  // namespace
}  // namespace talvo
