#include "foundation/scheduler/EngineScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/jobs/Operation.h"
#include "foundation/clock/ManualClock.h"
#include "foundation/tests/jobs/FakeRunLoop.h"

namespace talvo {
namespace {

using testing::FakeRunLoop;

template <class F>
std::unique_ptr<Operation> Op(F f) {
    return MakeLambdaOperation(std::move(f));
}

// An operation that notes when it runs and when it dies.
class TracedOperation final : public Operation {
public:
    TracedOperation(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    ~TracedOperation() override { log_->push_back("~" + name_); }
    void Execute() override { log_->push_back(name_); }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

class EngineSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { scheduler.SetRunLoop(&loop); }
    void TearDown() override {
        scheduler.Shutdown();
        scheduler.SetRunLoop(nullptr);
    }
    void Post(const std::string& name, int32_t queue) {
        scheduler.PostTask(Op([this, name] { ran.push_back(name); }), queue);
    }

    ManualClock clock{1000.0};
    FakeRunLoop loop;
    EngineScheduler scheduler{clock};
    std::vector<std::string> ran;
};

TEST_F(EngineSchedulerTest, QueuesAreServedByPriorityUnlessOneWaitedTooLong) {
    struct Case {
        const char* what;
        double idleMs;  // time since every queue last started an operation
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"urgent first", 999.0, {"q0", "q1", "q2a", "q2b", "q2c"}},
        {"queue 1 overdue", 1000.0, {"q1", "q0", "q2a", "q2b", "q2c"}},
        {"queue 2 overdue goes before queue 1", 2000.0, {"q2a", "q1", "q0", "q2b", "q2c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ran.clear();
        scheduler.ResetQueueClocks();
        clock.Advance(c.idleMs);
        Post("q2a", 2);
        Post("q2b", 2);
        Post("q2c", 2);
        Post("q1", 1);
        Post("q0", 0);
        EXPECT_EQ(scheduler.RunDueTasks(EngineScheduler::kWakeUpBudgetMs), 5);
        EXPECT_EQ(ran, c.expected);
    }
}

TEST_F(EngineSchedulerTest, PostTaskAsksForOneWakeUpAndQueuesBeforeAsking) {
    std::vector<bool> idleWhenAsked;
    loop.onScheduleWakeUp = [&](int32_t) { idleWhenAsked.push_back(scheduler.IsIdle()); };
    Post("a", 0);
    Post("b", 1);
    // The operation is already queued when the wake-up is asked for, so a wake-up that comes at
    // once cannot miss it; a later post does not ask again while the first is outstanding.
    EXPECT_EQ(idleWhenAsked, std::vector<bool>{false});
    EXPECT_EQ(loop.WakeUps(), std::vector<int32_t>{0});
    EXPECT_TRUE(loop.DeliverWakeUp());
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    // Nothing left: no further wake-up.
    EXPECT_EQ(loop.WakeUps(), std::vector<int32_t>{0});
}

TEST_F(EngineSchedulerTest, WithoutRunLoopPostsWaitForTheNextRun) {
    scheduler.SetRunLoop(nullptr);
    Post("a", 0);
    scheduler.PostDelayedTask(Op([&] { ran.push_back("later"); }), 0, 10.0);
    EXPECT_TRUE(loop.WakeUps().empty());
    EXPECT_EQ(scheduler.RunDueTasks(0.0), 1);
    EXPECT_EQ(ran, std::vector<std::string>{"a"});
    EXPECT_EQ(scheduler.Flush(), 1);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "later"}));
    EXPECT_TRUE(scheduler.IsIdle());
}

TEST_F(EngineSchedulerTest, TimedOperationWakesAgainUntilItIsDue) {
    scheduler.PostDelayedTask(Op([&] { ran.push_back("timed"); }), 1, 50.7);
    EXPECT_FALSE(scheduler.IsIdle());
    EXPECT_EQ(loop.WakeUps(), std::vector<int32_t>{50});

    clock.Advance(50.0);
    ASSERT_TRUE(loop.DeliverWakeUp());
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(loop.WakeUps(), (std::vector<int32_t>{50, 0}));  // 0.7 ms left, truncated

    clock.Advance(0.7);
    ASSERT_TRUE(loop.DeliverWakeUp());
    EXPECT_EQ(ran, std::vector<std::string>{"timed"});
    EXPECT_TRUE(scheduler.IsIdle());
}

TEST_F(EngineSchedulerTest, TimedOperationsAtSetTimesRunInTheirQueues) {
    scheduler.PostTaskAt(Op([&] { ran.push_back("t+30"); }), 2, clock.NowMs() + 30.0);
    scheduler.PostTaskAt(Op([&] { ran.push_back("past"); }), 2, clock.NowMs() - 5.0);
    scheduler.PostTaskAt(Op([&] { ran.push_back("t+10"); }), 0, clock.NowMs() + 10.0);
    // An earlier time is passed on, a later one is not.
    EXPECT_EQ(loop.WakeUps(), (std::vector<int32_t>{30, 0}));
    scheduler.RunDueTasks(100.0);
    EXPECT_EQ(ran, std::vector<std::string>{"past"});
    EXPECT_EQ(loop.WakeUps().back(), 10);
    clock.Advance(30.0);
    scheduler.RunDueTasks(100.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"past", "t+10", "t+30"}));
}

