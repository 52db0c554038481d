#include "host/DocumentReport.h"

#include "document/open/Document.h"
#include "foundation/log/Log.h"
#include "foundation/path/Path.h"

namespace talvo::host {

namespace {

void ReportDocument(const viewer::Document& document) {
    const auto& root = document.GetRoot();
    std::size_t actions = 0;
    for (const auto& step : root.GetPath()) {
        actions += step ? step->GetActions().size() : 0;
    }
    log::Info("talvo-viewer: %s canvas objects, %s path steps with %s actions, aspect ratio code %s",
              root.GetZObjects().size(), root.GetPath().size(), actions, document.GetAspectRatio());
    log::Info("talvo-viewer: start position %s", document.GetStartPosition());
    int faces = 0;
    document.EnumerateFonts(
        [&faces](const std::string& file, const viewer::FontFaceId& id, const viewer::FontSource&) {
            ++faces;
            log::Info("talvo-viewer: font face %s from %s", id, file);
        },
        [](const std::string& name, const viewer::FontFaceId& id) {
            log::Info("talvo-viewer: font class %s uses %s", name, id);
        });
    log::Info("talvo-viewer: %s font faces, %s sounds%s, %s animated images", faces, document.CollectSounds().size(),
              document.GetBackgroundSound() != nullptr ? " (with background sound)" : "",
              document.CollectMAIDs().size());
}

}  // namespace

int ReportBundle(const std::string& bundle) {
    Path documentPath(Root::None, bundle);
    documentPath.Append("talvo.xml");
    log::Info("talvo-viewer: opening %s", documentPath.GetString());

    viewer::Document document;
    const viewer::OpenResult result = viewer::Document::OpenFromFile(documentPath, &document);
    if (result != viewer::Document::Opened && result != viewer::Document::OpenedWithUnknownItems) {
        return 1;
    }
    ReportDocument(document);
    return 0;
}

}  // namespace talvo::host
