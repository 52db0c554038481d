#include "host/BundleCheck.h"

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

}  // namespace

std::string CheckBundle(const std::string& bundle, BundleDepth depth) {
    namespace fs = std::filesystem;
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
    if (!fs::exists(fs::status(document, error))) {
        return bundle + " holds no talvo.xml, so it is no presentation folder; give the folder that holds it";
    }
    if (fs::is_directory(fs::status(document, error))) {
        return document + " is a folder, not the presentation's document; give a folder exported for talvo";
    }
    if (FILE* file = std::fopen(document.c_str(), "rb"); file != nullptr) {
        std::fclose(file);
    } else {
        return document + " cannot be read (" + std::strerror(errno) + "); check the file's permissions";
    }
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
