#include "host/BundleCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "document/open/Document.h"
#include "foundation/log/LogCapture.h"
#include "foundation/path/Path.h"

namespace talvo::host {

namespace {

namespace fs = std::filesystem;

constexpr const char* kDocumentName = "talvo.xml";

// The reader's first complaint, without the prefix every open failure shares.
std::string FirstError(const log::LogCapture& capture) {
    std::vector<std::string> errors = capture.Messages(log::LogLevel::Error);
    if (errors.empty()) errors = capture.Messages(log::LogLevel::Warn);
    if (errors.empty()) return "no reason given";
    std::string first = errors.front();
    for (const char* prefix : {"Talvo open failed: ", "XML could not be loaded by ZDOM: "}) {
        if (first.starts_with(prefix)) first.erase(0, std::strlen(prefix));
    }
    return first;
}

// The document must be a regular file of a size the reader takes: a pipe or a device named like it
// would stop the run in its first read (or in the open itself), and a huge file would be read whole
// before the reader refused it. Only its status is looked at until then.
std::string CheckDocumentFile(const std::string& bundle, const std::string& document) {
    const std::string notRegular =
        document + " is not a regular file (a pipe, a device or a socket); give a folder exported for talvo";
    struct stat status {};
    if (::stat(document.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return bundle + " holds no talvo.xml, so it is no presentation folder; give the folder that holds it";
        }
        return document + " cannot be read (" + std::strerror(errno) + "); check the file's permissions";
    }
    if (S_ISDIR(status.st_mode)) {
        return document + " is a folder, not the presentation's document; give a folder exported for talvo";
    }
    if (!S_ISREG(status.st_mode)) return notRegular;
    if (status.st_size > viewer::Document::GetMaxDocumentBytes()) {
        return document + " is too large (" + std::to_string(status.st_size) + " bytes, the limit is " +
               std::to_string(viewer::Document::GetMaxDocumentBytes()) +
               "); it is no presentation this viewer can read";
    }
    // Not waiting in the open: what is there now may differ from what was looked at.
    const int file = ::open(document.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) return document + " cannot be read (" + std::strerror(errno) + "); check the file's permissions";
    const bool regular = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    ::close(file);
    if (!regular) return notRegular;
    return {};
}

}  // namespace

std::string CheckBundle(const std::string& bundle, BundleDepth depth) {
    std::error_code error;
    const fs::file_status status = fs::status(bundle, error);
    if (!fs::exists(status)) {
        return "there is no presentation folder " + bundle +
               "; give the folder that holds talvo.xml (run talvo-viewer --help for the options)";
    }
    if (!fs::is_directory(status)) {
        return bundle + " is a file, not a presentation folder; give the folder that holds talvo.xml";
    }
    const std::string document = (fs::path(bundle) / kDocumentName).string();
    if (std::string problem = CheckDocumentFile(bundle, document); !problem.empty()) return problem;
    if (depth == BundleDepth::Files) return {};
    // The reader's own lines would go to standard output: they are kept for the one line here.
    const log::LogCapture capture;
    viewer::Document parsed;
    switch (viewer::Document::OpenFromFile(Path(Root::None, document), &parsed)) {
        case viewer::Document::Opened:
            return {};
        case viewer::Document::OpenedWithUnknownItems:
            return document + " holds parts this viewer does not know (" + FirstError(capture) +
                   "); export the presentation again for this viewer";
        default:
            return document + " is not a presentation this viewer can read (" + FirstError(capture) +
                   "); export the presentation again";
    }
}

void TellUser(const std::string& line) { std::cerr << "talvo-viewer: " << line << std::endl; }

}  // namespace talvo::host
