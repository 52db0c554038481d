/*
 * Factories that return Painter closures for the program's button glyphs, plus a plain painter for
 * the splash. Each closure captures its flags and ink colour by value. It paints the near-black
 * face, then draws a fixed-size glyph around the centre of whatever width and height it gets, so
 * the glyph keeps its size however large the button is. RoundButton instead fills a dark disk
 * sized to the shorter side. Splash fills white and centres the name in a 312×114 box.
 */
#include "host/controls/Pictures.h"

#include <array>
#include <cmath>

namespace talvo::host::pictures {

namespace {

void Face(cairo_t* cairo) {
    // The face fills the whole target with near-black, the same colour BitmapButton starts its
    // brushes with.
    SetSourceColour(cairo, 0x010101);
    cairo_paint(cairo);
}

}  // namespace

Painter StepArrow(bool forward, uint32_t ink) {
    return [forward, ink](cairo_t* cairo, int32_t width, int32_t height) {
        Face(cairo);
        SetSourceColour(cairo, ink);
        const double cx = width / 2.0;
        const double cy = height / 2.0;
        // d mirrors the chevron: forward points right and back points left. The chevron is 10 px
        // wide and 18 tall.
        const double d = forward ? 1.0 : -1.0;
        cairo_move_to(cairo, cx - 5 * d, cy - 9);
        cairo_line_to(cairo, cx + 5 * d, cy);
        cairo_line_to(cairo, cx - 5 * d, cy + 9);
        cairo_set_line_width(cairo, 3);
        cairo_stroke(cairo);
    };
}

Painter FullScreen(bool leave, uint32_t ink) {
    return [leave, ink](cairo_t* cairo, int32_t width, int32_t height) {
        Face(cairo);
        SetSourceColour(cairo, ink);
        cairo_set_line_width(cairo, 2);
        const double m = 10;
        // For the top-left corner with m = 10, entering strokes (10,15) to (10,10) to (15,10), an
        // L with its corner outermost. Leaving moves the corner to (15,15), and l = -5 gives
        // (15,10) to (15,15) to (10,15), with the arms pointing back towards the edges.
        const double l = leave ? -5 : 5;
        // For each corner, sx and sy give the directions that lead inward.
        for (const auto& [x, y, sx, sy] : {std::array<double, 4>{m, m, 1, 1}, {width - m, m, -1, 1},
                                           {m, height - m, 1, -1}, {width - m, height - m, -1, -1}}) {
            const double ox = leave ? x + 5 * sx : x;
            const double oy = leave ? y + 5 * sy : y;
            cairo_move_to(cairo, ox, oy + l * sy);
            cairo_line_to(cairo, ox, oy);
            cairo_line_to(cairo, ox + l * sx, oy);
            cairo_stroke(cairo);
        }
    };
}

Painter Clock(uint32_t ink) {
    return [ink](cairo_t* cairo, int32_t width, int32_t height) {
        Face(cairo);
        SetSourceColour(cairo, ink);
        cairo_set_line_width(cairo, 2);
        // A clock face of radius 9 with hands to 12 and 3 o'clock, 6 and 5 px long. One stroke
        // draws the circle and both hands.
        cairo_arc(cairo, width / 2.0, height / 2.0, 9, 0, 2 * M_PI);
        cairo_move_to(cairo, width / 2.0, height / 2.0 - 6);
        cairo_line_to(cairo, width / 2.0, height / 2.0);
        cairo_line_to(cairo, width / 2.0 + 5, height / 2.0);
        cairo_stroke(cairo);
    };
}

Painter Play(bool playing, uint32_t ink) {
    return [playing, ink](cairo_t* cairo, int32_t width, int32_t height) {
        Face(cairo);
        SetSourceColour(cairo, ink);
        const double cx = width / 2.0;
        const double cy = height / 2.0;
        // The playing state shows two 4×14 pause bars, 4 px apart; otherwise it shows a
        // right-pointing triangle.
        if (playing) {
            cairo_rectangle(cairo, cx - 6, cy - 7, 4, 14);
            cairo_rectangle(cairo, cx + 2, cy - 7, 4, 14);
        } else {
            cairo_move_to(cairo, cx - 5, cy - 8);
            cairo_line_to(cairo, cx + 7, cy);
            cairo_line_to(cairo, cx - 5, cy + 8);
            cairo_close_path(cairo);
        }
        cairo_fill(cairo);
    };
}

Painter Sound(bool muted, uint32_t ink) {
    return [muted, ink](cairo_t* cairo, int32_t width, int32_t height) {
        Face(cairo);
        SetSourceColour(cairo, ink);
        // The speaker sits 3 px left of centre to leave room on its right for the wave or the
        // cross.
        const double cx = width / 2.0 - 3;
        const double cy = height / 2.0;
        cairo_move_to(cairo, cx - 6, cy - 3);
        cairo_line_to(cairo, cx - 2, cy - 3);
        cairo_line_to(cairo, cx + 3, cy - 8);
        cairo_line_to(cairo, cx + 3, cy + 8);
        cairo_line_to(cairo, cx - 2, cy + 3);
        cairo_line_to(cairo, cx - 6, cy + 3);
        cairo_close_path(cairo);
        cairo_fill(cairo);
        cairo_set_line_width(cairo, 2);
        // Muted draws a 6×8 cross to the right of the cone. Otherwise it draws a radius-7 arc
        // spanning 90 degrees, centred on the cone's front edge.
        if (muted) {
            cairo_move_to(cairo, cx + 6, cy - 4);
            cairo_line_to(cairo, cx + 12, cy + 4);
            cairo_move_to(cairo, cx + 12, cy - 4);
            cairo_line_to(cairo, cx + 6, cy + 4);
        } else {
            cairo_arc(cairo, cx + 3, cy, 7, -M_PI / 4, M_PI / 4);
        }
        cairo_stroke(cairo);
    };
}

Painter RoundButton(char symbol) {
    return [symbol](cairo_t* cairo, int32_t width, int32_t height) {
        // The disk spans the shorter side, so a 40×30 button gets radius 15.
        const double r = std::min(width, height) / 2.0;
        SetSourceColour(cairo, 0x202020);
        cairo_arc(cairo, width / 2.0, height / 2.0, r, 0, 2 * M_PI);
        cairo_fill(cairo);
        SetSourceColour(cairo, 0xFFFFFF);
        cairo_set_line_width(cairo, 2.5);
        const double cx = width / 2.0;
        const double cy = height / 2.0;
        switch (symbol) {
            case '+':
            case '-':
                cairo_move_to(cairo, cx - 7, cy);
                cairo_line_to(cairo, cx + 7, cy);
                // '+' shares the horizontal bar with '-' and adds a vertical one.
                if (symbol == '+') {
                    cairo_move_to(cairo, cx, cy - 7);
                    cairo_line_to(cairo, cx, cy + 7);
                }
                break;
            case '^':
                // '^' is an upward chevron 14 wide and 8 tall.
                cairo_move_to(cairo, cx - 7, cy + 4);
                cairo_line_to(cairo, cx, cy - 4);
                cairo_line_to(cairo, cx + 7, cy + 4);
                break;
            default:  // overview: a frame
                cairo_rectangle(cairo, cx - 7, cy - 5, 14, 10);
                break;
        }
        cairo_stroke(cairo);
    };
}

void Splash(cairo_t* cairo, int32_t width, int32_t height) {
    SetSourceColour(cairo, 0xFFFFFF);
    cairo_paint(cairo);
    cairo_save(cairo);
    // Translating to the centre minus half of 312×114 centres that box. DrawCentredText then
    // centres the 40-point name inside it.
    cairo_translate(cairo, width / 2.0 - 156, height / 2.0 - 57);
    DrawCentredText(cairo, "talvo", 0x0094FA, 312, 114, 40);
    cairo_restore(cairo);
}

}  // namespace talvo::host::pictures
