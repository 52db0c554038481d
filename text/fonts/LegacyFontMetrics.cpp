#include "text/fonts/LegacyFontMetrics.h"

#include <unordered_map>

#include "text/fonts/Fnv1a.h"

namespace talvo::text {
namespace {

struct LegacyRow {
    const char* fileName;
    double ascent;   // at 24 px
    double descent;  // at 24 px, a distance below the baseline
};

// The rows this build knows, sorted by name ignoring case.
constexpr LegacyRow kRows[] = {
    {"ACaslonReg.swf", 24.0, 16.8},
    {"Arabica.swf", 15.25, 4.2},
    {"arial-bold.swf", 21.7, 5.05},
    {"arial.swf", 21.7, 5.05},
    {"BakerScript.swf", 34.25, 27.35},
    {"NanumGothicBold_Talvo.swf", 22.05, 5.5},
    {"OpenSans-Regular.swf", 25.65, 7.0},
    {"talldark.swf", 16.8, 0.0},
    {"ZwoOT-Regular.swf", 22.4, 6.95},
};

struct NameHash {
    std::size_t operator()(const std::string& name) const {
        return Fnv1a(reinterpret_cast<const unsigned char*>(name.data()), name.size());
    }
};

using LegacyTable = std::unordered_map<std::string, LegacyFontMetrics, NameHash>;

LegacyTable MakeTable() {
    LegacyTable table;
    for (const LegacyRow& row : kRows) {
        // Example: arial.swf gives ascent 21.7 / 24 ≈ 0.904 and descent 5.05 / -24 ≈ -0.210;
        // talldark.swf's 0.0 descent becomes -0.0.
        table.emplace(row.fileName, LegacyFontMetrics{.ascent = static_cast<float>(row.ascent / 24.0),
                                                      .descent = static_cast<float>(row.descent / -24.0),
                                                      .lineGap = 0.0f});
    }
    return table;
}

}  // namespace

const LegacyFontMetrics* LookupLegacyFontMetrics(const std::string& fileName) {
    // The table is built on the first call and never changed afterwards, so the returned pointers
    // stay valid for the rest of the process.
    static const LegacyTable table = MakeTable();
    // The hash and the string comparison both work on the exact bytes, so a name that differs only
    // in case is not found.
    const auto found = table.find(fileName);
    return found != table.end() ? &found->second : nullptr;
}

}  // namespace talvo::text
