/*
 * Files style declarations into lists kept by id, by a packed (element name, class) number pair,
 * or as universal, tagging each with a running order number so later declarations win ties. Lookup
 * turns an element's id, name and class set into two cached StyleEntry records: an id entry whose
 * parent is a class entry shared by every element with that name and class set. Resolve clears
 * every cached deferred block when declarations were added since the last resolution, then Cascade
 * resolves one property at a time. Cascade walks the lists from most to least specific and stops
 * at the first block that holds the property. The id entry takes its parent's result before
 * falling back to the universal list. The picker is called with a block alone to test it, with
 * only a target to ask whether the property is already there, and with a source and a target to
 * carry the value over.
 */
#include "document/style/StyleSheet.h"

#include <algorithm>

#include "document/style/DefaultStyleDeclarations.h"

namespace talvo::tinyzdom2 {
namespace {

// What a selector matches, as SimpleSelector::kind numbers it.
enum class SelectorKind : int32_t { Universal = 0, Id = 1, Class = 2, Type = 3, TypeAndClass = 4 };

// The latest declaration of the list whose block holds the picker's property.
const StyleSheet::IndexEntry* LatestSupplier(const StyleSheet::IndexList* list, StylePropertyPicker pick) {
    // A missing list means no declaration was filed under that key, so there is no supplier.
    if (list == nullptr) {
        return nullptr;
    }
    // Lists only grow by push_back with increasing order, so walking from the back meets the
    // latest-added declaration first.
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
        // With no target, the picker only reports whether this block holds the property and writes
        // nothing.
        if (pick(it->block, nullptr, nullptr)) {
            return &*it;
        }
    }
    return nullptr;
}

// Of two candidates, the one added later.
const StyleSheet::IndexEntry* Later(const StyleSheet::IndexEntry* a, const StyleSheet::IndexEntry* b) {
    if (a == nullptr) return b;
    if (b == nullptr) return a;
    // Each added declaration gets its own order, so equal orders mean the very same entry, as when
    // an element lists one class twice.
    return b->order > a->order ? b : a;
}

bool PickFrom(const StyleSheet::IndexEntry* supplier, StylePropertyPicker pick, DeferredStyleBlock& into) {
    // True only when a supplier exists and the picker takes its value into the deferred block.
    return supplier != nullptr && pick(supplier->block, nullptr, &into);
}

}  // namespace

// Uses the stored sheet and entry pointers, so both must still be alive.
void ElementStyle::Resolve(StylePropertyPicker picker) const { sheet_->Resolve(entry_, picker); }

StyleSheet StyleSheet::BuildDefault() {
    StyleSheet sheet;
    // Built-in declarations are added first and take the lowest orders, so any document
    // declaration with the same kind of selector outranks them.
    for (const DefaultStyleDeclaration& declaration : DefaultStyleDeclarations()) {
        sheet.AddDeclaration(declaration.selector, declaration.style.get());
    }
    return sheet;
}

StyleSheet StyleSheet::Build(const documentStyle& style) {
    StyleSheet sheet = BuildDefault();
    for (const styleDeclaration& declaration : style.GetStyleDeclarations()) {
        // Keeps a pointer to the document's block rather than a copy, so the document must outlive
        // the sheet.
        sheet.AddDeclaration(declaration.GetStyleSelector(), &declaration.GetStyleBlock());
    }
    return sheet;
}

void StyleSheet::AddDeclarations(const std::vector<Declaration>& declarations) {
    for (const Declaration& declaration : declarations) {
        AddDeclaration(declaration.selector, declaration.block);
    }
}

void StyleSheet::AddDeclaration(const SimpleSelector& selector, const StyleBlock* block) {
    // Post-increment gives orders 0, 1, 2, …, and the count doubles as the staleness check in
    // Resolve.
    const int32_t order = declarationCount_++;
    DeclarationsFor(selector).push_back(IndexEntry{order, block});
}

uint64_t StyleSheet::TypeAndClassKey(int32_t type, int32_t className) {
    // Puts the type in the high half and the class in the low half; -1 becomes 0xFFFFFFFF, which
    // InternText never hands out, so it marks a missing half. Example: type 3 with no class gives
    // 0x00000003FFFFFFFF.
    return (static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) | static_cast<uint32_t>(className);
}

StyleSheet::IndexList& StyleSheet::DeclarationsFor(const SimpleSelector& selector) {
    switch (static_cast<SelectorKind>(selector.kind)) {
        case SelectorKind::Id:
            // Selector texts are interned in the same table Lookup uses for element ids, names and
            // classes, which is what makes the number keys line up.
            return byId_[InternText(selector.id)];
        case SelectorKind::Class:
            // Class-only and type-only selectors share byTypeAndClass_ with -1 in the missing
            // half, so Cascade reaches them through FindTypeAndClass.
            return byTypeAndClass_[TypeAndClassKey(-1, InternText(selector.className))];
        case SelectorKind::Type:
            return byTypeAndClass_[TypeAndClassKey(InternText(selector.type), -1)];
        case SelectorKind::TypeAndClass:
            return byTypeAndClass_[TypeAndClassKey(InternText(selector.type), InternText(selector.className))];
        // Universal selectors and any unlisted kind number land in the universal list.
        default:
            return universal_;
    }
}

// Unlike DeclarationsFor, this never creates a list; an unused key gives null.
const StyleSheet::IndexList* StyleSheet::FindTypeAndClass(int32_t type, int32_t className) const {
    auto it = byTypeAndClass_.find(TypeAndClassKey(type, className));
    return it != byTypeAndClass_.end() ? &it->second : nullptr;
}

