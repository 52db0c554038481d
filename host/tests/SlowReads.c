// Loaded into talvo-viewer with LD_PRELOAD by the tests: every read of a file under the folder in
// TALVO_SLOW_READS_UNDER waits TALVO_SLOW_READS_MS milliseconds first, as every read from a network
// share does.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

typedef ssize_t (*ReadFunction)(int, void*, size_t);

static int IsSlow(int fd) {
    const char* under = getenv("TALVO_SLOW_READS_UNDER");
    if (under == NULL || under[0] == '\0') return 0;
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0) return 0;
    path[length] = '\0';
    return strncmp(path, under, strlen(under)) == 0;
}

ssize_t read(int fd, void* buffer, size_t count) {
    static ReadFunction next = NULL;
    if (next == NULL) next = (ReadFunction)dlsym(RTLD_NEXT, "read");
    if (IsSlow(fd)) {
        const char* ms = getenv("TALVO_SLOW_READS_MS");
        const long delay = ms != NULL ? atol(ms) : 20;
        const struct timespec wait = {delay / 1000, (delay % 1000) * 1000000L};
        nanosleep(&wait, NULL);
    }
    return next(fd, buffer, count);
}
