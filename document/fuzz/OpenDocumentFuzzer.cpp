// libFuzzer target: opens a document from arbitrary XML text and, when it opens, asks it every
// question the viewer asks, writes it back, reopens the text and writes the calculated styles.

#include <cstddef>
#include <cstdint>
#include <string>

#include "document/open/Document.h"
#include "document/style/StyleLookup.h"
#include "document/tinyzdom2/xml/CalculatedStyles.h"
#include "foundation/log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    talvo::log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace talvo;
    viewer::Document document;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (viewer::Document::OpenFromXml(text, &document) != viewer::Document::kOpened) {
        return 0;
    }
    document.GetAspectRatio();
    document.CollectSounds();
    document.GetBackgroundSound();
    document.GetStartPosition();
    document.CollectMAIDs();
    document.EnumerateFonts([](const std::string&, const viewer::FontFaceId&, const viewer::FontSource&) {},
                            [](const std::string&, const viewer::FontFaceId&) {});
    for (const auto& object : document.GetRoot().GetZObjects()) {
        if (object) tinyzdom2::GetStyle(*object, document.GetStyleSheet()).ResolveAll();
    }

    // What was written must read back.
    const std::string written = document.ToXml();
    viewer::Document reopened;
    if (viewer::Document::OpenFromXml(written, &reopened) != viewer::Document::kOpened) {
        __builtin_trap();
    }
    std::string styles;
    tinyzdom2::xml::WriteCalculatedStylesToString(document.GetRoot(), styles);
    return 0;
}
