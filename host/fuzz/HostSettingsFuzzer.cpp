// libFuzzer target: the settings file is outside input (a user edits it). Reads arbitrary bytes as
// that file; nothing may throw or crash, and every address taken is an http(s) address.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/log/Log.h"
#include "host/cli/HostSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvo::log::SetEnabled(false);
    const int fd = ::memfd_create("talvo-viewer.json", 0);
    if (fd < 0) std::abort();
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    const talvo::host::HostSettings settings = talvo::host::ReadHostSettings("/proc/self/fd/" + std::to_string(fd));
    ::close(fd);
    for (const std::string* address : {&settings.usage_batch_url, &settings.usage_token_url, &settings.crash_upload_url}) {
        if (!address->empty() && !address->starts_with("http://") && !address->starts_with("https://")) std::abort();
    }
    return 0;
}
