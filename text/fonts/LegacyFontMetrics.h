#pragma once
// Fixed line metrics of fonts converted long ago from SWF font files: per SWF file name, the
// ascent and descent they were measured with at 24 px, handed out per em.

#include <string>

namespace talvo::text {

struct LegacyFontMetrics {
    float ascent = 0.0f;   // per em
    float descent = 0.0f;  // per em, negative (or -0.0) below the baseline
    float lineGap = 0.0f;  // always 0
};

// The record for exactly `fileName` (case-sensitive, no folder), or null. Records live until the
// process ends; callers keep the pointer.
const LegacyFontMetrics* LookupLegacyFontMetrics(const std::string& fileName);

}  // namespace talvo::text
