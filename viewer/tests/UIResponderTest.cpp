/*
 * Checks that UIResponder::HandleEvent sends each event code to exactly one handler, passing the
 * gesture phase for pan, pinch and rotate. It also checks that unknown codes and the base class
 * consume nothing. A recording subclass keeps the last handler name, phase and payload, so each
 * case uses a fresh responder. The last test runs SDL events through the platform translation and
 * FromPlatformEvent and checks the payload that arrives.
 */
#include "viewer/input/UIResponder.h"

#include <gtest/gtest.h>

#include <SDL2/SDL_events.h>

#include <string>

#include "platform/InputTranslation.h"
#include "platform/KeyCodes.h"

namespace talvo::viewer {
namespace {

using platform::EventType;

// Notes which handler ran, with the gesture phase, and consumes everything it receives.
struct RecordingResponder : UIResponder {
    // Returns true so that every overridden handler reports the event as consumed; non-gesture
    // handlers leave the phase at -1.
    bool Note(const char* name, int phase = -1) {
        handler = name;
        this->phase = phase;
        return true;
    }
    bool OnKeyDown(const KeyPayload& p) override { key = p; return Note("KeyDown"); }
    bool OnKeyUp(const KeyPayload& p) override { key = p; return Note("KeyUp"); }
    bool OnMouseDown(const PointerPayload& p) override { pointer = p; return Note("MouseDown"); }
    bool OnMouseUp(const PointerPayload& p) override { pointer = p; return Note("MouseUp"); }
    bool OnMouseMove(const PointerPayload& p) override { pointer = p; return Note("MouseMove"); }
    bool OnMouseDrag(const PointerPayload& p) override { pointer = p; return Note("MouseDrag"); }
    bool OnMouseWheel(const PointerPayload& p) override { pointer = p; return Note("MouseWheel"); }
    bool OnTouchBegin(const TouchPayload&) override { return Note("TouchBegin"); }
    bool OnTouchMove(const TouchPayload&) override { return Note("TouchMove"); }
    bool OnTouchEnd(const TouchPayload&) override { return Note("TouchEnd"); }
    bool OnTap(const GesturePayload&) override { return Note("Tap"); }
    bool OnDoubleTap(const GesturePayload&) override { return Note("DoubleTap"); }
    // The phase is stored as the integer value of GesturePhase, to match the 0, 1 and 2 that the
    // table expects.
    bool OnPanGesture(const GesturePayload&, GesturePhase ph) override { return Note("Pan", int(ph)); }
    bool OnPinchGesture(const GesturePayload&, GesturePhase ph) override { return Note("Pinch", int(ph)); }
    bool OnRotateGesture(const GesturePayload&, GesturePhase ph) override { return Note("Rotate", int(ph)); }

