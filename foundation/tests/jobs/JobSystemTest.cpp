/*
 * Exercises JobSystem end to end: jobs added with an owning JobHandle run on worker threads, and
 * their result callbacks run on the main EngineScheduler when the test flushes it. The fixture
 * installs the system as the global instance and adds probe jobs whose callbacks record results
 * and ids. It pumps the main side with Flush until a condition holds, and TearDown stops the
 * workers before the main scheduler shuts down. The tests cover handle ownership (drop, overwrite,
 * release, cancel, move to front), queue creation and destruction, pausing with single steps, Stop
 * and its timeout, and a randomised race of all of these.
 */
#include "foundation/jobs/JobSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "foundation/scheduler/EngineScheduler.h"
#include "foundation/testing/TestJobs.h"

namespace talvo {
namespace {

using testing::Gate;
using testing::Probe;
using testing::ProbeJob;
using testing::WaitFor;

class JobSystemTest : public ::testing::Test {
protected:
    void SetUp() override { previous = JobSystem::SetInstance(&jobs); }
    // Stop must come first, because destroying a running JobSystem aborts, as the death test
    // shows.
    void TearDown() override {
        jobs.Stop();
        main.Shutdown();
        JobSystem::SetInstance(previous == &jobs ? nullptr : previous);
    }

    void Start(int32_t workers = 1) {
        JobSystemParams params;
        params.number_of_workers = workers;
        jobs.Start(&main, params);
    }
    // Fills the job's name and the shared probe into the input and uses the level-0 default queue
    // when no queue is given. The callback records the result and id, then runs onCallback so a
    // test can inspect state from inside the callback.
    JobHandle Add(const std::string& name, ProbeJob::Input input = {}, int32_t queue = -1) {
        input.name = name;
        input.probe = probe;
        if (queue < 0) queue = jobs.GetDefaultJobQueue(0);
        return jobs.Add<ProbeJob>(queue, input, [this](int32_t id, std::string result) {
            callbacks.push_back(result);
            callbackIds.push_back(id);
            if (onCallback) onCallback();
        });
    }
    // Runs the main thread's side until `condition` holds.
    template <class F>
    bool PumpUntil(F condition) {
        return WaitFor([&] {
            // Callbacks only run when the main scheduler is flushed on this thread. Without the
            // flush, the condition could never become true.
            main.Flush();
            return condition();
        });
    }
    bool Settle() {
        // Idle on both sides means no job waits or runs and no completion is left to deliver.
        return PumpUntil([&] { return jobs.IsIdle() && main.IsIdle(); });
    }

