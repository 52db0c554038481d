/*
 * Extracts a zip archive on a worker and then optionally deletes it, returning only whether the
 * extraction succeeded.
 */
#include "foundation/jobs/UnzipJob.h"

#include "foundation/fs/FileSystem.h"
#include "foundation/fs/Zip.h"
#include "foundation/log/Log.h"

namespace talvo {

// The cancellation flag is not read, so a started extraction runs to its end.
bool UnzipJob::Execute(Input input, const std::atomic<bool>&) {
    FileSystem& fs = FileSystem::Get();
    if (!fs.Exists(input.zipFile)) {
        log::Warn("UnzipJob::Execute: zip file: '%s' not existing, cannot unzip", input.zipFile.GetString());
        // A missing archive is neither extracted nor deleted.
        return false;
    }
    // Entries that would land outside the target folder are refused by the extraction.
    const bool extracted = ExtractZipArchive(input.zipFile, input.targetFolder, input.viaMemory);
    // Runs whether or not the extraction succeeded; a failed delete is only logged and leaves the
    // result unchanged.
    if (input.deleteAfter && !fs.DeleteFile(input.zipFile)) {
        log::Warn("UnzipJob::Execute: couldn't delete zip file: '%s' after unzipping.", input.zipFile.GetString());
    }
    return extracted;
}

}  // namespace talvo
