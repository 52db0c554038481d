/*
 * Implements the completion operation embedded in each job: Arm counts it as posted, IsCancelled
 * consults the job and the session, and its delete retires it from the session before ending the
 * job.
 */
#include "foundation/jobs/JobCompletion.h"

#include <utility>

#include "foundation/jobs/CompletionSession.h"
#include "foundation/jobs/Job.h"

namespace talvo::detail {

void JobCompletion::Arm(CompletionSession& session) {
    session.CountPosted();
    session_ = &session;
}

bool JobCompletion::IsCancelled() const {
    if (Operation::IsCancelled() || job_.IsCancelled()) return true;
    // A cancel that comes from the session is copied into the job, so later checks of the job see
    // it too.
    if (session_ == nullptr || !session_->Cancels(job_.GetQueueId())) return false;
    job_.Cancel();
    return true;
}

void JobCompletion::Execute() { job_.OnCompleted(); }

void JobCompletion::operator delete(JobCompletion* completion, std::destroying_delete_t) {
    Job* job = &completion->job_;
    if (CompletionSession* session = std::exchange(completion->session_, nullptr)) session->Retire();
    // Ending the job may free it, and this completion with it.
    EndJob{}(job);
}

}  // namespace talvo::detail