    JobSystem jobs;
    EngineScheduler main;
    IJobSystem* previous = nullptr;
    std::shared_ptr<Probe> probe = std::make_shared<Probe>();
    std::vector<std::string> callbacks;
    std::vector<int32_t> callbackIds;
    std::function<void()> onCallback;
};

TEST_F(JobSystemTest, StartNumbersQueuesAndJobsFromOneEveryTime) {
    struct Case {
        int32_t requested;
        const char* message;
    };
    // Both 0 and -3 start one worker.
    const Case cases[] = {{0, "JobSystem::Start initializing 1 workers"},
                          {-3, "JobSystem::Start initializing 1 workers"},
                          {3, "JobSystem::Start initializing 3 workers"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        log::LogCapture capture;
        Start(c.requested);
        EXPECT_EQ(capture.Messages(log::LogLevel::Info), std::vector<std::string>{c.message});
        // The three default queues are numbered 1 to 3 by level. After each Start, the first jobs
        // get ids 1 and 2 again.
        EXPECT_EQ(jobs.GetDefaultJobQueue(0), 1);
        EXPECT_EQ(jobs.GetDefaultJobQueue(1), 2);
        EXPECT_EQ(jobs.GetDefaultJobQueue(2), 3);
        JobHandle first = Add("a");
        JobHandle second = Add("b");
        EXPECT_EQ(first.GetJobId(), 1);
        EXPECT_EQ(second.GetJobId(), 2);
        first.Release();
        second.Release();
        jobs.Stop();
        jobs.Stop();  // a second Stop does nothing
        main.Flush();
    }
}

TEST_F(JobSystemTest, JobsRunOnWorkersAndCompleteOnTheMainThread) {
    Start(2);
    JobHandle handle = Add("a");
    const int32_t id = handle.GetJobId();
    bool validInCallback = true;
    // Records whether the handle is still valid while its callback runs.
    onCallback = [&] { validInCallback = handle.IsValid(); };
    ASSERT_TRUE(handle.IsValid());
    ASSERT_TRUE(PumpUntil([&] { return !callbacks.empty(); }));
    EXPECT_EQ(callbacks, std::vector<std::string>{"a"});
    EXPECT_EQ(callbackIds, std::vector<int32_t>{id});
    // The job ran on a worker, not on the test thread.
    EXPECT_NE(probe->threads[0], std::this_thread::get_id());
    // The handle is already empty during the callback, and its id reads 0 afterwards.
    EXPECT_FALSE(validInCallback);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(handle.GetJobId(), 0);
}

// Posts a part of its work to the main thread while it runs, then ends.
struct PostingJob {
    struct Input {
        std::vector<std::string>* seen = nullptr;
        int32_t priority = 0;
    };
    using Result = bool;
    static constexpr const char* kName = "PostingJob";

    // Runs on a worker and reaches the system through JobSystem::Get, so the fixture's SetInstance
    // must be in place. The result says whether the post was accepted.
    static Result Execute(Input input, const std::atomic<bool>&) {
        std::vector<std::string>* seen = input.seen;
        return JobSystem::Get()->PostToMainThread(MakeLambdaOperation([seen] { seen->push_back("part"); }),
                                                  input.priority);
    }
};

TEST_F(JobSystemTest, APartPostedByARunningJobReachesTheMainThreadBeforeItsCompletion) {
    std::vector<std::string> seen;
    EXPECT_FALSE(jobs.PostToMainThread(MakeLambdaOperation([&] { seen.push_back("early"); }), 0))
        << "no main thread before Start";
    Start(2);
    // For each priority, the main thread must run the posted part before the job's completion
    // callback.
    for (int32_t priority = 0; priority < kJobPriorityCount; ++priority) {
        seen.clear();
        bool posted = false;
        jobs.Add<PostingJob>(jobs.GetDefaultJobQueue(priority), {.seen = &seen, .priority = priority},
                             [&](int32_t, bool result) {
                                 posted = result;
                                 seen.push_back("done");
                             })
            .Release();
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(posted) << priority;
        EXPECT_EQ(seen, (std::vector<std::string>{"part", "done"})) << priority;
    }
}

TEST_F(JobSystemTest, DroppingOrOverwritingAHandleCancelsItsWaitingJob) {
    Start();
    jobs.PauseWorkers();
    // Each dropped or overwritten handle cancels its job, so only kept is executed.
    Add("dropped");  // the temporary handle goes at once
    JobHandle handle = Add("overwritten");
    handle = Add("kept");
    EXPECT_FALSE(jobs.IsIdle());  // cancelled jobs wait until a worker takes and discards them
    jobs.ResumeWorkers();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(probe->Executed(), std::vector<std::string>{"kept"});
    EXPECT_EQ(callbacks, std::vector<std::string>{"kept"});
}

TEST_F(JobSystemTest, AReleasedJobRunsOnWithoutItsOwner) {
    Start();
    JobHandle handle = Add("released");
    // Release gives up ownership. The empty handle can no longer cancel, so Cancel returns false.
    EXPECT_TRUE(handle.Release());
    EXPECT_FALSE(handle.IsValid());
    EXPECT_FALSE(handle.Cancel());
    ASSERT_TRUE(PumpUntil([&] { return !callbacks.empty(); }));
    EXPECT_EQ(callbacks, std::vector<std::string>{"released"});
}

TEST_F(JobSystemTest, AJobCancelledWhileExecutingNeverCompletes) {
    Start();
    auto gate = std::make_shared<Gate>();
    JobHandle handle = Add("running", {.gate = gate});
    // entered reaches 1 once the job is inside Execute, held there by the closed gate on the only
    // worker.
    ASSERT_TRUE(WaitFor([&] { return probe->entered.load() == 1; }));
    EXPECT_FALSE(handle.Cancel());  // it was not cancelled before
    EXPECT_FALSE(handle.IsValid());
    // Opening the gate lets the job end. It saw the cancel flag, and its callback never runs.
    gate->Open();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(probe->sawCancelled);
    EXPECT_TRUE(callbacks.empty());
}

TEST_F(JobSystemTest, AJobCancelledAfterItsCompletionWasPostedNeverCompletes) {
    Start();
    JobHandle handle = Add("done");
    // The main scheduler has work as soon as the job's completion is posted.
    ASSERT_TRUE(WaitFor([&] { return !main.IsIdle(); }));
    EXPECT_TRUE(handle.IsValid());  // finished, but not completed yet
    // Overwriting the handle cancels the job. The queued completion is dropped, and Flush runs
    // nothing.
    handle = JobHandle();
    EXPECT_EQ(main.Flush(), 0);
    EXPECT_TRUE(callbacks.empty());
}

TEST_F(JobSystemTest, MoveToFrontReordersOnlyWaitingJobs) {
    Start();
    auto gate = std::make_shared<Gate>();
    // With one worker, running holds it until the gate opens, so a, b and c wait in that order.
    JobHandle running = Add("running", {.gate = gate});
    ASSERT_TRUE(WaitFor([&] { return probe->entered.load() == 1; }));
    JobHandle a = Add("a");
    JobHandle b = Add("b");
    JobHandle c = Add("c");
    // Moving the waiting c gives nullptr and puts c first, as the executed order below shows.
    EXPECT_EQ(c.MoveToFront(), nullptr);
    EXPECT_NE(running.MoveToFront(), nullptr);  // no longer waiting: unchanged
    gate->Open();
    ASSERT_TRUE(PumpUntil([&] { return callbacks.size() == 4; }));
    EXPECT_EQ(probe->Executed(), (std::vector<std::string>{"running", "c", "a", "b"}));
    EXPECT_EQ(a.MoveToFront(), nullptr);  // completed: the handle is empty
}

TEST_F(JobSystemTest, JobsForUnknownQueuesAreRejected) {
    Start();
    log::LogCapture capture;
    JobHandle first = Add("first");
    JobHandle rejected = Add("rejected", {}, 99);
    JobHandle third = Add("third");
    EXPECT_FALSE(rejected.IsValid());
    EXPECT_EQ(capture.Messages(log::LogLevel::Warn),
              std::vector<std::string>{"JobSystem::AddJob: invalid job queue id: 99"});
    EXPECT_EQ(third.GetJobId(), first.GetJobId() + 2);  // the rejected job used up its id
    ASSERT_TRUE(Settle());
    EXPECT_EQ(callbacks, (std::vector<std::string>{"first", "third"}));
}

TEST_F(JobSystemTest, DestroyingQueues) {
    Start();
    log::LogCapture capture;
    // Default queues cannot be destroyed, so the call only warns.
    jobs.DestroyJobQueue(jobs.GetDefaultJobQueue(1));
    EXPECT_EQ(capture.Messages(log::LogLevel::Warn),
              std::vector<std::string>{
                  "JobSystemBase::DestroyJobQueue: destroying a default job-queue is invalid (queueId=2)"});
    const int32_t queue = jobs.CreateJobQueue(1, "mine");
    // The first created queue gets id 4, after the three default ones.
    EXPECT_EQ(queue, 4);

    // One job of the queue runs, one has finished and waits for the main thread, one waits.
    JobHandle finished = Add("finished", {}, queue);
    ASSERT_TRUE(WaitFor([&] { return !main.IsIdle(); }));
    // untilCancelled keeps this job on the single worker until it is cancelled. entered then
    // counts both jobs that have started.
    JobHandle running = Add("running", {.untilCancelled = true}, queue);
    ASSERT_TRUE(WaitFor([&] { return probe->entered.load() == 2; }));
    JobHandle waiting = Add("waiting", {}, queue);

    // Destroying the queue drops the waiting job, cancels the running one and discards finished's
    // queued completion, so no callback runs.
    jobs.DestroyJobQueue(queue);
    EXPECT_FALSE(waiting.IsValid());
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(probe->sawCancelled);
    EXPECT_TRUE(callbacks.empty());
    // The destroyed id is refused like any unknown one.
    EXPECT_FALSE(Add("late", {}, queue).IsValid());
    EXPECT_TRUE(capture.Contains(log::LogLevel::Warn, "JobSystem::AddJob: invalid job queue id: 4"));
}

TEST_F(JobSystemTest, StopDropsWaitingRunningAndUncompletedJobs) {
    Start();
    JobHandle finished = Add("finished");
    ASSERT_TRUE(WaitFor([&] { return !main.IsIdle(); }));
    JobHandle running = Add("running", {.untilCancelled = true});
    ASSERT_TRUE(WaitFor([&] { return probe->entered.load() == 2; }));
    JobHandle waiting = Add("waiting");

    jobs.Stop();
    EXPECT_TRUE(probe->sawCancelled);  // the worker finished its job after Stop cancelled it
    EXPECT_FALSE(waiting.IsValid());
    EXPECT_FALSE(running.IsValid());
    // Stop also discarded the finished job's completion, so Flush runs nothing.
    EXPECT_EQ(main.Flush(), 0);
    EXPECT_FALSE(finished.IsValid());
    EXPECT_TRUE(callbacks.empty());
    EXPECT_EQ(probe->Executed(), (std::vector<std::string>{"finished", "running"}));

    Start();
    JobHandle again = Add("again");
    // Ids start at 1 again after a new Start.
    EXPECT_EQ(again.GetJobId(), 1);
    ASSERT_TRUE(PumpUntil([&] { return !callbacks.empty(); }));
    EXPECT_EQ(callbacks, std::vector<std::string>{"again"});

    // Stopped, there are no queues: jobs are rejected until the next Start.
    jobs.Stop();
    EXPECT_FALSE(Add("stopped", {}, 1).IsValid());
}

// A job that never looks at its cancel flag cannot hold Stop (and the process's end) for ever:
// its worker is left running, the system stops and starts again without it.
TEST_F(JobSystemTest, StopLeavesAJobThatIgnoresCancellationAfterItsTimeOut) {
    log::LogCapture capture;
    // Stop waits at most 100 ms for running jobs before leaving their workers behind.
    jobs.SetStopTimeoutMs(100);
    Start();
    // The abandoned count is read from the class rather than the instance, so the check compares
    // against its value before this Stop.
    const int32_t abandonedBefore = JobSystem::GetAbandonedWorkerCount();
    auto gate = std::make_shared<Gate>();
    JobHandle stuck = Add("stuck", {.gate = gate});
    ASSERT_TRUE(WaitFor([&] { return probe->entered.load() == 1; }));
    JobHandle waiting = Add("waiting");

    const auto before = std::chrono::steady_clock::now();
    jobs.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error,
                                 "JobSystem::Stop: 1 worker(s) still running after 100 ms (ProbeJob); leaving them"));
    EXPECT_EQ(JobSystem::GetAbandonedWorkerCount(), abandonedBefore + 1);
    EXPECT_FALSE(waiting.IsValid());
    // The stuck job has not ended, so its handle stays valid.
    EXPECT_TRUE(stuck.IsValid());

