#pragma once
// A unit of deferred work for the main-thread scheduler. Operations are created on any thread and
// posted; from then on the scheduler owns them, keeps them in its queues through their list link,
// runs them on the main thread and destroys them, or destroys them unrun when they report cancelled.

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "foundation/base/IntrusiveList.h"
#include "foundation/base/NonCopyable.h"

namespace talvo {

class Operation : public IntrusiveListNode, private NonCopyable {
public:
    using Completion = std::function<void(Operation&)>;

    Operation() = default;
    virtual ~Operation() = default;

    virtual bool IsCancelled() const { return cancelled_.load(std::memory_order_acquire); }
    virtual void Execute() = 0;

    // May be called from any thread before the scheduler reaches the operation.
    void Cancel() { cancelled_.store(true, std::memory_order_release); }

    // Called by the scheduler right after Execute.
    void SetCompletion(Completion completion) { completion_ = std::move(completion); }
    const Completion& GetCompletion() const { return completion_; }

private:
    std::atomic<bool> cancelled_{false};
    Completion completion_;
};

// An operation that runs a callable.
template <class F>
class LambdaOperation final : public Operation {
public:
    explicit LambdaOperation(F function) : function_(std::move(function)) {}
    void Execute() override { function_(); }

private:
    F function_;
};

template <class F>
std::unique_ptr<Operation> MakeLambdaOperation(F function) {
    return std::make_unique<LambdaOperation<F>>(std::move(function));
}

}  // namespace talvo
