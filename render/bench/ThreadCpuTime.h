#pragma once
// The benchmark thread's CPU time: on a shared machine the wall clock also counts the time the
// thread waited for a core.

#include <ctime>

namespace talvo::render {

inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The CPU time of every thread of the process: with a driver that works on threads of its own,
// what the benchmark thread saves may be spent there.
inline double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace talvo::render