    // A new start has workers of its own.
    Start();
    JobHandle again = Add("again");
    ASSERT_TRUE(PumpUntil([&] { return !callbacks.empty(); }));
    EXPECT_EQ(callbacks, std::vector<std::string>{"again"});

    // The job left behind ends on its own, unreported.
    gate->Open();
    // Once the gate opens, the left-behind job ends and its handle empties, yet no completion
    // reaches the main thread.
    ASSERT_TRUE(WaitFor([&] { return !stuck.IsValid(); }));
    EXPECT_EQ(main.Flush(), 0);
    EXPECT_EQ(callbacks, std::vector<std::string>{"again"});
}

// Completions still queued on the main thread when their job system is stopped and destroyed are
// deleted unrun later, without reaching the system; the handles still see their jobs end.
TEST(JobSystemLifetime, CompletionsOutliveTheirStoppedJobSystem) {
    EngineScheduler main;
    auto probe = std::make_shared<Probe>();
    int callbacks = 0;
    std::vector<JobHandle> handles;
    {
        JobSystem jobs;
        IJobSystem* previous = JobSystem::SetInstance(&jobs);
        jobs.Start(&main, {});
        for (const char* name : {"a", "b", "c"}) {
            handles.push_back(jobs.Add<ProbeJob>(jobs.GetDefaultJobQueue(0), {.name = name, .probe = probe},
                                                 [&callbacks](int32_t, std::string) { ++callbacks; }));
        }
        // All three jobs have executed. Their completions wait in main, which outlives the system.
        ASSERT_TRUE(WaitFor([&] { return jobs.IsIdle(); }));
        jobs.Stop();
        JobSystem::SetInstance(previous == &jobs ? nullptr : previous);
    }
    EXPECT_EQ(probe->Executed().size(), 3u);
    EXPECT_TRUE(handles[0].IsValid());  // finished, its completion not yet deleted
    EXPECT_EQ(main.Flush(), 0);
    EXPECT_EQ(callbacks, 0);
    for (const JobHandle& handle : handles) EXPECT_FALSE(handle.IsValid());
    handles.clear();  // not running jobs: nothing left to cancel
    main.Shutdown();
}

TEST_F(JobSystemTest, PausedWorkersStartOneJobPerStep) {
    Start(2);
    jobs.PauseWorkers();
    for (const char* name : {"a", "b", "c"}) Add(name).Release();
    // The sleep gives both workers time to start a job if pausing failed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(probe->Executed().empty());
    jobs.RunNextJob();
    ASSERT_TRUE(PumpUntil([&] { return callbacks.size() == 1; }));
    // A second wait shows that the other worker did not start a job from the same step.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(probe->Executed().size(), 1u);
    jobs.ResumeWorkers();
    ASSERT_TRUE(PumpUntil([&] { return callbacks.size() == 3; }));
}

// EXPECT_DEATH matches its pattern against the dying process's stderr, so log messages are sent
// there.
void StderrSink(log::LogLevel, const char*, const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
}

TEST(JobSystemDeathTest, DestroyingARunningJobSystemAborts) {
    // The threadsafe style runs the death test in a freshly started process, which suits code that
    // creates threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern escapes the parentheses because it is a regular expression. The block never
    // calls Stop before the system is destroyed.
    EXPECT_DEATH(
        {
            log::SetSink(&StderrSink);
            EngineScheduler main;
            JobSystem jobs;
            jobs.Start(&main, {});
        },
        "JobSystem::~JobSystem: destructor called without Stop\\(\\) first!");
}

// Many jobs, dropped, released, kept and cancelled at random while queues come and go, workers
// stop and start and another thread adds jobs too: no callback may run twice, none for a job
// its owner dropped, and every released job of an undisturbed round completes.
TEST_F(JobSystemTest, RandomisedOwnershipRaces) {
    // A fixed seed makes every run repeat the same choices.
    std::mt19937 random(20240611);
    std::map<std::string, int> calls;
    std::vector<std::string> mustComplete;
    std::vector<std::string> mustNotComplete;
    for (int round = 0; round < 24; ++round) {
        // Rounds cycle through 1 to 4 workers.
        Start(1 + round % 4);
        // Every third round ends with Stop instead of waiting, so its released jobs may be dropped
        // and are not required to complete.
        const bool disturbed = round % 3 == 2;
        // The extra queue is destroyed later in the round, so released jobs put there are not
        // required to complete either.
        const int32_t extra = jobs.CreateJobQueue(round % 3, "extra");
        std::thread sideAdder([&, round] {
            // Released at once from this thread, as an HTTP transport does with clean-up jobs.
            for (int i = 0; i < 50; ++i) {
                // All side jobs share one name, so they are left out of the exactly-once check
                // below.
                jobs.Add<ProbeJob>(jobs.GetDefaultJobQueue(2), {"side", nullptr, nullptr},
                                   [&calls](int32_t, std::string) { ++calls["side"]; })
                    .Release();
            }
            (void)round;
        });
        std::vector<JobHandle> kept;
        for (int i = 0; i < 200; ++i) {
            const std::string name = "r" + std::to_string(round) + "-" + std::to_string(i);
            // Action 0 drops the handle, 1 releases it, 2 keeps it, and 3 keeps it after moving
            // its job to the front.
            const int action = static_cast<int>(random() % 4);
            // About one job in five goes to the extra queue. The rest go to a random default
            // queue.
            const int32_t queue = random() % 5 == 0 ? extra : jobs.GetDefaultJobQueue(static_cast<int32_t>(random() % 3));
            JobHandle handle = jobs.Add<ProbeJob>(queue, {name, nullptr, nullptr},
                                                  [&calls, name](int32_t, std::string) { ++calls[name]; });
            if (action == 0) {
                handle = JobHandle();
                mustNotComplete.push_back(name);
            } else if (action == 1) {
                handle.Release();
                if (!disturbed && queue != extra) mustComplete.push_back(name);
            } else {
                if (action == 3) handle.MoveToFront();
                kept.push_back(std::move(handle));
            }
            // Flushing now and then delivers completions while jobs are still being added.
            if (i % 40 == 0) main.Flush();
        }
        // Every other kept handle is cancelled. Those jobs may or may not complete, so they join
        // neither list.
        for (size_t k = 0; k < kept.size(); k += 2) kept[k].Cancel();
        jobs.DestroyJobQueue(extra);
        sideAdder.join();
        if (disturbed) {
            jobs.Stop();
        } else {
            ASSERT_TRUE(Settle());
        }
        main.Flush();
        // After a disturbed round this second Stop does nothing. The kept handles go out of scope
        // when the round ends.
        jobs.Stop();
    }
    for (const auto& [name, count] : calls) {
        if (name != "side") {
            // Any named job that completed must have done so exactly once.
            EXPECT_EQ(count, 1) << name;
        }
    }
    for (const std::string& name : mustNotComplete) EXPECT_EQ(calls.count(name), 0u) << name;
    for (const std::string& name : mustComplete) EXPECT_EQ(calls.count(name), 1u) << name;
}

}  // namespace
}  // namespace talvo
