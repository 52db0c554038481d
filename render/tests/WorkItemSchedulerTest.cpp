#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/clock/ManualClock.h"
#include "render/core/WorkItemScheduler.h"

namespace talvo::render {
namespace {

// Records its calls; each slice advances the test clock by `sliceMs`, and arguments listed in
// `finished` report themselves done.
class FakeItem final : public IWorkItem {
public:
    FakeItem(ManualClock& clock, double sliceMs) : clock_(clock), sliceMs_(sliceMs) {}
    void DoWork(int32_t argument) override {
        calls.push_back(argument);
        clock_.Advance(sliceMs_);
        if (onWork) onWork(argument);
    }
    bool IsFinished(int32_t argument) override {
        polls.push_back(argument);
        return std::find(finished.begin(), finished.end(), argument) != finished.end();
    }

    std::vector<int32_t> calls;
    std::vector<int32_t> polls;
    std::vector<int32_t> finished;
    std::function<void(int32_t)> onWork;

private:
    ManualClock& clock_;
    double sliceMs_;
};

using Entry = WorkItemScheduler::Entry;

TEST(WorkItemSchedulerTest, RunsQueuedSlicesWithinTheBudgetAndDropsTheRest) {
    ManualClock clock;
    WorkItemScheduler scheduler(&clock);
    FakeItem item(clock, 0.6);
    for (int32_t page = 0; page < 4; ++page) scheduler.Enqueue(&item, page);
    scheduler.Run();
    // The check after the first slice sees 0.6 ms, after the second 1.2 ms.
    EXPECT_EQ(item.calls, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(scheduler.GetQueueSize(), 0u);
    EXPECT_EQ(scheduler.GetInProgress(), (std::vector<Entry>{{&item, 0}, {&item, 1}}));

    // Polling that eats the whole budget still lets one queued entry start.
    struct CostlyPoll final : IWorkItem {
        ManualClock* clock = nullptr;
        void DoWork(int32_t) override {}
        bool IsFinished(int32_t) override {
            clock->Advance(5.0);
            return false;
        }
    } costly;
    costly.clock = &clock;
    FakeItem other(clock, 0.0);
    scheduler.Reset();
    scheduler.Enqueue(&costly, 0);
    scheduler.Run();
    scheduler.Enqueue(&other, 1);
    scheduler.Enqueue(&other, 2);
    scheduler.Run();
    EXPECT_EQ(other.calls, (std::vector<int32_t>{1}));
}

TEST(WorkItemSchedulerTest, KeepsOneInProgressEntryPerPairUntilFinished) {
    ManualClock clock;
    WorkItemScheduler scheduler(&clock);
    FakeItem item(clock, 0.0);
    scheduler.Enqueue(&item, 3);
    scheduler.Enqueue(&item, 3);
    scheduler.Enqueue(&item, 4);
    scheduler.Run();
    EXPECT_EQ(item.calls, (std::vector<int32_t>{3, 3, 4}));
    EXPECT_EQ(scheduler.GetInProgress(), (std::vector<Entry>{{&item, 3}, {&item, 4}}));

    // A finished entry leaves at the next poll, the others keep being asked.
    item.finished = {3};
    scheduler.Run();
    EXPECT_EQ(scheduler.GetInProgress(), (std::vector<Entry>{{&item, 4}}));
    item.polls.clear();
    scheduler.Run();
    EXPECT_EQ(item.polls, (std::vector<int32_t>{4}));
}

TEST(WorkItemSchedulerTest, WithdrawnOrResetItemsAreNeverCalledAgain) {
    ManualClock clock;
    WorkItemScheduler scheduler(&clock);
    auto doomed = std::make_unique<FakeItem>(clock, 0.0);
    FakeItem survivor(clock, 0.0);
    scheduler.Enqueue(doomed.get(), 1);
    scheduler.Enqueue(doomed.get(), 2);
    scheduler.Enqueue(&survivor, 1);
    scheduler.Run();
    ASSERT_EQ(scheduler.GetInProgress().size(), 3u);

    // Destroyed in a later frame after enqueueing more work: both its in-progress entries and its
    // queued entry go, so the end of the frame calls nothing of it (ASan would see the call).
    scheduler.Enqueue(doomed.get(), 3);
    scheduler.Enqueue(&survivor, 2);
    scheduler.Withdraw(doomed.get());
    doomed.reset();
    EXPECT_EQ(scheduler.GetInProgress(), (std::vector<Entry>{{&survivor, 1}}));
    scheduler.Run();
    EXPECT_EQ(survivor.calls, (std::vector<int32_t>{1, 2}));

    // An item that withdraws another while it works stops that one's pending slice.
    FakeItem victim(clock, 0.0);
    survivor.onWork = [&](int32_t) { scheduler.Withdraw(&victim); };
    scheduler.Enqueue(&survivor, 5);
    scheduler.Enqueue(&victim, 1);
    scheduler.Run();
    EXPECT_TRUE(victim.calls.empty());

    // Reset (renderer shutdown) empties the queue as well as the in-progress list.
    survivor.onWork = nullptr;
    scheduler.Enqueue(&survivor, 9);
    scheduler.Reset();
    EXPECT_EQ(scheduler.GetQueueSize(), 0u);
    EXPECT_TRUE(scheduler.GetInProgress().empty());
    survivor.calls.clear();
    survivor.polls.clear();
    scheduler.Run();
    EXPECT_TRUE(survivor.calls.empty());
    EXPECT_TRUE(survivor.polls.empty());
}

}  // namespace
}  // namespace talvo::render
