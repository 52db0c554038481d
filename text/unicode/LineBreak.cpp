#include "text/unicode/LineBreak.h"

#include <algorithm>
#include <array>
#include <limits>

#include "text/unicode/LineBreakClasses.h"
#include "text/unicode/Utf32.h"

namespace talvo::text {
namespace {

// The example pair table of UAX #14: rows are the previous class, columns the current one.
enum class PairAction : uint8_t {
    Prohibited = 1,
    Indirect = 2,           // break only across spaces
    CombiningProhibited = 3,
    CombiningIndirect = 4,
    Direct = 5,
};

constexpr int kPairClasses = 29;
constexpr uint8_t kPairTable[kPairClasses][kPairClasses] = {
    // OP CL CP QU GL NS EX SY IS PR PO NU AL HL ID IN HY BA BB B2 ZW CM WJ H2 H3 JL JV JT RI
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 1, 1, 1, 1, 1, 1, 1},  // OP
    {5, 1, 1, 2, 2, 1, 1, 1, 1, 2, 2, 5, 5, 5, 5, 5, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 5, 5, 5},  // CL
    {5, 1, 1, 2, 2, 1, 1, 1, 1, 2, 2, 2, 2, 2, 5, 5, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 5, 5, 5},  // CP
    {1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 4, 1, 2, 2, 2, 2, 2, 2},  // QU
    {2, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 4, 1, 2, 2, 2, 2, 2, 2},  // GL
    {5, 1, 1, 2, 2, 2, 1, 1, 1, 5, 5, 5, 5, 5, 5, 5, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 5, 5, 5},  // NS
    {5, 1, 1, 2, 2, 2, 1, 1, 1, 5, 5, 5, 5, 5, 5, 5, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 5, 5, 5},  // EX
    {5, 1, 1, 2, 2, 2, 1, 1, 1, 5, 5, 2, 5, 5, 5, 5, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 5, 5, 5},  // SY
    {5, 1, 1, 2, 2, 2, 1, 1, 1, 5, 5, 2, 2, 2, 5, 5, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 5, 5, 5},  // IS
    {2, 1, 1, 2, 2, 2, 1, 1, 1, 5, 5, 2, 2, 2, 2, 5, 2, 2, 5, 5, 1, 4, 1, 2, 2, 2, 2, 2, 5},  // PR
    {2, 1, 1, 2, 2, 2, 1, 1, 1, 5, 5, 2, 2, 2, 5, 5, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 5, 5, 5},  // PO
    {2, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2, 2, 2, 5, 2, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 5, 5, 5},  // NU
    {2, 1, 1, 2, 2, 2, 1, 1, 1, 5, 5, 2, 2, 2, 5, 2, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 5, 5, 5},  // AL
    {2, 1, 1, 2, 2, 2, 1, 1, 1, 5, 5, 2, 2, 2, 5, 2, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 5, 5, 5},  // HL
    {5, 1, 1, 2, 2, 2, 1, 1, 1, 5, 2, 5, 5, 5, 5, 2, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 5, 5, 5},  // ID
    {5, 1, 1, 2, 2, 2, 1, 1, 1, 5, 5, 5, 5, 5, 5, 2, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 5, 5, 5},  // IN
    {5, 1, 1, 2, 5, 2, 1, 1, 1, 5, 5, 2, 5, 5, 5, 5, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 5, 5, 5},  // HY
    {5, 1, 1, 2, 5, 2, 1, 1, 1, 5, 5, 5, 5, 5, 5, 5, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 5, 5, 5},  // BA
    {2, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 4, 1, 2, 2, 2, 2, 2, 2},  // BB
    {5, 1, 1, 2, 2, 2, 1, 1, 1, 5, 5, 5, 5, 5, 5, 5, 2, 2, 5, 1, 1, 4, 1, 5, 5, 5, 5, 5, 5},  // B2
    {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 1, 5, 5, 5, 5, 5, 5, 5, 5},  // ZW
    {2, 1, 1, 2, 2, 2, 1, 1, 1, 5, 5, 2, 2, 2, 5, 2, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 5, 5, 5},  // CM
    {2, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 4, 1, 2, 2, 2, 2, 2, 2},  // WJ
    {5, 1, 1, 2, 2, 2, 1, 1, 1, 5, 2, 5, 5, 5, 5, 2, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 2, 2, 5},  // H2
    {5, 1, 1, 2, 2, 2, 1, 1, 1, 5, 2, 5, 5, 5, 5, 2, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 5, 2, 5},  // H3
    {5, 1, 1, 2, 2, 2, 1, 1, 1, 5, 2, 5, 5, 5, 5, 2, 2, 2, 5, 5, 1, 4, 1, 2, 2, 2, 2, 5, 5},  // JL
    {5, 1, 1, 2, 2, 2, 1, 1, 1, 5, 2, 5, 5, 5, 5, 2, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 2, 2, 5},  // JV
    {5, 1, 1, 2, 2, 2, 1, 1, 1, 5, 2, 5, 5, 5, 5, 2, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 5, 2, 5},  // JT
    {5, 1, 1, 2, 2, 2, 1, 1, 1, 5, 5, 5, 5, 5, 5, 5, 2, 2, 5, 5, 1, 4, 1, 5, 5, 5, 5, 5, 2},  // RI
};

bool IsMandatoryBreak(LineBreakClass c) {
    return c == LineBreakClass::LF || c == LineBreakClass::BK || c == LineBreakClass::CR || c == LineBreakClass::NL;
}

bool IsOutsidePairTable(LineBreakClass c) { return static_cast<int32_t>(c) >= kPairClasses; }

LineBreakClass LookUpLineBreakClass(char32_t codePoint) {
    const char32_t* first = detail::kLineBreakRangeLast;
    const char32_t* last = first + detail::kLineBreakRangeCount;
    // The first range whose last code point is at or above the code point holds it.
    const char32_t* range = std::lower_bound(first, last, codePoint);
    if (range == last) return LineBreakClass::AL;
    return static_cast<LineBreakClass>(detail::kLineBreakRangeClass[range - first]);
}

// The classes of the first code points (Latin, Greek, Cyrillic, Hebrew, Arabic and more), read
// directly: the search through the ranges costs more than the rest of finding the breaks.
constexpr char32_t kDirectClassCount = 0x800;
static_assert(static_cast<int32_t>(LineBreakClass::CB) <= UINT8_MAX, "every class fits a byte");

const std::array<uint8_t, kDirectClassCount>& DirectClasses() {
    static const std::array<uint8_t, kDirectClassCount> classes = [] {
        std::array<uint8_t, kDirectClassCount> table{};
        for (char32_t c = 0; c < kDirectClassCount; ++c) table[c] = static_cast<uint8_t>(LookUpLineBreakClass(c));
        return table;
    }();
    return classes;
}

}  // namespace

