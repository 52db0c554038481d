/*
 * Writes a calculatedStyles element with one child for each element style the document's style
 * sheet yields: its id, element type, classes and resolved properties. WriteCalculatedStyles
 * builds the sheet, collects the element styles and turns each into an OutputEntry whose texts are
 * looked up by number. It then sorts the entries and writes each one through a Serializer.
 * ResolvedStyleBlock gives a DeferredStyleBlock the record interface the Serializer uses. The
 * string and stream entry points print a new document holding only this list.
 */
#include "document/tinyzdom2/xml/CalculatedStyles.h"

#include <algorithm>
#include <functional>

#include <tinyxml2.h>

#include "document/tinyzdom2/xml/Escape.h"
#include "document/tinyzdom2/xml/PrintedText.h"
#include "document/tinyzdom2/xml/Serializer.h"

namespace talvo::tinyzdom2::xml {
namespace {

// A style block made of the resolved properties: each field as it stands in the block that
// supplies it, so the writer writes it exactly as that declaration holds it.
struct ResolvedStyleBlock {
    const DeferredStyleBlock* deferred = nullptr;

    static const char* TypeName() { return StyleBlock::TypeName(); }

    template <class F>
    static void VisitFields(F&& f, const ResolvedStyleBlock& resolved) {
        // Slots are walked in StyleProperty order, and a slot with no supplier is skipped. Each
        // slot is matched against a field's position in StyleBlock's field visit, so slot 3 writes
        // the fourth field visited on its supplier.
        for (std::size_t slot = 0; slot < kStylePropertyCount; ++slot) {
            const StyleBlock* supplier = resolved.deferred->Get(static_cast<StyleProperty>(slot));
            if (supplier == nullptr) {
                continue;
            }
            // The count restarts for each supplier, because every visit numbers the fields from 0.
            std::size_t index = 0;
            StyleBlock::VisitFields(
                [&](const FieldInfo& info, auto kind, auto field) {
                    if (index++ == slot) {
                        f(info, kind, field);
                    }
                },
                *supplier);
        }
    }
};

struct OutputEntry {
    const DeferredStyleBlock* block = nullptr;
    std::string classes;
    std::string element;
    std::string id;
};

// Number 0, a negative number or one past the end gives the shared empty string. Because it is
// static, the returned reference stays valid.
const std::string& TextOf(const std::vector<std::string>& texts, int32_t number) {
    static const std::string none;
    return number > 0 && static_cast<std::size_t>(number) < texts.size() ? texts[static_cast<std::size_t>(number)]
                                                                          : none;
}

// The classes and element type come from the parent entry, the id from the entry itself.
OutputEntry MakeEntry(const ElementStyle& style, const std::vector<std::string>& texts) {
    const StyleEntry& entry = *style.GetEntry();
    const StyleEntry& parent = *entry.parent;
    std::vector<std::string> classes;
    for (int32_t number : parent.classNumbers) {
        classes.push_back(TextOf(texts, number));
    }
    // Sorting by text makes equal class sets give equal strings whatever their numbers. For
    // example, "warn" and "box" give "box warn".
    std::sort(classes.begin(), classes.end());
    OutputEntry out;
    out.block = &entry.deferred;
    for (const std::string& name : classes) {
        if (!out.classes.empty()) out.classes += ' ';
        out.classes += name;
    }
    out.element = TextOf(texts, parent.typeNumber);
    out.id = TextOf(texts, entry.idNumber);
    return out;
}

}  // namespace

std::vector<ElementStyle> CollectStyleList(const talvo& root, const StyleSheet& sheet) {
    std::vector<ElementStyle> styles;
    CollectStyles collector(sheet, styles);
    collector.Walk(root);
    return styles;
}

void WriteCalculatedStyles(const talvo& root, tinyxml2::XMLNode* parent) {
    const StyleSheet sheet = StyleSheet::Build(root.GetDocumentStyle());
    const std::vector<ElementStyle> styles = CollectStyleList(root, sheet);
    const std::vector<std::string> texts = sheet.TextsByNumber();

    std::vector<OutputEntry> entries;
    entries.reserve(styles.size());
    for (const ElementStyle& style : styles) {
        entries.push_back(MakeEntry(style, texts));
    }
    // Orders by element, then by class string. std::less gives a total order on pointers that
    // built-in < does not promise for unrelated objects, so ties fall back to block address.
    std::sort(entries.begin(), entries.end(), [](const OutputEntry& a, const OutputEntry& b) {
        if (a.element != b.element) return a.element < b.element;
        if (a.classes != b.classes) return a.classes < b.classes;
        return std::less<const DeferredStyleBlock*>()(a.block, b.block);
    });

    tinyxml2::XMLDocument& document = *parent->GetDocument();
    tinyxml2::XMLElement* list = document.NewElement("calculatedStyles");
    parent->InsertEndChild(list);
    for (const OutputEntry& entry : entries) {
        tinyxml2::XMLElement* item = document.NewElement("calculatedStyle");
        list->InsertEndChild(item);
        // All three attributes are written even when their text is empty.
        SetEscapedAttribute(item, "id", entry.id);
        SetEscapedAttribute(item, "element", entry.element);
        SetEscapedAttribute(item, "classes", entry.classes);
        // A new Serializer for each item writes the resolved record beneath that item.
        Serializer serializer(document, item);
        serializer.WriteRecord(ResolvedStyleBlock{entry.block});
    }
}

namespace {

std::string PrintCalculatedStyles(const talvo& root) {
    // Entity processing is off and whitespace is kept as it stands.
    tinyxml2::XMLDocument document(false, tinyxml2::PRESERVE_WHITESPACE);
    WriteCalculatedStyles(root, &document);
    return PrintedText(document);
}

}  // namespace

// Always reports success. out is replaced completely.
bool WriteCalculatedStylesToString(const talvo& root, std::string& out) {
    out = PrintCalculatedStyles(root);
    return true;
}

// The result comes from WriteTextToStream, and the label names this entry point.
bool WriteCalculatedStylesToStream(const talvo& root, Stream& stream) {
    return WriteTextToStream(PrintCalculatedStyles(root), stream, "xml::WriteCalculatedStylesToStream");
}

}  // namespace talvo::tinyzdom2::xml
