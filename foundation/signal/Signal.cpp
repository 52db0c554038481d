/*
 * Hands out connection ids from one atomic counter, starting at 1.
 */
#include "foundation/signal/Signal.h"

#include <atomic>

namespace talvo {

int32_t NextObserverId() {
    static std::atomic<int32_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace talvo
