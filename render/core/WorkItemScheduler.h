#pragma once
// Spreads incremental work (text pages and the like) over frames: at the end of every frame the
// renderer runs the queued slices within a 1 ms budget and keeps polling the started ones until
// they say they are finished. What does not fit is dropped; owners enqueue it again later.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/base/NonCopyable.h"

namespace talvo {
class IClock;
}

namespace talvo::render {

class IWorkItem {
public:
    // One slice of the work for `argument`.
    virtual void DoWork(int32_t argument) = 0;
    // The work for `argument` needs no more slices.
    virtual bool IsFinished(int32_t argument) = 0;

protected:
    ~IWorkItem() = default;
};

class WorkItemScheduler : NonCopyable {
public:
    static constexpr double kBudgetMs = 1.0;

    struct Entry {
        IWorkItem* item = nullptr;
        int32_t argument = 0;
        bool operator==(const Entry&) const = default;
    };

    // The clock measures the budget; the default is the engine's clock.
    explicit WorkItemScheduler(const IClock* clock = nullptr);

    void Enqueue(IWorkItem* item, int32_t argument);
    // Forgets every entry of the item, queued or in progress, so a destroyed item is never called.
    void Withdraw(IWorkItem* item);
    // Forgets everything (renderer shutdown).
    void Reset();
    // Polls the started entries, then starts queued ones until the budget is spent (at least one).
    void Run();

    size_t GetQueueSize() const { return queue_.size() - queueHead_; }
    const std::vector<Entry>& GetInProgress() const { return inProgress_; }

private:
    const IClock& clock_;
    std::vector<Entry> queue_;  // first in, first out; entries before queueHead_ have run
    size_t queueHead_ = 0;
    std::vector<Entry> inProgress_;
};

}  // namespace talvo::render
