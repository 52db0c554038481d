#pragma once
// Shared by the image benchmarks: thread CPU time, the process's peak memory, and a 16384 x 16384
// PNG streamed to a temporary file row by row (a simple pattern so that it stays small).

#include <malloc.h>

#include <ctime>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/fs/FileStream.h"
#include "foundation/fs/FileSystem.h"
#include "image/png/PNGWriter.h"

namespace talvo::image::bench {

// Thread CPU time in seconds: the machine may be shared, and both sides are timed the same way.
inline double Now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double Seconds(double since) {
    return Now() - since;
}

inline int64_t PeakRssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    }
    return -1;
}

// Restarts the peak from the present RSS. Memory an earlier case freed but the allocator kept
// would otherwise stand in the count (raising an absolute peak) or be reused without faulting
// (hiding part of a peak taken as a difference): it goes back to the system first.
inline void ResetPeakRss() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

inline std::string TempDir() {
    return std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp";
}

inline constexpr int32_t kHugeSide = 16384;

inline std::string WriteHugePng(const std::string& name) {
    const std::string file = TempDir() + "/" + name;
    std::unique_ptr<File> out = FileSystem::Get().OpenFile(Path(Root::None, file), FileOpenMode::FS_WRITE);
    FileStream stream(*out, 65536);
    PNG::ImageWriter writer;
    if (!writer.Init(stream, kHugeSide, kHugeSide, 4, true, 0)) std::abort();
    std::vector<uint8_t> row(static_cast<size_t>(kHugeSide) * 4);
    for (int32_t y = 0; y < kHugeSide; ++y) {
        for (int32_t x = 0; x < kHugeSide; ++x) {
            row[static_cast<size_t>(x) * 4] = static_cast<uint8_t>(x);
            row[static_cast<size_t>(x) * 4 + 1] = static_cast<uint8_t>(y);
            row[static_cast<size_t>(x) * 4 + 2] = static_cast<uint8_t>(x ^ y);
            row[static_cast<size_t>(x) * 4 + 3] = 255;
        }
        if (!writer.WriteRow(row.data())) std::abort();
    }
    if (!writer.Finish()) std::abort();
    return file;
}

}  // namespace talvo::image::bench
