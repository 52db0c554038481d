#include "render/core/WorkItemScheduler.h"

#include <algorithm>

#include "foundation/clock/Clock.h"

namespace talvo::render {

WorkItemScheduler::WorkItemScheduler(const IClock* clock) : clock_(clock != nullptr ? *clock : SystemClock()) {}

void WorkItemScheduler::Enqueue(IWorkItem* item, int32_t argument) { queue_.push_back(Entry{item, argument}); }

void WorkItemScheduler::Withdraw(IWorkItem* item) {
    // The queue is cleared too: an item destroyed in the frame it enqueued work must not be called
    // by the Run at the end of that frame.
    auto isItem = [item](const Entry& entry) { return entry.item == item; };
    queue_.erase(std::remove_if(queue_.begin() + static_cast<std::ptrdiff_t>(queueHead_), queue_.end(), isItem),
                 queue_.end());
    for (size_t i = 0; i < inProgress_.size();) {
        if (inProgress_[i].item == item) {
            inProgress_[i] = inProgress_.back();
            inProgress_.pop_back();
        } else {
            ++i;
        }
    }
}

void WorkItemScheduler::Reset() {
    queue_.clear();
    queueHead_ = 0;
    inProgress_.clear();
}

void WorkItemScheduler::Run() {
    const double start = clock_.NowMs();
    for (size_t i = 0; i < inProgress_.size();) {
        const Entry entry = inProgress_[i];
        if (entry.item->IsFinished(entry.argument)) {
            inProgress_[i] = inProgress_.back();
            inProgress_.pop_back();
        } else {
            ++i;
        }
    }
    // An item may enqueue or withdraw while it works, so the queue is read by index, never
    // through iterators, and every entry is consumed before it runs.
    while (queueHead_ < queue_.size()) {
        const Entry entry = queue_[queueHead_++];
        entry.item->DoWork(entry.argument);
        if (std::find(inProgress_.begin(), inProgress_.end(), entry) == inProgress_.end()) {
            inProgress_.push_back(entry);
        }
        if (clock_.NowMs() - start > kBudgetMs) {
            break;  // the rest is dropped; its owners enqueue it again
        }
    }
    queue_.clear();
    queueHead_ = 0;
}

}  // namespace talvo::render
