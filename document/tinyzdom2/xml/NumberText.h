#pragma once
// Number texts of the document XML, independent of the process locale.

#include <cstdint>
#include <optional>
#include <string>

namespace talvo::tinyzdom2 {

// "NaN", "Infinity", "-Infinity", otherwise the number as printf "%.17g" writes it.
std::string FormatDouble(double value);
// printf "%.17g" alone ("nan", "inf" for the non-finite values).
std::string FormatDoubleG17(double value);
std::string FormatInt(int32_t value);

// The number at the start of the text as strtod reads it (leading white space, a sign, decimal
// or hexadecimal digits, "inf", "infinity", "nan" in any letter case); *end is set past it.
// No number: nullopt and *end == text.
std::optional<double> ParseDoublePrefix(const char* text, const char** end);
// As sscanf "%lf": the number at the start of the text; what follows it is ignored.
std::optional<double> ParseDouble(const char* text);
// As sscanf "%d": white space, a sign and decimal digits; what follows is ignored. A number out of
// the 32-bit range is no number.
std::optional<int32_t> ParseInt(const char* text);

}  // namespace talvo::tinyzdom2
