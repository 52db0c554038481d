#pragma once
// The operation that carries a finished job to the main thread. It lives inside its job, so
// finishing a job allocates nothing on the worker and frees nothing on the main thread: posting
// it hands the system's share of the job to the main-thread scheduler, and the scheduler's
// delete ends the job instead of freeing memory.

#include <cstdint>
#include <new>

#include "foundation/jobs/Operation.h"

namespace talvo {

class CompletionSession;

namespace detail {

class Job;

class JobCompletion final : public Operation {
public:
    explicit JobCompletion(Job& job) : job_(job) {}

    // Worker thread: the completion now carries the system's share of the job and counts as
    // posted in `session`.
    void Arm(CompletionSession& session);

    // Main thread. Cancelled by its own flag, its job's, or its session (stopped, or the job's
    // queue destroyed), and then the job reads as cancelled too.
    bool IsCancelled() const override;
    void Execute() override;

    // Called by `delete` instead of the destructor: the completion dies with its job.
    static void operator delete(JobCompletion* completion, std::destroying_delete_t);

private:
    Job& job_;
    CompletionSession* session_ = nullptr;
};

}  // namespace detail
}  // namespace talvo
