/*
 * Checks an Operation built from a lambda. Its callable runs only when Execute is called, and
 * Cancel sets the cancelled flag. A completion callback set later is handed the operation itself,
 * and destroying a queued operation unlinks it from its intrusive list.
 */
#include "foundation/jobs/Operation.h"

#include <gtest/gtest.h>

#include <memory>

namespace talvo {
namespace {

TEST(Operation, LambdaRunsItsCallableEachTimeItIsExecuted) {
    int runs = 0;
    std::unique_ptr<Operation> op = MakeLambdaOperation([&runs] { ++runs; });
    EXPECT_EQ(runs, 0) << "nothing runs before the scheduler executes it";
    EXPECT_FALSE(op->IsCancelled());
    op->Execute();
    EXPECT_EQ(runs, 1);
}

TEST(Operation, CancelAndCompletion) {
    std::unique_ptr<Operation> op = MakeLambdaOperation([] {});
    op->Cancel();
    EXPECT_TRUE(op->IsCancelled());

    EXPECT_FALSE(op->GetCompletion());
    Operation* seen = nullptr;
    op->SetCompletion([&seen](Operation& o) { seen = &o; });
    op->GetCompletion()(*op);
    EXPECT_EQ(seen, op.get());
}

TEST(Operation, LeavesItsQueueWhenDestroyed) {
    IntrusiveListNode queue;
    auto first = MakeLambdaOperation([] {});
    auto second = MakeLambdaOperation([] {});
    // Each operation is moved before the list head in turn, which keeps them in order, so
    // queue.next is the first one moved.
    first->MoveBefore(&queue);
    second->MoveBefore(&queue);
    EXPECT_EQ(static_cast<Operation*>(queue.next), first.get());
    first.reset();
    EXPECT_EQ(static_cast<Operation*>(queue.next), second.get());
    second.reset();
    EXPECT_FALSE(queue.IsLinked());
}

}  // namespace
}  // namespace talvo
