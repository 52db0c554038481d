#pragma once
// The controls' pictures, drawn by the program itself: arrows, the full-screen, autoplay, play and
// sound symbols, the side and overlay buttons, and the splash.

#include <cstdint>

#include "host/controls/Controls.h"

namespace talvo::host::pictures {

// A button face of `background` with a symbol in `ink`.
Painter StepArrow(bool forward, uint32_t ink);
Painter FullScreen(bool leave, uint32_t ink);
Painter Clock(uint32_t ink);
Painter Play(bool playing, uint32_t ink);
Painter Sound(bool muted, uint32_t ink);
// Round translucent buttons over the canvas.
Painter RoundButton(char symbol);
void Splash(cairo_t* cairo, int32_t width, int32_t height);

}  // namespace talvo::host::pictures
