#pragma once

namespace talvo {

// Sets malloc as the program runs it: blocks up to 32 MiB come from the arenas and up to 64 MiB of
// free memory stays at an arena's top, the values glibc moves to by itself once a block of its
// largest mapped size has been freed. Without them, glibc sets its mapping threshold to the size of
// the large block freed last, so an equal block is mapped afresh each time and the kernel clears its
// pages again. Applies to every thread's arena; call before other threads start.
void UseProgramMalloc();

}  // namespace talvo