int32_t StyleSheet::InternText(const std::string& text) const {
    // operator[] inserts 0 for an unseen text, and numbering starts at 1, so 0 means new: the
    // first text gets 1 and the counter moves to 2.
    int32_t& number = caches_.texts[text];
    if (number == 0) {
        number = caches_.textCounter++;
    }
    return number;
}

std::vector<std::string> StyleSheet::TextsByNumber() const {
    // Sized to the counter so each number indexes its own text directly.
    std::vector<std::string> texts(static_cast<std::size_t>(caches_.textCounter));
    for (const auto& [text, number] : caches_.texts) {
        if (number > 0) {
            texts[static_cast<std::size_t>(number)] = text;
        }
    }
    return texts;
}

StyleEntry* StyleSheet::Lookup(const std::string& id, const std::string& elementName,
                               const std::vector<std::string>& classes) const {
    std::vector<std::string> sorted = classes;
    // Sorting makes the key ignore class order: "zText" with {"red", "big"} or {"big", "red"} both
    // give "zText big red".
    std::sort(sorted.begin(), sorted.end());
    std::string classKey = elementName;
    for (const std::string& name : sorted) {
        classKey += ' ';
        classKey += name;
    }

    const int32_t typeNumber = InternText(elementName);
    // Entries are keyed by the interned number of the key text, so that text also enters the text
    // table.
    std::unique_ptr<StyleEntry>& classEntry = caches_.classCache[InternText(classKey)];
    if (!classEntry) {
        classEntry = std::make_unique<StyleEntry>();
        classEntry->typeNumber = typeNumber;
        classEntry->classNumbers.reserve(classes.size());
        for (const std::string& name : classes) {
            // Keeps the classes in the order this first lookup gave them; later lookups of the
            // same set in another order reuse this entry.
            classEntry->classNumbers.push_back(InternText(name));
        }
    }

    // The id key prefixes the class key with the id and a space, so one class entry is shared by
    // every id over the same name and class set.
    std::unique_ptr<StyleEntry>& idEntry = caches_.idCache[InternText(id + ' ' + classKey)];
    if (!idEntry) {
        idEntry = std::make_unique<StyleEntry>();
        idEntry->parent = classEntry.get();
        // Every id entry made here gets a real number, even for an empty id, so Cascade always
        // checks byId_ for it.
        idEntry->idNumber = InternText(id);
    }
    // Entries are owned by unique_ptr in the map, so the pointer survives rehashing and moving the
    // sheet.
    return idEntry.get();
}

void StyleSheet::Resolve(StyleEntry* entry, StylePropertyPicker picker) const {
    // Declarations added after earlier resolutions can change any cached result, so all cached
    // blocks are cleared together.
    if (caches_.validCount < declarationCount_) {
        for (auto* cache : {&caches_.idCache, &caches_.classCache}) {
            for (auto& [number, cached] : *cache) {
                // Both caches are cleared, because id entries copy from the class entries they
                // point to.
                cached->deferred = DeferredStyleBlock();
            }
        }
        caches_.validCount = declarationCount_;
    }
    Cascade(*entry, picker);
}

void StyleSheet::Cascade(StyleEntry& entry, StylePropertyPicker pick) const {
    DeferredStyleBlock& into = entry.deferred;
    // If the property is already in this entry's deferred block, the walk stops; this also keeps a
    // shared parent from being resolved again.
    if (pick(nullptr, nullptr, &into)) {
        return;
    }
    // Id declarations are checked first, as the most specific.
    if (entry.idNumber != -1) {
        auto it = byId_.find(entry.idNumber);
        if (it != byId_.end() && PickFrom(LatestSupplier(&it->second, pick), pick, into)) {
            return;
        }
    }
    // For each class, take the latest declaration that supplies the property; the latest of those
    // wins. Example: red supplying at order 20 and big at order 25 gives big's block.
    if (entry.typeNumber != -1 && !entry.classNumbers.empty()) {
        const IndexEntry* winner = nullptr;
        for (int32_t className : entry.classNumbers) {
            winner = Later(winner, LatestSupplier(FindTypeAndClass(entry.typeNumber, className), pick));
        }
        if (PickFrom(winner, pick, into)) {
            return;
        }
    }
    {
        // Class-only selectors, using the same latest-wins rule across the element's classes.
        const IndexEntry* winner = nullptr;
        for (int32_t className : entry.classNumbers) {
            winner = Later(winner, LatestSupplier(FindTypeAndClass(-1, className), pick));
        }
        if (PickFrom(winner, pick, into)) {
            return;
        }
    }
    // Then the element name alone.
    if (entry.typeNumber != -1 && PickFrom(LatestSupplier(FindTypeAndClass(entry.typeNumber, -1), pick), pick, into)) {
        return;
    }
    // An id entry made by Lookup has no type or classes, so it reaches this point. The class entry
    // resolves and caches the property first, and the value is then copied down from it.
    if (entry.parent != nullptr) {
        Cascade(*entry.parent, pick);
        if (pick(nullptr, &entry.parent->deferred, &into)) {
            return;
        }
    }
    // Universal declarations come last: directly for a class entry, which has no parent, and for
    // an id entry whose parent could not supply the property.
    PickFrom(LatestSupplier(&universal_, pick), pick, into);
}

}  // namespace talvo::tinyzdom2