    // "none" stays when no handler ran, and the table uses it for unhandled codes.
    std::string handler = "none";
    int phase = -1;
    KeyPayload key;
    PointerPayload pointer;
};

TEST(UIResponderTest, EachCodeReachesItsHandlerAndNothingElseIsHandled) {
    // Each row gives a code, the buttons held, the handler expected to run and the expected phase.
    struct Case {
        uint64_t code;
        uint8_t buttons;
        const char* handler;
        int phase;
    };
    // For code 1026, only rows with the lowest button bit set (1 and 3) reach OnMouseDrag, while 2
    // and 4 stay moves. Codes with bits set above the low 32 reach no handler, even when a handled
    // code sits in the low bits.
    const Case cases[] = {
        {512, 0, "KeyDown", -1},
        {513, 0, "KeyUp", -1},
        {1024, 1, "MouseDown", -1},
        {1025, 2, "MouseUp", -1},
        {1026, 0, "MouseMove", -1},
        {1026, 1, "MouseDrag", -1},
        {1026, 2, "MouseMove", -1},  // right button held: a move, not a drag
        {1026, 4, "MouseMove", -1},
        {1026, 3, "MouseDrag", -1},
        {1029, 0, "MouseWheel", -1},
        {4096, 0, "TouchBegin", -1},
        {4097, 0, "TouchEnd", -1},
        {4098, 0, "TouchMove", -1},
        {0x2010, 0, "Tap", -1},
        {0x2011, 0, "DoubleTap", -1},
        {0x2020, 0, "Pan", 0},
        {0x2022, 0, "Pan", 1},
        {0x2021, 0, "Pan", 2},
        {0x2040, 0, "Pinch", 0},
        {0x2042, 0, "Pinch", 1},
        {0x2041, 0, "Pinch", 2},
        {0x2080, 0, "Rotate", 0},
        {0x2082, 0, "Rotate", 1},
        {0x2081, 0, "Rotate", 2},
        {256, 0, "none", -1},
        {1027, 0, "none", -1},
        {1028, 0, "none", -1},
        {0x2012, 0, "none", -1},
        {(uint64_t{1} << 32) | 512, 0, "none", -1},
        {(uint64_t{1} << 63) | 0x2020, 0, "none", -1},
    };
    // A new responder per case stops an earlier case's handler name from satisfying a later case.
    for (const Case& c : cases) {
        RecordingResponder responder;
        InputEvent event;
        event.type = c.code;
        event.pointer.buttons = c.buttons;
        const bool handled = responder.HandleEvent(event);
        EXPECT_EQ(responder.handler, c.handler) << "code " << std::hex << c.code;
        EXPECT_EQ(responder.phase, c.phase) << "code " << std::hex << c.code;
        // HandleEvent must return true exactly when a handler ran, because every recording handler
        // consumes.
        EXPECT_EQ(handled, responder.handler != "none") << "code " << std::hex << c.code;
    }
}

// The base class's handlers return false, so even known codes with a button held stay unconsumed.
TEST(UIResponderTest, BaseHandlersConsumeNothing) {
    UIResponder base;
    for (uint64_t code : {512u, 1024u, 1026u, 1029u, 0x2010u, 0x2042u}) {
        InputEvent event;
        event.type = code;
        event.pointer.buttons = 1;
        EXPECT_FALSE(base.HandleEvent(event)) << code;
    }
}

// What the platform layer makes of SDL's double click and wheel reaches the handlers unchanged.
TEST(UIResponderTest, PlatformEventsArriveWithTheirPayload) {
    // One MouseTracking is shared by every delivery, so any state it keeps carries across the
    // events below.
    platform::MouseTracking mouse;
    auto deliver = [&](const SDL_Event& sdl, RecordingResponder& responder) {
        const platform::TranslatedInput input = platform::TranslateSDLEvent(sdl, mouse);
        // One SDL event can translate into several platform events. Each is converted and handled
        // in order, so the recorder ends up holding the last one.
        for (int i = 0; i < input.count; ++i) responder.HandleEvent(FromPlatformEvent(input.events[i]));
    };

    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.clicks = 2;
    press.button.x = 30;
    press.button.y = 40;
    RecordingResponder second;
    // A left press with clicks set to 2 ends in a MouseUp, which is the last event delivered. It
    // carries the click count, the button and the position.
    deliver(press, second);
    EXPECT_EQ(second.handler, "MouseUp");
    EXPECT_EQ(second.pointer.clicks, 2);
    EXPECT_EQ(second.pointer.buttons, platform::kMouseButtonLeft);
    EXPECT_EQ(second.pointer.x, 30);
    EXPECT_EQ(second.pointer.y, 40);

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    wheel.wheel.preciseY = -1.0f;
    wheel.wheel.mouseX = 5;
    wheel.wheel.mouseY = 6;
    RecordingResponder zoomed;
    deliver(wheel, zoomed);
    EXPECT_EQ(zoomed.handler, "MouseWheel");
    // One wheel notch down arrives as a wheelDelta of -120, along with the mouse position from the
    // wheel event.
    EXPECT_EQ(zoomed.pointer.wheelDelta, -120);
    EXPECT_EQ(zoomed.pointer.x, 5);

    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_PAGEDOWN;
    // The right GUI modifier must come through as kModifierRightGui on a PageDown key-down.
    key.key.keysym.mod = KMOD_RGUI;
    RecordingResponder stepped;
    deliver(key, stepped);
    EXPECT_EQ(stepped.handler, "KeyDown");
    EXPECT_EQ(stepped.key.keyCode, platform::keys::PageDown);
    EXPECT_EQ(stepped.key.modifiers, kModifierRightGui);
}

}  // namespace
}  // namespace talvo::viewer
