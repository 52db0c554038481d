/*
 * Runs the two ZEB reads as jobs: each opens the level file, logging under the job's name when it
 * is missing or will not open, then passes it to the ZEB parser. Neither job looks at its
 * cancellation flag.
 */
#include "image/zeb/ZebLoadJobs.h"

#include <memory>

#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"

namespace talvo::image {
namespace {

// Null when the file is absent or cannot be opened for read.
std::unique_ptr<File> OpenLevelFile(const Path& path, const char* job) {
    FileSystem& files = FileSystem::Get();
    if (!files.Exists(path)) {
        log::Error("%s::Execute: File %s doesn't exist", job, path);
        return nullptr;
    }
    std::unique_ptr<File> file = files.OpenFile(path, FileOpenMode::FS_READ);
    if (!file) log::Error("%s::Execute: Unable to open %s for read", job, path);
    return file;
}

}  // namespace

ZEBInfoLoadJobOutput ZEBInfoLoadJob::Execute(Input input, const std::atomic<bool>&) {
    std::unique_ptr<File> file = OpenLevelFile(input.path, kName);
    if (!file) return {};
    return {ParseZebFile(*file, input.headerOnly)};
}

ZEBImageLoadJobOutput ZEBImageLoadJob::Execute(Input input, const std::atomic<bool>&) {
    std::unique_ptr<File> file = OpenLevelFile(input.path, kName);
    if (!file) return {};
    std::optional<ZebImageRecord> record = ReadZebImageByIndex(*file, static_cast<int32_t>(input.index));
    // Trims the index buffer's capacity to its size before the record leaves the job.
    if (record) record->data.shrink_to_fit();
    return {std::move(record)};
}

}  // namespace talvo::image
