/*
 * Keeps a completion session's main-thread state: it marks destroyed queues and frees the session
 * once it has ended and every posted completion has retired.
 */
#include "foundation/jobs/CompletionSession.h"

namespace talvo {

void CompletionSession::QueueDestroyed(int32_t queueId) {
    if (queueId < 0) return;
    const auto index = static_cast<size_t>(queueId);
    if (index >= destroyedQueues_.size()) destroyedQueues_.resize(index + 1, false);
    destroyedQueues_[index] = true;
}

void CompletionSession::Retire() {
    ++retired_;
    if (ended_ && AllRetired()) delete this;
}

void CompletionSession::End() {
    ended_ = true;
    if (AllRetired()) delete this;
}

}  // namespace talvo
