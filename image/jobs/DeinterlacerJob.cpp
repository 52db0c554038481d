/*
 * Runs one rewrite job: it opens the source, streams it through the PNG or GIF deinterlacer into a
 * temporary destination, commits that destination, and can then delete the source.
 */
#include "image/jobs/DeinterlacerJob.h"

#include <memory>

#include "foundation/fs/AtomicFileWriter.h"
#include "foundation/fs/FileStream.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/jobs/JobInputDescription.h"
#include "foundation/log/Log.h"
#include "image/jobs/AtomicFileStream.h"
#include "image/jobs/Deinterlace.h"

namespace talvo::render {

bool DeinterlacerJob::Execute(Input input, const std::atomic<bool>&) {
    FileSystem& fs = FileSystem::Get();
    // An existing destination counts as done, because only a committed, finished rewrite ever
    // appears under that name.
    if (fs.Exists(input.destination)) return true;
    std::unique_ptr<File> source = fs.OpenFile(input.source, FileOpenMode::FS_READ);
    if (!source) {
        log::Error("DeinterlacerJob::Execute: couldn't open %s for reading", input.source);
        return false;
    }
    AtomicFileWriter destination(fs, input.destination);
    if (!destination.Open()) {
        log::Error("DeinterlacerJob::Execute: couldn't open %s for writing", input.destination);
        return false;
    }
    FileStream in(*source, 4096);
    image::AtomicFileStream out(destination);
    bool ok = false;
    switch (input.format) {
    case image::ImageFileFormat::TGA:
        log::Error("DeinterlacerJob::Execute: format cannot be TGA");
        return false;
    case image::ImageFileFormat::PNG:
        ok = image::DeinterlacePNG(in, out, kBandBytes, true);
        break;
    case image::ImageFileFormat::GIF: {
        image::GIFDeinterlacer deinterlacer(in, out, kBandBytes, true);
        ok = deinterlacer.Run();
        break;
    }
    // Formats other than PNG and GIF have no deinterlacer here and fail without a log line.
    default:
        return false;
    }
    // A failed rewrite leaves nothing under the destination's name for a later run to trust.
    if (!ok || !destination.Commit()) return false;
    // The source file is closed before it is deleted. Deletion only happens after the commit, so
    // the source survives any failed rewrite.
    source.reset();
    // A failed delete only warns: the rewrite is already in place, so the job still succeeds.
    if (input.deleteSource && !fs.DeleteFile(input.source)) {
        log::Warn("DeinterlacerJob::Execute: couldn't delete src file %s", input.source);
    }
    return true;
}

JobInputDescription DeinterlacerJob::Describe(const Input& input) {
    return DescribeFilePath(input.source);
}

}  // namespace talvo::render
