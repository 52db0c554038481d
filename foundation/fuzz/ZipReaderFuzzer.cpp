// libFuzzer target: zip archives are outside input (a bundle's packed media). Reads arbitrary
// bytes as an archive: lists it, reads its entries and extracts it; nothing may crash, hang or
// allocate without bound, and an extraction writes only inside its folder.

#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/fs/Zip.h"
#include "foundation/log/Log.h"
#include "foundation/testing/FuzzScratchFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace talvo;
    log::SetEnabled(false);
    const int fd = ::memfd_create("archive.zip", 0);
    if (fd < 0) std::abort();
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0) std::abort();
        written += static_cast<size_t>(n);
    }
    const ZipReader reader(Path(Root::None, "/proc/self/fd/" + std::to_string(fd)));
    std::vector<ZipEntry> entries;
    if (reader.ListEntries(entries)) {
        for (std::size_t i = 0; i < entries.size() && i < 8; ++i) {
            uint32_t length = 0;
            static_cast<void>(reader.ReadEntry(entries[i], length));
        }
        const std::string& scratch = test::FuzzScratchFolder("zipfuzz");
        const std::string out = scratch + "/out";
        for (const bool viaMemory : {false, true}) {
            static_cast<void>(reader.ExtractAll(Path(Root::None, out), viaMemory));
            // Nothing may land beside the destination folder.
            for (const auto& entry : std::filesystem::directory_iterator(scratch)) {
                if (entry.path() != out) std::abort();
            }
            std::error_code ignored;
            std::filesystem::remove_all(out, ignored);
        }
    }
    ::close(fd);
    return 0;
}
