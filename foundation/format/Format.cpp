#include "foundation/format/Format.h"

#include <locale>
#include <sstream>

namespace talvo::format::detail {
namespace {

struct Spec {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = -1;
    int precision = -1;
    char conv = 0;
};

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
    while (*p == 'h' || *p == 'l' || *p == 'L' || *p == 'q' || *p == 'j' || *p == 'z' || *p == 't') ++p;
    if (*p == '\0' || std::strchr("diuoxXeEfFgGaAcsp", *p) == nullptr) return nullptr;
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
    if (s.conv == 'X' || s.conv == 'E' || s.conv == 'G' || s.conv == 'A') os.setf(std::ios_base::uppercase);
    if (s.alt) os.setf(std::ios_base::showbase | std::ios_base::showpoint);
    if (s.plus || s.space) os.setf(std::ios_base::showpos);
    if (s.precision >= 0 && s.conv != 's') os.precision(s.precision);
    if (s.left) {
        os.setf(std::ios_base::left, std::ios_base::adjustfield);
    } else if (s.zero) {
        os.setf(std::ios_base::internal, std::ios_base::adjustfield);
        os.fill('0');
    }
    if (s.width > 0) os.width(s.width);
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
        if (after == nullptr || argIndex >= count) {
            // Malformed or missing argument: keep the text as written and go on.
            out.push_back('%');
            ++p;
            continue;
        }
        SetUpStream(os, spec);
        const Arg& arg = args[argIndex];
        arg.print(os, arg.value, spec.conv, spec.conv == 's' ? spec.precision : -1);
        std::string text = os.str();
        if (spec.space && !spec.plus) {
            // "% d": a space where the stream wrote '+'.
            std::size_t plusAt = text.find('+');
            if (plusAt != std::string::npos) text[plusAt] = ' ';
        }
        out += text;
        next = argIndex + 1;
        p = after;
    }
}

}  // namespace talvo::format::detail
