#pragma once
// Whole-string conversion between UTF-8 and UTF-32. Neither fails: ill-formed input becomes
// U+FFFD.

#include <string>
#include <string_view>

namespace talvo::text {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Each ill-formed sequence gives one U+FFFD and consumes the bytes its lead byte announced (a
// sequence cut short by the end of the input ends the result with one U+FFFD). Overlong forms,
// surrogates and values above U+10FFFF are ill-formed.
std::u32string Utf8ToUtf32(std::string_view text);
// Code points above U+10FFFF are dropped; a surrogate code point is written as U+FFFD.
std::string Utf32ToUtf8(std::u32string_view text);

}  // namespace talvo::text
