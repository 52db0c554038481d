/*
 * Runs operations on the main thread without a thread of its own, using three queues plus a list
 * of timed operations held until due. A posting thread links an operation into a queue's
 * `operations` list under that queue's spin lock, then asks the run loop for a wake-up. The main
 * thread is called back through OnWakeUp or RunDueTasks. It moves due timed operations into their
 * queues, then picks a queue with ChooseQueue and runs one operation at a time until the budget is
 * spent. nextWakeUp_ holds the earliest wake-up already asked of the loop, and each run clears it.
 * While a redraw callback is pending, wake-ups run nothing.
 */
#include "foundation/scheduler/EngineScheduler.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <mutex>
#include <utility>

#include "foundation/jobs/Operation.h"

namespace talvo {
namespace {

// Indexed by queue: how many milliseconds a non-empty queue may go without running before
// ChooseQueue serves it ahead of more urgent queues. ChooseQueue never reads queue 0's entry.
constexpr std::array<double, kSchedulerQueueCount> kMaxWaitMs = {0.0, 1000.0, 2000.0};

// Linking before the head node puts the operation at the tail, so each queue runs in posting
// order.
void PushOperation(IntrusiveListNode& queue, Operation* op) { op->MoveBefore(&queue); }

Operation* PopOperation(IntrusiveListNode& queue) {
    if (!queue.IsLinked()) return nullptr;
    auto* op = static_cast<Operation*>(queue.next);
    op->Unlink();
    return op;
}

int32_t WholeMs(double ms) {
    // Delays beyond a day are as good as never for a wake-up; the clamp keeps the cast defined.
    return static_cast<int32_t>(std::clamp(ms, 0.0, 86400000.0));
}

}  // namespace

EngineScheduler::EngineScheduler(const IClock& clock) : clock_(clock) {
    const double now = clock_.NowMs();
    for (int32_t i = 0; i < kSchedulerQueueCount; ++i) {
        queues_[i].lastRun = now;
        queues_[i].maxWait = kMaxWaitMs[i];
    }
}

EngineScheduler::~EngineScheduler() {
    timed_.clear();
    for (TaskQueue& queue : queues_) {
        while (Operation* op = PopOperation(queue.taken)) delete op;
        while (Operation* op = PopOperation(queue.operations)) delete op;
    }
}

void EngineScheduler::RequestWakeUp(int32_t delayMs) {
    std::lock_guard lock(wakeUpLock_);
    if (runLoop_ == nullptr) return;
    const double at = delayMs + clock_.NowMs();
    // Only an earlier time is passed on. With a wake-up outstanding at now+500 ms, a post asking
    // for 0 ms replaces it, while later posts before that run find `at` no earlier and ask
    // nothing.
    if (nextWakeUp_ > at) {
        nextWakeUp_ = at;
        runLoop_->ScheduleWakeUp(delayMs);
    }
}

void EngineScheduler::Append(std::unique_ptr<Operation> op, int32_t queue) {
    TaskQueue& target = queues_[queue];
    std::lock_guard lock(target.lock);
    // The list takes the raw pointer as owner; `count` rises only after the link, with release
    // order, pairing with the acquire load in QueueIsEmpty.
    PushOperation(target.operations, op.release());
    target.count.fetch_add(1, std::memory_order_release);
}

const Operation* EngineScheduler::PostTask(std::unique_ptr<Operation> op, int32_t queue) {
    assert(queue >= 0 && queue < kSchedulerQueueCount);
    const Operation* identity = op.get();
    // Queued before the wake-up is asked for: a wake-up that comes in between then finds it,
    // and one that was already running has its own follow-up covering it.
    Append(std::move(op), queue);
    RequestWakeUp(0);
    return identity;
}

const Operation* EngineScheduler::PostTaskAt(std::unique_ptr<Operation> op, int32_t queue, double dueMs) {
    assert(queue >= 0 && queue < kSchedulerQueueCount);
    const Operation* identity = op.get();
    const double now = clock_.NowMs();
    RequestWakeUp(WholeMs(std::max(dueMs - now, 0.0)));
    timed_.push_back({std::move(op), queue, dueMs});
    return identity;
}

const Operation* EngineScheduler::PostDelayedTask(std::unique_ptr<Operation> op, int32_t queue,
                                                  double delayMs) {
    return PostTaskAt(std::move(op), queue, clock_.NowMs() + delayMs);
}

bool EngineScheduler::QueueIsEmpty(TaskQueue& queue) {
    return queue.takenCount.load(std::memory_order_relaxed) == 0 && queue.count.load(std::memory_order_acquire) == 0;
}

bool EngineScheduler::IsIdle() {
    if (!timed_.empty()) return false;
    return std::all_of(queues_.begin(), queues_.end(), [this](TaskQueue& q) { return QueueIsEmpty(q); });
}

void EngineScheduler::OnWakeUp() {
    // A pending redraw means a frame is coming, and the frame runs the due work itself.
    if (pendingRedraw_) return;
    RunDueTasks(kWakeUpBudgetMs);
}

void EngineScheduler::OnRedraw(platform::RedrawTarget*) {
    if (!pendingRedraw_) return;
    // The callback is moved out and the member cleared before the call, so the callback may call
    // RequestRedraw for the next frame instead of having it dropped as already pending.
    std::function<void()> callback = std::move(pendingRedraw_);
    pendingRedraw_ = nullptr;
    callback();
}

void EngineScheduler::SetRunLoop(platform::IRunLoop* loop) {
    {
        std::lock_guard lock(wakeUpLock_);
        runLoop_ = loop;
        // A wake-up asked of another loop (or of none) is not outstanding on this one.
        nextWakeUp_ = kNever;
    }
    if (loop != nullptr) loop->SetDelegate(this);
}

void EngineScheduler::RequestRedraw(platform::RedrawTarget* window, std::function<void()> callback) {
    if (pendingRedraw_) return;
    pendingRedraw_ = std::move(callback);
    if (runLoop_ != nullptr) runLoop_->RequestRedraw(window);
}

void EngineScheduler::CancelRedraw(platform::RedrawTarget* window) {
    pendingRedraw_ = nullptr;
    if (runLoop_ != nullptr) runLoop_->CancelRedraw(window);
}

int32_t EngineScheduler::RunDueTasks(double budgetMs) {
    {
        std::lock_guard lock(wakeUpLock_);
        // The wake-up that led here is spent. Leaving its earlier time in place would make
        // RequestWakeUp ignore every later time and leave work waiting.
        nextWakeUp_ = kNever;
    }
    double delayMs = kNever;
    const int32_t count = RunQueues(budgetMs, &delayMs);
    // A delay of 0 means the budget ran out with work still queued, so the loop is asked to come
    // straight back. kNever means nothing is left to wake for.
    if (delayMs != kNever && runLoop_ != nullptr) RequestWakeUp(WholeMs(delayMs));
    return count;
}

int32_t EngineScheduler::RunQueues(double budgetMs, double* nextDelayMs) {
    const double start = clock_.NowMs();
    double nextDue = kNever;
    for (size_t i = 0; i < timed_.size();) {
        TimedTask& task = timed_[i];
        const bool cancelled = task.op->IsCancelled();
        // A due entry moves to its queue even when cancelled, and RunOneOperation skips it there.
        // A cancelled entry not yet due is dropped here and does not count toward nextDue.
        if (start >= task.dueMs) {
            Append(std::move(task.op), task.queue);
        } else if (!cancelled) {
            nextDue = std::min(nextDue, task.dueMs);
            ++i;
            continue;
        }
        // Moving the last entry into the gap keeps removal cheap; the moved entry is looked at next.
        task = std::move(timed_.back());
        timed_.pop_back();
    }

    // The budget is checked after each operation, so one runs even with a budget of 0.
    int32_t count = 0;
    double now = start;
    bool ran = false;
    do {
        ran = RunOneOperation();
        if (ran) ++count;
        now = clock_.NowMs();
    } while (ran && now - start < budgetMs);

    // 0 when any queue still holds work, otherwise the time left until the earliest pending timed
    // entry, never below 0. For example, due at 1200 with now at 1150 gives 50.
    const bool queued = !std::all_of(queues_.begin(), queues_.end(),
                                     [this](TaskQueue& q) { return QueueIsEmpty(q); });
    if (queued) {
        *nextDelayMs = 0.0;
    } else if (nextDue == kNever) {
        *nextDelayMs = kNever;
    } else {
        *nextDelayMs = std::max(nextDue - now, 0.0);
    }
    return count;
}

EngineScheduler::TaskQueue* EngineScheduler::ChooseQueue() {
    // The clock is read only when a queue that can be overdue has work.
    double now = -kNever;
    // Queue 2 is checked before queue 1, so when both are overdue queue 2 goes first. Example:
    // queue 1, maxWait 1000, last ran at 0; at now 1500 it is served ahead of queue 0.
    for (int32_t i = kSchedulerQueueCount - 1; i >= 1; --i) {
        TaskQueue& queue = queues_[i];
        if (QueueIsEmpty(queue)) continue;
        if (now == -kNever) now = clock_.NowMs();
        if (queue.maxWait <= now - queue.lastRun) return &queue;
    }
    for (TaskQueue& queue : queues_) {
        if (!QueueIsEmpty(queue)) return &queue;
    }
    return nullptr;
}

bool EngineScheduler::RunOneOperation() {
    for (;;) {
        TaskQueue* queue = ChooseQueue();
        if (queue == nullptr) return false;
        // Once the main-thread list is used up, the whole posted list is taken in one step under
        // the lock, and `count` is swapped to 0 with its old value becoming takenCount.
        if (queue->takenCount.load(std::memory_order_relaxed) == 0) {
            std::lock_guard lock(queue->lock);
            queue->taken = std::move(queue->operations);
            queue->takenCount.store(queue->count.exchange(0, std::memory_order_acq_rel), std::memory_order_relaxed);
        }
        std::unique_ptr<Operation> op(PopOperation(queue->taken));
        if (!op) continue;
        queue->takenCount.store(queue->takenCount.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        // A cancelled operation is deleted by the unique_ptr at `continue`, neither run nor
        // counted.
        if (op->IsCancelled()) continue;
        // Only the queues that can be overdue need the time of their last run.
        if (queue != &queues_[0]) queue->lastRun = clock_.NowMs();
        op->Execute();
        if (op->GetCompletion()) op->GetCompletion()(*op);
        return true;
    }
}

int32_t EngineScheduler::Flush() {
    // Every timed entry is queued whatever its due time, and operations posted while flushing also
    // run before this returns. Wake-up state is left as it is.
    for (TimedTask& task : timed_) Append(std::move(task.op), task.queue);
    timed_.clear();
    int32_t count = 0;
    while (RunOneOperation()) ++count;
    return count;
}

void EngineScheduler::ResetQueueClocks() {
    const double now = clock_.NowMs();
    for (TaskQueue& queue : queues_) queue.lastRun = now;
}

void EngineScheduler::Shutdown() {
    pendingRedraw_ = nullptr;
    {
        std::lock_guard lock(wakeUpLock_);
        if (runLoop_ != nullptr) runLoop_->CancelWakeUp();
        nextWakeUp_ = kNever;
    }
    timed_.clear();
    for (TaskQueue& queue : queues_) {
        IntrusiveListNode doomed;
        {
            std::lock_guard lock(queue.lock);
            // Only the posted list is shared with other threads, so only it is detached under the
            // lock; the taken list is emptied after.
            doomed = std::move(queue.operations);
            queue.count.store(0, std::memory_order_release);
            queue.lastRun = 0.0;
        }
        queue.takenCount.store(0, std::memory_order_relaxed);
        // Deleted outside the lock: an operation's destructor may post again.
        while (Operation* op = PopOperation(queue.taken)) delete op;
        while (Operation* op = PopOperation(doomed)) delete op;
    }
}

}  // namespace talvo
