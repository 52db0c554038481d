/*
 * Runs the delete job: a missing path counts as done, otherwise the result is DeleteFile's.
 */
#include "foundation/jobs/FileDeleteJob.h"

#include "foundation/fs/FileSystem.h"

namespace talvo {

bool FileDeleteJob::Execute(Input path, const std::atomic<bool>&) {
    FileSystem& fs = FileSystem::Get();
    return !fs.Exists(path) || fs.DeleteFile(path);
}

}  // namespace talvo
