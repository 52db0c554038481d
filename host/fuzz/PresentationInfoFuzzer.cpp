// libFuzzer target: the bundle's "talvo.json" is outside input. Reads arbitrary bytes as that file;
// nothing may throw or crash, and every member keeps a value of its own type (the defaults when the
// file or the member is unusable).

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/log/Log.h"
#include "host/info/PresentationInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvo::log::SetEnabled(false);
    // The reader takes a path: the bytes go to a file that lives in memory only.
    const int fd = ::memfd_create("talvo.json", 0);
    if (fd < 0) std::abort();
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0) std::abort();
        written += static_cast<size_t>(n);
    }
    const talvo::host::PresentationInfo info("/proc/self/fd/" + std::to_string(fd));
    ::close(fd);
    // The analytics id is one of the two ids, whatever the file held.
    const std::string id = info.GetAnalyticsPresentationId();
    if (id != info.oid && id != info.lid) std::abort();
    static_cast<void>(info.IsEditionExport());
    return 0;
}
