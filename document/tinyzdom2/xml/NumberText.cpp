/*
 * Formats and parses the numbers of the document XML. All parsing uses one cached "C" locale, so
 * the decimal point is always '.', whatever the process locale. FormatDouble spells the non-finite
 * values as words that strtod reads back. ParseInt reads its digits through a 64-bit value so that
 * overflow can be detected.
 */
#include "document/tinyzdom2/xml/NumberText.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <locale.h>

namespace talvo::tinyzdom2 {
namespace {

// Created once, on the first call, and shared by every later parse.
locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Matches the C-locale isspace set: space, tab, LF, VT, FF and CR.
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string FormatDoubleG17(double value) {
    char buffer[64];
    // Seventeen significant digits, so 0.1 is written as "0.10000000000000001".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

std::string FormatDouble(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    return FormatDoubleG17(value);
}

std::string FormatInt(int32_t value) {
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::optional<double> ParseDoublePrefix(const char* text, const char** end) {
    char* stop = nullptr;
    const double value = strtod_l(text, &stop, CLocale());
    *end = stop;
    if (stop == text) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> ParseDouble(const char* text) {
    const char* end = nullptr;
    return ParseDoublePrefix(text, &end);
}

std::optional<int32_t> ParseInt(const char* text) {
    const char* p = text;
    while (IsCSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    const char* digits = p;
    while (*p >= '0' && *p <= '9') {
        ++p;
    }
    if (p == digits) {
        return std::nullopt;
    }
    int64_t magnitude = 0;
    // Digits beyond the int64_t range fail here, and a number that fits int64_t but not int32_t is
    // refused below. For example, "-2147483648" is accepted and "2147483648" is refused.
    auto result = std::from_chars(digits, p, magnitude);
    if (result.ec != std::errc()) {
        return std::nullopt;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

}  // namespace talvo::tinyzdom2
