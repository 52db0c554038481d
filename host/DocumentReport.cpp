/*
 * Prints a summary of a presentation folder on standard output: its window title, its document
 * type, and counts of canvas objects, path steps, actions, font faces, sounds, animated images and
 * videos. It then lists the media missing from the bundle and the media never shown. ReportBundle
 * opens the document with a program log in place. ReportDocument then gathers the figures from the
 * parsed document and from SurveyBundleMedia.
 */
#include "host/DocumentReport.h"

#include <iostream>

#include "document/open/Document.h"
#include "foundation/fs/PosixFileSystemBackend.h"
#include "foundation/log/Log.h"
#include "foundation/path/Path.h"
#include "host/BundleCheck.h"
#include "host/MissingMedia.h"
#include "host/cli/HostFolders.h"
#include "host/info/PresentationInfo.h"
#include "host/log/ProgramLog.h"
#include "viewer/app/PresentationNavigation.h"

namespace talvo::host {

namespace {

// The document type by the name the program gives it; the number itself for a type it does not show.
std::string TypeName(const viewer::Document& document) {
    // Known types are matched by numeric value; any other type is shown by its own text, or as
    // "unknown" when that text is empty.
    const int32_t type = document.GetRoot().GetTalvoType().GetValue();
    if (type == viewer::kMorenDocumentType) return "moren (a path of steps over one canvas)";
    if (type == viewer::kKestoDocumentType) return "kesto (topics and their pages)";
    const char* written = document.GetRoot().GetTalvoType().GetText();
    return std::string(*written != '\0' ? written : "unknown") + " (not a type this viewer shows)";
}

void ReportDocument(const viewer::Document& document, const std::string& bundle) {
    // The title comes from talvo.json, which sits beside talvo.xml in the bundle.
    const PresentationInfo info(bundle + "/talvo.json");
    std::cout << "title: " << info.GetWindowTitle() << "\n";
    std::cout << "type: " << TypeName(document) << "\n";
    const auto& root = document.GetRoot();
    std::size_t actions = 0;
    for (const auto& step : root.GetPath()) {
        // Null steps add no actions but still count in the step total printed below.
        actions += step ? step->GetActions().size() : 0;
    }
    std::cout << root.GetZObjects().size() << " canvas objects, " << root.GetPath().size() << " path steps with "
              << actions << " actions, aspect ratio code " << document.GetAspectRatio() << "\n";
    int faces = 0;
    // The first callback sees each font face and the second each font class; both are logged, but
    // only faces are counted.
    document.EnumerateFonts(
        [&faces](const std::string& file, const viewer::FontFaceId& id, const viewer::FontSource&) {
            ++faces;
            log::Info("talvo-viewer: font face %s from %s", id, file);
        },
        [](const std::string& name, const viewer::FontFaceId& id) {
            log::Info("talvo-viewer: font class %s uses %s", name, id);
        });
    const BundleMedia media = SurveyBundleMedia(document, bundle);
    std::cout << faces << " font faces, " << document.CollectSounds().size() << " sounds"
              << (document.GetBackgroundSound() != nullptr ? " (with background sound)" : "") << ", "
              << document.CollectMAIDs().size() << " animated images, " << media.videos << " videos\n";
    if (media.missing.empty()) {
        std::cout << "media missing from the bundle: none\n";
    } else {
        std::cout << "media missing from the bundle (" << media.missing.size() << "):\n";
        for (const MissingMedia& missing : media.missing) {
            std::cout << "  " << missing.kind << " " << missing.name << ": expected at " << missing.expected << "\n";
        }
    }
    // Returns without the second list when every media item has an onlineAssetUrl.
    if (media.withoutUrl.empty()) return;
    // The viewer never asks for these, so a file put in place would not help either.
    std::cout << "media never shown, having no onlineAssetUrl (" << media.withoutUrl.size() << "):\n";
    for (const MissingMedia& unasked : media.withoutUrl) {
        std::cout << "  " << unasked.kind << " " << unasked.name << ": "
                  << (unasked.fileThere ? "its file " + unasked.expected + " is not used"
                                        : "no file either (" + unasked.expected + ")")
                  << "\n";
    }
}

}  // namespace

int ReportBundle(const std::string& bundle) {
    // The report alone goes to standard output; the lines of the reading go to the program's log.
    const FoundationInitParams folders =
        GetHostFolders(ProcessEnvironment, PosixFileSystemBackend().GetExecutableFolder(), std::string());
    // Kept alive through the open so the reading's lines reach it; its path is named in the
    // failure message.
    const ProgramLog programLog(folders.data_folder);
    Path documentPath(Root::None, bundle);
    documentPath.Append("talvo.xml");
    log::Info("talvo-viewer: opening %s", documentPath.GetString());

    viewer::Document document;
    const viewer::OpenResult result = viewer::Document::OpenFromFile(documentPath, &document);
    // A document with unknown items is still reported; any other result ends the run with exit
    // code 1.
    if (result != viewer::Document::Opened && result != viewer::Document::OpenedWithUnknownItems) {
        TellUser(documentPath.GetString() + " is not a presentation this viewer can read; the reason is in " +
                 programLog.GetPath());
        return 1;
    }
    ReportDocument(document, bundle);
    return 0;
}

}  // namespace talvo::host
