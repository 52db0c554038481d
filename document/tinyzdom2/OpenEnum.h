#pragma once
// An open enum value: the number of a known value, or the text of one this schema does not know
// (then numbered with the count of known values). Generated enums derive from OpenEnum<Self> and
// supply TypeName(), Values() (declaration order, which is name order) and kCount.

#include <cstdint>
#include <string>
#include <vector>

#include "document/tinyzdom2/FieldInfo.h"

namespace talvo::tinyzdom2 {

template <class Self>
class OpenEnum {
public:
    OpenEnum() = default;
    explicit OpenEnum(int32_t value) : value_(value) {}

    static const std::vector<EnumValueInfo>& ValuesByName() {
        static const std::vector<EnumValueInfo> table = SortedByName(Self::Values());
        return table;
    }

    void SetValue(int32_t value) {
        text_.clear();
        value_ = value;
    }
    void SetFromText(const std::string& text) {
        if (const EnumValueInfo* entry = FindEnumValue(ValuesByName(), text)) {
            text_.clear();
            value_ = entry->value;
        } else {
            text_ = text;
            value_ = Self::kCount;
        }
    }
    void SetFromText(const char* text) { SetFromText(std::string(text)); }

    int32_t GetValue() const { return value_; }
    bool IsKnown() const { return value_ >= 0 && value_ < Self::kCount; }
    // The table's text of a known value, otherwise the kept text.
    const char* GetText() const { return IsKnown() ? Self::Values()[value_].name : text_.c_str(); }
    uint8_t GetVersion() const { return IsKnown() ? Self::Values()[value_].version : kVersionUnknown; }

    friend bool operator==(const OpenEnum& a, const OpenEnum& b) {
        return a.value_ == b.value_ && a.text_ == b.text_;
    }

private:
    std::string text_;  // empty for a known value
    int32_t value_ = 0;
};

}  // namespace talvo::tinyzdom2
