#pragma once
// Keys pressed over a page, in the program's terms: GDK's key values and modifier state as SDL's
// key codes and modifier bits, so that a key the user presses over a shown video page reaches the
// program as if pressed over its window.

#include <cstdint>

namespace talvo::host {

// SDL's key code for a GDK key value: the character for a printable key (lower case), SDL's code
// for the keys the program and the viewer use; 0 (SDLK_UNKNOWN) for the rest.
[[nodiscard]] int32_t SdlKeyCodeFromGdkKey(unsigned int keyval);
// SDL's modifier bits for GDK's modifier state: shift, control, alt and the logo key.
[[nodiscard]] uint16_t SdlModifiersFromGdkState(unsigned int state);

}  // namespace talvo::host
