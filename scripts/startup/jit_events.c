// Loaded into the viewer with LD_PRELOAD by startup_timeline.sh: notes each optimisation run of
// the software rasteriser's shader compiler (it makes one module per program, state and stage it
// needs code for, and runs two optimisations on each), with the wall-clock time it started, how
// long it took and the thread it ran on, as one line on standard error:
// "JIT <epoch seconds> <seconds> <thread id> <module>". The module's compile as a whole takes
// several times that: the gap to the next line is the better measure.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

typedef void* ModuleRef;
typedef void* ErrorRef;
typedef ErrorRef (*RunPasses)(ModuleRef, const char*, void*, void*);
extern const char* LLVMGetModuleIdentifier(ModuleRef module, size_t* length);

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

ErrorRef LLVMRunPasses(ModuleRef module, const char* passes, void* machine, void* options) {
    static RunPasses next = NULL;
    if (next == NULL) next = (RunPasses)dlsym(RTLD_NEXT, "LLVMRunPasses");
    const double start = Now();
    ErrorRef result = next(module, passes, machine, options);
    const double seconds = Now() - start;
    size_t length = 0;
    const char* name = LLVMGetModuleIdentifier(module, &length);
    fprintf(stderr, "JIT %.6f %.6f %ld %.*s\n", start, seconds, (long)syscall(SYS_gettid), (int)length, name);
    return result;
}
