#pragma once
// A named, typed value of a usage event: whole numbers of 32 and 64 bits, a double, UTF-8 text or
// a bool, each written into the event as the JSON value of its kind.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <json/value.h>

namespace talvo::host {

struct LogField {
    std::string name;
    std::variant<int32_t, int64_t, double, std::string, bool> value;

    [[nodiscard]] Json::Value ToJson() const;
};

using LogFields = std::vector<LogField>;

inline LogField IntLogField(std::string name, int32_t value) { return {std::move(name), value}; }
inline LogField LongLogField(std::string name, int64_t value) { return {std::move(name), value}; }
inline LogField DoubleLogField(std::string name, double value) { return {std::move(name), value}; }
inline LogField StringLogField(std::string name, std::string value) { return {std::move(name), std::move(value)}; }
inline LogField BoolLogField(std::string name, bool value) { return {std::move(name), value}; }

}  // namespace talvo::host
