/*
 * Write and Seek both keep the single int32 count within 0..INT32_MAX, so the count serves as both
 * the size and the position.
 */
#include "foundation/fs/SizeCalculatorStream.h"

#include <algorithm>
#include <limits>

#include "foundation/log/Log.h"

namespace talvo {
namespace {

// Example: a count of 2147483000 plus a 1000-byte write gives 2147483647, and Write still reports
// 1000.
int32_t ClampCount(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t SizeCalculatorStream::Write(const void*, int32_t count) {
    count_ = ClampCount(int64_t{count_} + count);
    return count;
}

int64_t SizeCalculatorStream::Seek(int64_t offset, SeekOrigin origin) {
    if (origin == SeekOrigin::End) {
        log::Error("SizeCalculatorStream SEEK_END not supported.");
        count_ = 0;
    } else {
        count_ = ClampCount((origin == SeekOrigin::Begin ? 0 : int64_t{count_}) + offset);
    }
    return count_;
}

}  // namespace talvo
