#pragma once
// Line-break opportunities: where a line may start, by the pair-table form of the Unicode line
// breaking algorithm.

#include <cstdint>
#include <string_view>
#include <vector>

namespace talvo::text {

// The 29 classes of the pair table, in its order, and the classes handled outside it.
enum class LineBreakClass : int32_t {
    OP = 0, CL, CP, QU, GL, NS, EX, SY, IS, PR, PO, NU, AL, HL, ID, IN, HY, BA, BB, B2, ZW, CM, WJ,
    H2, H3, JL, JV, JT, RI,
    SP = 100,
    LF = 201,
    BK = 202,  // mandatory break: U+000B, U+000C, U+2028, U+2029
    CR = 203,
    NL = 204,  // U+0085
    SG = 205,  // surrogates
    CB = 206,  // U+FFFC
};

// The class of a code point; AL past U+10FFFD.
LineBreakClass GetLineBreakClass(char32_t codePoint);

// The Unicode version the classes come from ("15.0.0").
const char* GetLineBreakUnicodeVersion();

// Positions in increasing order: p means a line may start at character p, -p a mandatory break
// before character p. A non-empty text's list always ends with -length; the empty text gives none.
std::vector<int32_t> FindLineBreaks(std::u32string_view text);
std::vector<int32_t> FindLineBreaksUtf8(std::string_view text);

}  // namespace talvo::text