TEST_F(EngineSchedulerTest, CancelledOperationsAreDeletedWithoutRunning) {
    std::vector<std::string> log;
    auto timed = std::make_unique<TracedOperation>("timed", &log);
    auto queued = std::make_unique<TracedOperation>("queued", &log);
    timed->Cancel();
    queued->Cancel();
    scheduler.PostDelayedTask(std::move(timed), 0, 500.0);
    scheduler.PostTask(std::move(queued), 0);
    scheduler.PostTask(std::make_unique<TracedOperation>("plain", &log), 0);
    EXPECT_EQ(scheduler.RunDueTasks(100.0), 1);
    // The timed one goes at the first scan, long before it is due.
    EXPECT_EQ(log, (std::vector<std::string>{"~timed", "~queued", "plain", "~plain"}));
    EXPECT_TRUE(scheduler.IsIdle());
}

TEST_F(EngineSchedulerTest, WakeUpRunsWithinItsBudget) {
    for (int i = 0; i < 6; ++i) {
        scheduler.PostTask(Op([&, i] {
                               ran.push_back(std::to_string(i));
                               clock.Advance(30.0);
                           }),
                           0);
    }
    ASSERT_TRUE(loop.DeliverWakeUp());
    // 30, 60, 90 ms are within 100 ms; the fourth operation ends the turn.
    EXPECT_EQ(ran.size(), 4u);
    EXPECT_EQ(loop.WakeUps(), (std::vector<int32_t>{0, 0}));  // the rest is due at once
    EXPECT_EQ(scheduler.RunDueTasks(0.0), 1);  // a budget of 0 still runs one
    EXPECT_EQ(ran.size(), 5u);
}

TEST_F(EngineSchedulerTest, OperationsPostedWhileRunningRunInTheSameTurn) {
    scheduler.PostTask(Op([&] {
                           ran.push_back("outer");
                           Post("inner", 2);
                       }),
                       0);
    EXPECT_EQ(scheduler.RunDueTasks(100.0), 2);
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(EngineSchedulerTest, OperationsTakenInOneGoKeepThePostOrderAndShutdownDropsThemToo) {
    // "a" takes b and c with it out of the shared queue; "d", posted while "a" runs, comes after
    // them, and what is left when the turn ends is neither lost nor run twice.
    std::vector<std::string> log;
    scheduler.PostTask(Op([&] {
                           log.push_back("a");
                           scheduler.PostTask(std::make_unique<TracedOperation>("d", &log), 0);
                           clock.Advance(200.0);
                       }),
                       0);
    scheduler.PostTask(std::make_unique<TracedOperation>("b", &log), 0);
    scheduler.PostTask(std::make_unique<TracedOperation>("c", &log), 0);
    EXPECT_EQ(scheduler.RunDueTasks(100.0), 1);
    EXPECT_FALSE(scheduler.IsIdle());
    EXPECT_EQ(scheduler.RunDueTasks(0.0), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "~b"}));
    scheduler.Shutdown();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "~b", "~c", "~d"}));
    EXPECT_TRUE(scheduler.IsIdle());
}

