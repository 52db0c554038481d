/*
 * Builds the statistics description of a file path, using the file system's native path form.
 */
#include "foundation/jobs/JobInputDescription.h"

#include "foundation/fs/FileSystem.h"

namespace talvo {

JobInputDescription DescribeFilePath(const Path& path) {
    return JobInputDescription{.label = "filepath", .text = FileSystem::Get().ToNativePath(path)};
}

}  // namespace talvo
