#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>
#include <X11/X.h>
#include <X11/keysym.h>

#include "host/webkit/PageKeys.h"

namespace talvo::host {
namespace {

// GDK's key values and modifier masks are X11's.
// A key over a page reaches the program as the same key over its window: named keys by SDL's code,
// letters by their lower-case character whatever the shift, a modifier alone not at all.
TEST(PageKeysTest, GdkKeysBecomeTheProgramsKeys) {
    const struct {
        unsigned int gdk;
        int32_t sdl;
    } cases[] = {
        {XK_Right, SDLK_RIGHT}, {XK_KP_Page_Down, SDLK_PAGEDOWN}, {XK_BackSpace, SDLK_BACKSPACE},
        {XK_Escape, SDLK_ESCAPE}, {XK_space, SDLK_SPACE},         {XK_A, SDLK_a},
        {XK_plus, SDLK_PLUS},     {XK_Shift_L, SDLK_UNKNOWN},     {XK_Control_R, SDLK_UNKNOWN},
    };
    for (const auto& c : cases) EXPECT_EQ(SdlKeyCodeFromGdkKey(c.gdk), c.sdl) << std::hex << c.gdk;
    EXPECT_EQ(SdlModifiersFromGdkState(ShiftMask | ControlMask), KMOD_LSHIFT | KMOD_LCTRL);
    EXPECT_EQ(SdlModifiersFromGdkState(Mod1Mask | Button1Mask), KMOD_LALT);
}

}  // namespace
}  // namespace talvo::host