TEST_F(EngineSchedulerTest, CompletionCallbackFollowsExecute) {
    auto op = Op([&] { ran.push_back("execute"); });
    op->SetCompletion([&](Operation&) { ran.push_back("completion"); });
    scheduler.PostTask(std::move(op), 0);
    scheduler.Flush();
    EXPECT_EQ(ran, (std::vector<std::string>{"execute", "completion"}));
}

TEST_F(EngineSchedulerTest, OneRedrawCallbackAtATime) {
    scheduler.RequestRedraw(nullptr, [&] { ran.push_back("first"); });
    scheduler.RequestRedraw(nullptr, [&] { ran.push_back("dropped"); });
    EXPECT_EQ(loop.Calls(), std::vector<std::string>{"redraw"});

    // A pending redraw leaves the due work to the frame.
    Post("task", 0);
    ASSERT_TRUE(loop.DeliverWakeUp());
    EXPECT_TRUE(ran.empty());

    scheduler.OnRedraw(nullptr);
    scheduler.OnRedraw(nullptr);
    EXPECT_EQ(ran, std::vector<std::string>{"first"});

    scheduler.RequestRedraw(nullptr, [&] { ran.push_back("second"); });
    scheduler.CancelRedraw(nullptr);
    scheduler.OnRedraw(nullptr);
    EXPECT_EQ(ran, std::vector<std::string>{"first"});
    EXPECT_EQ(loop.Calls(), (std::vector<std::string>{"redraw", "redraw", "cancel-redraw"}));
}

TEST_F(EngineSchedulerTest, ShutdownDropsEverythingAndLaterPostsWaitForTheNextStart) {
    std::vector<std::string> log;
    scheduler.PostTask(std::make_unique<TracedOperation>("queued", &log), 1);
    scheduler.PostDelayedTask(std::make_unique<TracedOperation>("timed", &log), 0, 10.0);
    scheduler.RequestRedraw(nullptr, [&] { log.push_back("redraw"); });
    scheduler.Shutdown();
    scheduler.SetRunLoop(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"~timed", "~queued"}));
    EXPECT_EQ(loop.Calls().back(), "cancel-wake-up");
    scheduler.OnRedraw(nullptr);
    EXPECT_TRUE(scheduler.IsIdle());

    Post("after", 0);
    const size_t before = loop.WakeUps().size();
    scheduler.SetRunLoop(&loop);
    // Attached again, the next post asks the loop afresh.
    Post("again", 0);
    EXPECT_EQ(loop.WakeUps().size(), before + 1);
    ASSERT_TRUE(loop.DeliverWakeUp());
    EXPECT_EQ(ran, (std::vector<std::string>{"after", "again"}));
}

// Operations posted from other threads while the main thread serves wake-ups: every one of them
// must run by following the wake-ups alone.
TEST(EngineSchedulerThreads, PostsFromOtherThreadsAreNeverLeftWithoutAWakeUp) {
    FakeRunLoop loop;
    EngineScheduler scheduler;
    scheduler.SetRunLoop(&loop);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 3000;
    int executed = 0;
    std::atomic<int> postersLeft{kThreads};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < kPerThread; ++i) scheduler.PostTask(Op([&] { ++executed; }), i % 3);
            postersLeft.fetch_sub(1);
        });
    }
    for (;;) {
        const bool nobodyPosting = postersLeft.load() == 0;
        if (!loop.DeliverWakeUp()) {
            if (nobodyPosting) break;
            std::this_thread::yield();
        }
    }
    for (auto& poster : posters) poster.join();
    // Anything not run now sits in a queue with no wake-up to fetch it.
    EXPECT_EQ(executed, kThreads * kPerThread);
    scheduler.Shutdown();
    scheduler.SetRunLoop(nullptr);
}

}  // namespace
}  // namespace talvo
