#pragma once
// Small styles shared by the styled-text tests.

#include "text/styles/CharacterStyleContainer.h"

namespace talvo::test {

inline constexpr uint32_t kRed = 0xFF0000FF;
inline constexpr uint32_t kGreen = 0x00FF00FF;
inline constexpr uint32_t kBlue = 0x0000FFFF;

// A style that sets only its colour.
inline CharacterStyleContainer Colored(uint32_t color) {
    CharacterStyleContainer style;
    style.SetColor(color);
    return style;
}

}  // namespace talvo::test
