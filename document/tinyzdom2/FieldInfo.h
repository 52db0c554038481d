#pragma once
// The tables that describe a generated type: its fields, the values of an open enum and the
// variants of a sum. Each table exists in declaration order and as a copy sorted by name; every
// lookup by name is a binary search in byte order over the sorted copy, followed by an exact,
// case-sensitive comparison.

#include <cstdint>
#include <string_view>
#include <vector>

namespace talvo::tinyzdom2 {

// Item versions: 0 base schema, 1 added later (x-form in the XML), 2 unknown to this schema.
inline constexpr uint8_t kVersionBase = 0;
inline constexpr uint8_t kVersionLater = 1;
inline constexpr uint8_t kVersionUnknown = 2;

struct FieldInfo {
    const char* name;
    bool required;
    uint8_t version;
    int32_t index;  // position in the declaration-order table; the reader's slot number
};

struct EnumValueInfo {
    const char* name;
    int32_t value;
    uint8_t version;
};

struct VariantTagInfo {
    const char* tag;
    int32_t index;
    uint8_t version;  // always 0: a variant's own item version lives in its class
};

void AppendFieldInfo(std::vector<FieldInfo>& table, const char* name, bool required, uint8_t version, int index);

const FieldInfo* FindFieldInfo(const std::vector<FieldInfo>& byName, std::string_view name);
const EnumValueInfo* FindEnumValue(const std::vector<EnumValueInfo>& byName, std::string_view text);
const VariantTagInfo* FindVariantTag(const std::vector<VariantTagInfo>& byName, std::string_view tag);

// A copy of a declaration-order table sorted ascending by name in byte order.
std::vector<FieldInfo> SortedByName(const std::vector<FieldInfo>& table);
std::vector<EnumValueInfo> SortedByName(const std::vector<EnumValueInfo>& table);
std::vector<VariantTagInfo> SortedByName(const std::vector<VariantTagInfo>& table);

}  // namespace talvo::tinyzdom2
