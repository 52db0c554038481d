#pragma once
// Threads their owners let go instead of waiting for them (a decoder inside a long library call
// when its player closes), counted while they still run. A process that has some at its end must
// end without tearing down what they may still use (the log, the file system).

#include <cstdint>

namespace talvo {

// The owner let a running thread go.
void NoteThreadLeftRunning();
// A thread that was let go has ended.
void NoteLeftThreadEnded();
// Threads let go that are still running.
int32_t GetThreadsLeftRunning();

}  // namespace talvo
