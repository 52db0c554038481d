/*
 * Sets up crash reporting for one run: when a data folder is given, reports go into a folder
 * derived from it, prepared before it is set; the bundle's talvo.json is attached as this run read
 * it; then the handler is installed with the run's kind and ids.
 */
#include "host/crash/CrashStart.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "foundation/fs/Confinement.h"
#include "foundation/log/Log.h"
#include "host/crash/CrashUpload.h"

namespace talvo::host {

namespace {

// The presentation info as this run read it; a link out of the bundle is not followed.
void AttachPresentationInfo(const std::string& bundle) {
    if (bundle.empty()) return;
    const std::string path = bundle + "/talvo.json";
    if (!LiesInsideFolder(path, bundle)) {
        log::Warn("StartCrashReporting: the presentation info leads out of the bundle; reports go without it");
        return;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return;  // a pipe would never end
    std::ifstream file(path, std::ios::binary);
    if (!file) return;
    std::string text;
    // Reads at most kMaxCrashAttachmentBytes and then shrinks the text to what was read, so a
    // 1000-byte file gives a 1000-byte attachment and a larger one only its first 64 KiB.
    text.resize(kMaxCrashAttachmentBytes);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    AddCrashAttachment("talvo.json", text);
}

}  // namespace

bool StartCrashReporting(const CrashRun& run) {
    if (!run.data_folder.empty()) {
        const std::string folder = CrashReportFolder(run.data_folder);
        PrepareCrashReportFolder(folder);
        SetCrashReportFolder(folder);
    }
    AttachPresentationInfo(run.bundle);
    if (!InitCrashReporting(run.kind, run.oid, run.lid, run.sessionId)) {
        log::Warn("talvo-viewer: crashes will not be reported");
        return false;
    }
    return true;
}

}  // namespace talvo::host
