#pragma once
// The style sheet of a document: the built-in declarations, then the document's own, filed by
// selector, with the cascade that decides property by property which declaration supplies an
// element's value. Lookups and resolutions are cached per (element name, class set) and per
// (id, element name, class set); texts are replaced by numbers once.
//
// The sheet keeps pointers into the style blocks it was given: the built-in ones live until the
// process ends; a document's belong to its root record, which must outlive the sheet's use and
// keep its declarations unchanged. Lookups and resolutions change the caches even through a const
// sheet; a sheet is used from one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/generated/Model_document.h"
#include "document/style/DeferredStyleBlock.h"
#include "document/style/StylePropertyGetters.h"
#include "document/style/StylePropertyPicker.h"

namespace talvo::tinyzdom2 {

// What a lookup returns: the cached style of one (id, element name, class set), whose parent is
// the entry of its (element name, class set).
struct StyleEntry {
    DeferredStyleBlock deferred;
    StyleEntry* parent = nullptr;
    int32_t idNumber = -1;              // an id entry's id text
    int32_t typeNumber = -1;            // a class entry's element name
    std::vector<int32_t> classNumbers;  // a class entry's classes, in the order first asked with
};

class StyleSheet;

// The style of one element: cheap to copy, valid while its sheet lives where it is.
class ElementStyle : public StylePropertyGetters<ElementStyle> {
public:
    ElementStyle(const StyleSheet* sheet, StyleEntry* entry) : sheet_(sheet), entry_(entry) {}

    void Resolve(StylePropertyPicker picker) const;
    const DeferredStyleBlock& GetDeferredStyleBlock() const { return entry_->deferred; }
    const StyleEntry* GetEntry() const { return entry_; }

private:
    const StyleSheet* sheet_;
    StyleEntry* entry_;
};

class StyleSheet {
public:
    struct Declaration {
        SimpleSelector selector;
        const StyleBlock* block = nullptr;
    };
    // One declaration in an index list: its number in the order of adding, and its block.
    struct IndexEntry {
        int32_t order = 0;
        const StyleBlock* block = nullptr;
    };
    using IndexList = std::vector<IndexEntry>;

    StyleSheet() = default;

    // The built-in declarations, then the document's in their order.
    static StyleSheet Build(const documentStyle& style);
    // The built-in declarations alone.
    static StyleSheet BuildDefault();

    void AddDeclarations(const std::vector<Declaration>& declarations);
    void AddDeclaration(const SimpleSelector& selector, const StyleBlock* block);

    // The list a selector files its declarations in, created empty when new.
    IndexList& DeclarationsFor(const SimpleSelector& selector);
    // The number of a text, given on first use from 1; numbers are never reused.
    int32_t InternText(const std::string& text) const;

    StyleEntry* Lookup(const std::string& id, const std::string& elementName,
                       const std::vector<std::string>& classes) const;
    // Makes sure the picker's property of the entry is resolved.
    void Resolve(StyleEntry* entry, StylePropertyPicker picker) const;

    // Number to text of every interned text; index 0 and unused numbers are empty.
    std::vector<std::string> TextsByNumber() const;

private:
    struct Caches {
        std::unordered_map<std::string, int32_t> texts;
        int32_t textCounter = 1;
        int32_t validCount = 0;
        std::unordered_map<int32_t, std::unique_ptr<StyleEntry>> idCache;
        std::unordered_map<int32_t, std::unique_ptr<StyleEntry>> classCache;
    };

    static uint64_t TypeAndClassKey(int32_t type, int32_t className);
    const IndexList* FindTypeAndClass(int32_t type, int32_t className) const;
    void Cascade(StyleEntry& entry, StylePropertyPicker picker) const;

    int32_t declarationCount_ = 0;
    IndexList universal_;
    std::unordered_map<int32_t, IndexList> byId_;
    std::unordered_map<uint64_t, IndexList> byTypeAndClass_;
    // Numbering and caching change under const lookups. Entries are held by pointer, so moving
    // the sheet keeps them, and the parents that point at them, in place.
    mutable Caches caches_;
};

}  // namespace talvo::tinyzdom2
