#pragma once
// printf-style formatting with stream semantics: every argument is written with its operator<<,
// so "%s" takes any printable value (numbers, bools as 1/0, Path, glm types), and the conversion
// letter sets the stream's flags (base, float notation, precision). Integers given to an integer
// conversion are read as printf reads them: the length modifier ("hh", "h", "l", ...) or, without
// one, the argument's own width (at least an int's) sets the size, and the letter the signedness,
// so "%u" of -1 is 4294967295 and "%hhd" of 300 is 44. The value's whole text is then shaped as printf would: "%.Ns"
// keeps its first N bytes, an integer's precision is its least number of digits, and the width
// pads the whole text (zeros after the sign for '0'). A malformed format never throws: a
// conversion without an argument or with an unknown letter is copied to the output as written.
// Output never depends on the process locale.

#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

namespace talvo::format {
namespace detail {

// An integer argument's bits, sign-extended or zero-extended from its own type to 64 bits.
struct IntegerBits {
    unsigned long long bits = 0;
    std::size_t bytes = 0;
};

struct Arg {
    const void* value;
    // Writes the value for conversion letter `conv`; `truncate` >= 0 limits string output.
    void (*print)(std::ostream& out, const void* value, char conv, int truncate);
    // Reads the value as an int for '*' widths and precisions; false when it is not an integer.
    bool (*toInt)(const void* value, int& result);
    // The value as an integer for the integer conversions; false when it is not an integer type.
    bool (*toInteger)(const void* value, IntegerBits& result);
};

template <class T>
constexpr bool kIsCharLike = std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
                             std::is_same_v<T, unsigned char>;

template <class T>
constexpr bool kIsCString = std::is_same_v<std::decay_t<T>, const char*> ||
                            std::is_same_v<std::decay_t<T>, char*>;

template <class T>
void PrintValue(std::ostream& out, const void* p, char conv, int truncate) {
    const T& v = *static_cast<const T*>(p);
    if constexpr (kIsCharLike<T>) {
        if (std::strchr("udioxX", conv) != nullptr) {
            out << static_cast<int>(v);
        } else {
            out << static_cast<char>(v);
        }
        return;
    } else {
        if constexpr (kIsCString<T>) {
            const char* s = v;
            if (s == nullptr) {
                out << "(null)";
                return;
            }
            if (conv == 'p') {
                out << static_cast<const void*>(s);
                return;
            }
            std::size_t n = truncate >= 0 ? ::strnlen(s, static_cast<std::size_t>(truncate)) : std::strlen(s);
            out.write(s, static_cast<std::streamsize>(n));
            return;
        } else {
            if constexpr (std::is_convertible_v<const T&, char> && !std::is_same_v<T, bool>) {
                if (conv == 'c') {
                    out << static_cast<char>(v);
                    return;
                }
            }
            if constexpr (std::is_convertible_v<const T&, const void*>) {
                if (conv == 'p') {
                    out << static_cast<const void*>(v);
                    return;
                }
            }
            if constexpr (std::is_convertible_v<const T&, std::string_view>) {
                if (truncate >= 0) {
                    std::string_view s = v;
                    out << s.substr(0, static_cast<std::size_t>(truncate));
                    return;
                }
            }
            out << v;
        }
    }
}

template <class T>
bool ToInt(const void* p, int& result) {
    if constexpr (std::is_integral_v<T>) {
        result = static_cast<int>(*static_cast<const T*>(p));
        return true;
    } else {
        (void)p;
        (void)result;
        return false;
    }
}

template <class T>
bool ToInteger(const void* p, IntegerBits& result) {
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        const T v = *static_cast<const T*>(p);
        if constexpr (std::is_signed_v<T>) {
            result.bits = static_cast<unsigned long long>(static_cast<long long>(v));
        } else {
            result.bits = static_cast<unsigned long long>(v);
        }
        result.bytes = sizeof(T);
        return true;
    } else {
        (void)p;
        (void)result;
        return false;
    }
}

template <class T>
Arg MakeArg(const T& value) {
    return Arg{&value, &PrintValue<T>, &ToInt<T>, &ToInteger<T>};
}

void FormatArgs(std::string& out, const char* fmt, const Arg* args, std::size_t count);

}  // namespace detail

template <class... Args>
void FormatTo(std::string& out, const char* fmt, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        detail::FormatArgs(out, fmt, nullptr, 0);
    } else {
        const detail::Arg list[] = {detail::MakeArg(args)...};
        detail::FormatArgs(out, fmt, list, sizeof...(Args));
    }
}

template <class... Args>
std::string Format(const char* fmt, const Args&... args) {
    std::string out;
    FormatTo(out, fmt, args...);
    return out;
}

}  // namespace talvo::format
