#include "foundation/format/Format.h"

#include <algorithm>
#include <cctype>
#include <locale>
#include <sstream>
#include <string_view>

namespace talvo::format::detail {
namespace {

struct Spec {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = -1;
    int precision = -1;
    std::size_t lengthBytes = 0;  // the size a length modifier names; 0 without one
    char conv = 0;
};

// The size in bytes of an integer a length modifier names ("hh" char, "h" short, "l", "ll", "j",
// "z", "t" and "q" 64 bits on this platform), or 0 without one.
std::size_t LengthModifierBytes(const char* begin, const char* end) {
    const std::string_view m(begin, static_cast<std::size_t>(end - begin));
    if (m.empty()) return 0;
    if (m == "hh") return sizeof(char);
    if (m == "h") return sizeof(short);
    return sizeof(long long);
}

// Parses flags, width, precision and length modifiers after '%'. Returns the position after the
// conversion letter, or nullptr when the format is malformed or runs out of arguments.
const char* ParseSpec(const char* p, Spec& spec, const Arg* args, std::size_t count, std::size_t& next) {
    for (;; ++p) {
        if (*p == '-') spec.left = true;
        else if (*p == '+') spec.plus = true;
        else if (*p == ' ') spec.space = true;
        else if (*p == '#') spec.alt = true;
        else if (*p == '0') spec.zero = true;
        else break;
    }
    auto number = [&](int& target) -> bool {
        if (*p == '*') {
            ++p;
            int v = 0;
            if (next >= count || !args[next].toInt(args[next].value, v)) return false;
            ++next;
            target = v;
            return true;
        }
        if (*p >= '0' && *p <= '9') {
            int v = 0;
            while (*p >= '0' && *p <= '9') {
                if (v < 100000) v = v * 10 + (*p - '0');
                ++p;
            }
            target = v;
        }
        return true;
    };
    if (!number(spec.width)) return nullptr;
    if (spec.width < 0 && spec.width != -1) {  // a negative '*' width means left alignment
        spec.left = true;
        spec.width = -spec.width;
    }
    if (*p == '.') {
        ++p;
        spec.precision = 0;
        if (!number(spec.precision)) return nullptr;
        if (spec.precision < 0) spec.precision = -1;
    }
    const char* modifier = p;
    while (*p == 'h' || *p == 'l' || *p == 'L' || *p == 'q' || *p == 'j' || *p == 'z' || *p == 't') ++p;
    spec.lengthBytes = LengthModifierBytes(modifier, p);
    if (*p == '\0' || std::strchr("diuoxXeEfFgGaAcsp%", *p) == nullptr) return nullptr;
    spec.conv = *p;
    return p + 1;
}

void SetUpStream(std::ostringstream& os, const Spec& s) {
    os.str(std::string());
    os.clear();
    os.flags(std::ios_base::dec);
    os.fill(' ');
    os.width(0);
    os.precision(6);
    switch (s.conv) {
        case 'x': case 'X': os.setf(std::ios_base::hex, std::ios_base::basefield); break;
        case 'o': os.setf(std::ios_base::oct, std::ios_base::basefield); break;
        case 'e': case 'E': os.setf(std::ios_base::scientific, std::ios_base::floatfield); break;
        case 'f': case 'F': os.setf(std::ios_base::fixed, std::ios_base::floatfield); break;
        case 'a': case 'A': os.setf(std::ios_base::fixed | std::ios_base::scientific, std::ios_base::floatfield); break;
        default: break;
    }
    if (std::strchr("XEFGA", s.conv) != nullptr) os.setf(std::ios_base::uppercase);
    if (s.alt) os.setf(std::ios_base::showbase | std::ios_base::showpoint);
    if (s.plus || s.space) os.setf(std::ios_base::showpos);
    if (s.precision >= 0 && s.conv != 's') os.precision(s.precision);
    // No width here: the stream would pad the first piece a composite value writes, not the whole.
}

bool IsIntegerConversion(char conv) { return std::strchr("diouxX", conv) != nullptr; }

// Writes an integer argument as printf reads it: cut to the modifier's size (or the argument's
// own, promoted to at least an int), then signed for 'd' and 'i' and unsigned for the others.
void PrintInteger(std::ostream& os, detail::IntegerBits value, const Spec& s) {
    const std::size_t bytes = s.lengthBytes != 0 ? s.lengthBytes : std::max(value.bytes, sizeof(int));
    const unsigned bits = static_cast<unsigned>(bytes * 8);
    unsigned long long u = value.bits;
    if (bits < 64) u &= (1ULL << bits) - 1;
    if (s.conv == 'd' || s.conv == 'i') {
        long long v = static_cast<long long>(u);
        if (bits < 64 && (u >> (bits - 1)) != 0) v = static_cast<long long>(u) - static_cast<long long>(1ULL << bits);
        os << v;
    } else {
        os.unsetf(std::ios_base::showpos);  // printf's '+' and ' ' flags are for signed conversions
        os << u;
    }
}

// The sign and the "0x" of a number's text: zeros of a precision or of the '0' flag go after them.
std::size_t NumberPrefixLength(const std::string& text) {
    std::size_t n = 0;
    if (n < text.size() && (text[n] == '+' || text[n] == '-' || text[n] == ' ')) ++n;
    if (n + 1 < text.size() && text[n] == '0' && (text[n + 1] == 'x' || text[n + 1] == 'X')) n += 2;
    return n;
}

bool IsDigits(const std::string& text, std::size_t from) {
    if (from >= text.size()) return false;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

// The value's whole text, as printf shapes it: sign, precision, then width and flags.
void Shape(std::string& text, const Spec& s) {
    if (s.conv == 'F' && (text.find("inf") != std::string::npos || text.find("nan") != std::string::npos)) {
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (s.space && !s.plus && !text.empty() && text[0] == '+') text[0] = ' ';
    if (s.conv == 's' && s.precision >= 0 && text.size() > static_cast<std::size_t>(s.precision)) {
        text.resize(static_cast<std::size_t>(s.precision));
    }
    const std::size_t prefix = NumberPrefixLength(text);
    const bool integer = IsIntegerConversion(s.conv) && IsDigits(text, prefix);
    if (integer && s.precision >= 0) {
        // A precision is the least number of digits of an integer.
        const std::size_t digits = text.size() - prefix;
        if (s.precision == 0 && text.compare(prefix, std::string::npos, "0") == 0) {
            text.erase(prefix);
        } else if (digits < static_cast<std::size_t>(s.precision)) {
            text.insert(prefix, static_cast<std::size_t>(s.precision) - digits, '0');
        }
    }
    if (s.width <= 0 || text.size() >= static_cast<std::size_t>(s.width)) return;
    const std::size_t fill = static_cast<std::size_t>(s.width) - text.size();
    const bool numeric = std::strchr("diouxXeEfFgGaA", s.conv) != nullptr && prefix < text.size() &&
                         std::isxdigit(static_cast<unsigned char>(text[prefix]));
    if (s.left) {
        text.append(fill, ' ');
    } else if (s.zero && numeric && !(integer && s.precision >= 0)) {
        text.insert(prefix, fill, '0');
    } else {
        text.insert(0, fill, ' ');
    }
}

}  // namespace

void FormatArgs(std::string& out, const char* fmt, const Arg* args, std::size_t count) {
    if (fmt == nullptr) return;
    std::ostringstream os;
    os.imbue(std::locale::classic());
    std::size_t next = 0;
    const char* p = fmt;
    while (*p != '\0') {
        if (*p != '%') {
            const char* end = std::strchr(p, '%');
            if (end == nullptr) end = p + std::strlen(p);
            out.append(p, static_cast<std::size_t>(end - p));
            p = end;
            continue;
        }
        if (p[1] == '%') {
            out.push_back('%');
            p += 2;
            continue;
        }
        Spec spec;
        std::size_t argIndex = next;
        const char* after = ParseSpec(p + 1, spec, args, count, argIndex);
        if (after != nullptr && spec.conv == '%') {
            // printf writes a bare '%' whatever flags and width come between.
            out.push_back('%');
            next = argIndex;
            p = after;
            continue;
        }
        if (after == nullptr || argIndex >= count) {
            // Malformed or missing argument: keep the text as written and go on.
            out.push_back('%');
            ++p;
            continue;
        }
        SetUpStream(os, spec);
        const Arg& arg = args[argIndex];
        detail::IntegerBits integer;
        if (IsIntegerConversion(spec.conv) && arg.toInteger(arg.value, integer)) {
            PrintInteger(os, integer, spec);
        } else {
            arg.print(os, arg.value, spec.conv, spec.conv == 's' ? spec.precision : -1);
        }
        std::string text = os.str();
        Shape(text, spec);
        out += text;
        next = argIndex + 1;
        p = after;
    }
}

}  // namespace talvo::format::detail
