#pragma once
// Memory for jobs, kept for reuse by the thread that frees it. A batch of jobs ends and the next
// one begins without the allocator handing the pages back to the system and faulting them in
// again, which it does once the freed jobs at the top of its heap pass its trim threshold.
//
// Blocks are grouped by size in steps of 64 bytes up to 512; larger jobs go straight to the
// allocator, and so does a block freed when its size already has kKeepPerSize blocks waiting.

#include <cstddef>
#include <cstdint>

namespace talvo::detail::job_memory {

inline constexpr std::size_t kKeepPerSize = 4096;

void* Allocate(std::size_t size);
void Free(void* block, std::size_t size) noexcept;

}  // namespace talvo::detail::job_memory