LineBreakClass GetLineBreakClass(char32_t codePoint) {
    if (codePoint < kDirectClassCount) return static_cast<LineBreakClass>(DirectClasses()[codePoint]);
    return LookUpLineBreakClass(codePoint);
}

const char* GetLineBreakUnicodeVersion() { return detail::kLineBreakUnicodeVersion; }

std::vector<int32_t> FindLineBreaks(std::u32string_view text) {
    std::vector<int32_t> breaks;
    if (text.empty()) return breaks;
    // Positions are int32; a text longer than that cannot be addressed and is cut there.
    const std::size_t n = std::min<std::size_t>(text.size(), std::numeric_limits<int32_t>::max());
    breaks.reserve(n / 4 + 1);  // about one opportunity a word
    const std::array<uint8_t, kDirectClassCount>& direct = DirectClasses();
    auto classOf = [&direct](char32_t c) {
        return c < kDirectClassCount ? static_cast<LineBreakClass>(direct[c]) : LookUpLineBreakClass(c);
    };
    constexpr auto kLetter = static_cast<uint8_t>(LineBreakClass::AL);
    static_assert(kPairTable[kLetter][kLetter] != static_cast<uint8_t>(PairAction::Direct),
                  "a letter after a letter breaks only across spaces");
    LineBreakClass prev = classOf(text[0]);
    if (IsOutsidePairTable(prev)) prev = LineBreakClass::WJ;
    LineBreakClass before = classOf(text[0]);  // the class of character i - 1
    for (std::size_t i = 1; i < n; ++i) {
        const LineBreakClass cur = classOf(text[i]);
        const int32_t position = static_cast<int32_t>(i);
        if (IsMandatoryBreak(cur)) {
            breaks.push_back(-position);
        } else if (!IsOutsidePairTable(cur)) {
            // Spaces, surrogates and U+FFFC are transparent: they leave `prev` as it was.
            const auto action = static_cast<PairAction>(kPairTable[static_cast<int32_t>(prev)][static_cast<int32_t>(cur)]);
            if (action == PairAction::Direct || (action == PairAction::Indirect && before == LineBreakClass::SP)) {
                breaks.push_back(position);
            }
            prev = cur;
        }
        before = cur;
        // After a letter, the letters that follow it neither break nor change `prev` or `before`:
        // the rest of a word is passed over without the pair table.
        if (cur == LineBreakClass::AL) {
            while (i + 1 < n && text[i + 1] < kDirectClassCount && direct[text[i + 1]] == kLetter) ++i;
        }
    }
    breaks.push_back(-static_cast<int32_t>(n));
    return breaks;
}

std::vector<int32_t> FindLineBreaksUtf8(std::string_view text) { return FindLineBreaks(Utf8ToUtf32(text)); }

}  // namespace talvo::text
