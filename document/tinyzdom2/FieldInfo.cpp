/*
 * Sorts and binary-searches the name tables of fields, enum values and variant tags. One template
 * serves all three, and the NameOf overloads pick each entry's key.
 */
#include "document/tinyzdom2/FieldInfo.h"

#include <algorithm>

namespace talvo::tinyzdom2 {
namespace {

// Variants are keyed by their tag, the other entries by their name.
std::string_view NameOf(const FieldInfo& e) { return e.name; }
std::string_view NameOf(const EnumValueInfo& e) { return e.name; }
std::string_view NameOf(const VariantTagInfo& e) { return e.tag; }

// std::string_view compares bytes as unsigned char, the order strcmp uses.
template <class Entry>
const Entry* FindByName(const std::vector<Entry>& byName, std::string_view name) {
    // byName must be sorted with the same comparison that SortByName uses. lower_bound returns the
    // first entry whose key is not less than name.
    auto it = std::lower_bound(byName.begin(), byName.end(), name,
                               [](const Entry& e, std::string_view key) { return NameOf(e) < key; });
    // For a missing name, lower_bound lands on the next larger entry. For example, "b" in ["a",
    // "c"] lands on "c", which fails the equality check and gives null. With duplicate names, the
    // first one is returned.
    if (it == byName.end() || NameOf(*it) != name) {
        return nullptr;
    }
    return &*it;
}

template <class Entry>
std::vector<Entry> SortByName(std::vector<Entry> table) {
    // std::sort is not stable, so entries with equal names end up in no fixed order.
    std::sort(table.begin(), table.end(), [](const Entry& a, const Entry& b) { return NameOf(a) < NameOf(b); });
    return table;
}

}  // namespace

void AppendFieldInfo(std::vector<FieldInfo>& table, const char* name, bool required, uint8_t version, int index) {
    table.push_back(FieldInfo{name, required, version, index});
}

const FieldInfo* FindFieldInfo(const std::vector<FieldInfo>& byName, std::string_view name) {
    return FindByName(byName, name);
}
const EnumValueInfo* FindEnumValue(const std::vector<EnumValueInfo>& byName, std::string_view text) {
    return FindByName(byName, text);
}
const VariantTagInfo* FindVariantTag(const std::vector<VariantTagInfo>& byName, std::string_view tag) {
    return FindByName(byName, tag);
}

std::vector<FieldInfo> SortedByName(const std::vector<FieldInfo>& table) { return SortByName(table); }
std::vector<EnumValueInfo> SortedByName(const std::vector<EnumValueInfo>& table) { return SortByName(table); }
std::vector<VariantTagInfo> SortedByName(const std::vector<VariantTagInfo>& table) { return SortByName(table); }

}  // namespace talvo::tinyzdom2
