// libFuzzer target: opens a document from arbitrary XML text and, when it opens, asks it every
// question the viewer asks and writes the calculated styles. Its oracle is the round trip: what
// the reader accepted, the writer writes without a problem, and reading that text again gives a
// document deep-equal to the first.

#include <cstddef>
#include <cstdint>
#include <string>

#include "document/open/Document.h"
#include "document/style/StyleLookup.h"
#include "document/tinyzdom2/DeepEqual.h"
#include "document/tinyzdom2/xml/CalculatedStyles.h"
#include "document/tinyzdom2/xml/Document.h"
#include "foundation/log/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    talvo::log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace talvo;
    viewer::Document document;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const viewer::OpenResult opened = viewer::Document::OpenFromXml(text, &document);
    if (opened != viewer::Document::Opened && opened != viewer::Document::OpenedWithUnknownItems) {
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

    std::string written;
    if (!tinyzdom2::xml::WriteDocumentToString(document.GetRoot(), written)) {
        __builtin_trap();  // the reader took something the writer cannot write
    }
    tinyzdom2::talvo reread;
    if (tinyzdom2::xml::ReadDocumentFromString(written, reread).Failed()) {
        __builtin_trap();  // the written text does not read back
    }
    if (!tinyzdom2::DeepComparer::FirstDifference(document.GetRoot(), reread).empty()) {
        __builtin_trap();  // saving would change the document
    }
    std::string styles;
    // Problems of the styles writer are logged; the fuzzer looks for crashes there only.
    static_cast<void>(tinyzdom2::xml::WriteCalculatedStylesToString(document.GetRoot(), styles));
    return 0;
}
