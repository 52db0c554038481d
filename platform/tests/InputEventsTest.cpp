/*
 * Drives DispatchSDLEvent with hand-built SDL events aimed at a hidden test window and compares
 * what the window's delegate receives with expected platform Events. Input builds the SDL side,
 * stamped with the window's SDL id. A set of free builders makes the expected side, and Recorder
 * keeps every Event it is handed. The table test runs all cases in one sequence, so mouse position
 * and enter/leave state carry over between rows. The remaining tests check that events for another
 * window, for a detached window, with no delegate, or asking to close the window are not handled.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/testing/PlatformFixture.h"
#include "platform/EventProcedure.h"
#include "platform/GLWindow.h"
#include "platform/KeyCodes.h"

namespace talvo::platform {

// Field-by-field so that a failing table row names what differs.
bool operator==(const Event& a, const Event& b) {
    // The type decides which union member is compared; different types are unequal whatever the
    // payload.
    if (a.type != b.type) {
        return false;
    }
    switch (a.type) {
        case EventType::TextInput:
            // Text is compared up to its terminator, so bytes after it never matter.
            return std::strcmp(a.text.text, b.text.text) == 0;
        case EventType::KeyDown:
        case EventType::KeyUp:
            // The expected-side Key builder leaves repeat at zero, so a reported repeat fails the
            // match.
            return a.key.keyCode == b.key.keyCode && a.key.repeat == b.key.repeat && a.key.modifiers == b.key.modifiers;
        case EventType::MouseEnter:
        case EventType::MouseLeave:
            // Enter and leave carry no payload, so type alone decides.
            return true;
        default:
            // Every other type is compared through the mouse struct's own ==.
            return a.mouse == b.mouse;
    }
}

std::ostream& operator<<(std::ostream& out, const Event& e) {
    // Lets gtest print Events in failure messages, with the type shown in hex.
    out << "{0x" << std::hex << static_cast<uint64_t>(e.type) << std::dec;
    switch (e.type) {
        case EventType::TextInput:
            return out << " \"" << e.text.text << "\"}";
        case EventType::KeyDown:
        case EventType::KeyUp:
            return out << " key 0x" << std::hex << e.key.keyCode << " mod 0x" << e.key.modifiers << std::dec << "}";
        case EventType::MouseEnter:
        case EventType::MouseLeave:
            return out << "}";
        default:
            return out << " at " << e.mouse.x << "," << e.mouse.y << " d " << e.mouse.dx << "," << e.mouse.dy
                       << " wheel " << e.mouse.wheelX << "," << e.mouse.wheelY << " buttons "
                       << int(e.mouse.buttons) << " clicks " << int(e.mouse.clicks) << "}";
    }
}

namespace {

using test::PlatformTest;

// Delegate that copies every event in arrival order and reports each one as handled.
class Recorder : public WindowDelegate {
public:
    bool HandleEvent(Window&, const Event& event) override {
        received.push_back(event);
        return true;
    }
    std::vector<Event> received;
};

// Synthetic SDL events addressed to one window.
struct Input {
    // SDL window id stamped on every built event; SetUp fills it in so dispatch finds the test
    // window.
    uint32_t window = 0;

    SDL_Event Key(uint32_t type, SDL_Keycode key, uint16_t modifiers = KMOD_NONE) const {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = window;
        e.key.keysym.sym = key;
        e.key.keysym.mod = modifiers;
        return e;
    }
    SDL_Event Text(const char* text) const {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = window;
        // Copying at most size - 1 keeps the zeroed last byte as terminator, so over-long text is
        // cut short instead of left unterminated.
        std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
        return e;
    }
    SDL_Event Motion(int x, int y, uint32_t state = 0) const {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = state;
        return e;
    }
    SDL_Event Button(uint32_t type, uint8_t button, uint8_t clicks, int x, int y) const {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = window;
        e.button.button = button;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    SDL_Event Wheel(float x, float y, int mouseX, int mouseY, bool flipped = false) const {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        // A flipped wheel is expected to come out with its sign reversed.
        e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        e.wheel.windowID = window;
        // Only the precise fields are filled; the integer x and y stay 0.
        e.wheel.preciseX = x;
        e.wheel.preciseY = y;
        e.wheel.mouseX = mouseX;
        e.wheel.mouseY = mouseY;
        return e;
    }
    SDL_Event Leave() const {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window;
        e.window.event = SDL_WINDOWEVENT_LEAVE;
        return e;
    }
};

// Each expected-side builder starts from a zeroed Event, so any field a case doesn't name is
// expected to be 0.
Event Key(EventType type, int64_t code, uint16_t modifiers = KMOD_NONE) {
    Event e{};
    e.type = type;
    e.key.keyCode = code;
    e.key.modifiers = modifiers;
    return e;
}
Event Text(const char* text) {
    Event e{};
    e.type = EventType::TextInput;
    std::strncpy(e.text.text, text, sizeof(e.text.text) - 1);
    return e;
}
Event Only(EventType type) {
    Event e{};
    e.type = type;
    return e;
}
Event Move(int x, int y, int dx, int dy, uint8_t buttons = 0) {
    Event e{};
    e.type = EventType::MouseMove;
    // Positional order is x, y, dx, dy, wheelX, wheelY, buttons, clicks; the Wheel builder puts
    // wheelY in the sixth slot.
    e.mouse = {x, y, dx, dy, 0, 0, buttons, 0};
    return e;
}
Event Press(EventType type, int x, int y, uint8_t buttons, uint8_t clicks) {
    Event e{};
    e.type = type;
    e.mouse = {x, y, 0, 0, 0, 0, buttons, clicks};
    return e;
}
Event Wheel(int x, int y, int wheelY) {
    Event e{};
    e.type = EventType::MouseWheel;
    e.mouse = {x, y, 0, 0, 0, wheelY, 0, 0};
    return e;
}

class InputEventsTest : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        test_ = std::make_unique<test::TestWindow>(64, 48, SDL_WINDOW_HIDDEN);
        window_ = test_->window.get();
        // The recorder must be the delegate before anything is dispatched.
        window_->SetDelegate(&recorder_);
        // Without this, every built event would carry window id 0.
        input_.window = SDL_GetWindowID(test_->native);
    }
    void TearDown() override {
        // The window goes before PlatformTest tears down.
        test_.reset();
        PlatformTest::TearDown();
    }

    std::unique_ptr<test::TestWindow> test_;
    GLWindow* window_ = nullptr;
    Recorder recorder_;
    Input input_;
};

TEST_F(InputEventsTest, SDLEventsBecomeTheWindowDelegatesInputEvents) {
    const Input& in = input_;
    struct Case {
        std::string name;
        std::vector<SDL_Event> sdl;
        std::vector<Event> expected;
    };
    // Worked deltas: the first move to (10,20) starts from (0,0), giving 10,20, and (13,18) then
    // gives 3,-2. After the leave, (-5,30) is measured from (13,18): -18,12; the next move to
    // (1,1) gives 6,-29. Wheel steps of 1, -2 and 0.5 become 120, -240 and 60. A down with clicks
    // 2 is expected as a MouseUp with clicks 2, and clicks 3 comes back as 1.
    const std::vector<Case> cases = {
        {"key press and release",
         {in.Key(SDL_KEYDOWN, SDLK_a), in.Key(SDL_KEYUP, SDLK_a)},
         {Key(EventType::KeyDown, 'a'), Key(EventType::KeyUp, 'a')}},
        {"right shift gives the left-hand code", {in.Key(SDL_KEYDOWN, SDLK_RSHIFT, KMOD_RSHIFT)},
         {Key(EventType::KeyDown, keys::LeftShift, KMOD_RSHIFT)}},
        {"the modifiers held come along", {in.Key(SDL_KEYDOWN, SDLK_RIGHT, KMOD_LGUI | KMOD_NUM)},
         {Key(EventType::KeyDown, keys::Right, KMOD_LGUI | KMOD_NUM)}},
        {"unknown key gives code 0", {in.Key(SDL_KEYDOWN, SDLK_PRINTSCREEN)}, {Key(EventType::KeyDown, 0)}},
        {"system keys give nothing",
         {in.Key(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT), in.Key(SDL_KEYDOWN, SDLK_F4, KMOD_LALT),
          in.Key(SDL_KEYUP, SDLK_F4, KMOD_LALT), in.Key(SDL_KEYUP, SDLK_LALT), in.Key(SDL_KEYDOWN, SDLK_F10)},
         {}},
        {"control keeps alt combinations", {in.Key(SDL_KEYDOWN, SDLK_F10, KMOD_LCTRL | KMOD_LALT)},
         {Key(EventType::KeyDown, keys::F10, KMOD_LCTRL | KMOD_LALT)}},
        {"text is whole UTF-8", {in.Text("a"), in.Text("\xC3\xA9\xE2\x82\xAC")},
         {Text("a"), Text("\xC3\xA9\xE2\x82\xAC")}},
        {"first move enters, deltas from the last position",
         {in.Motion(10, 20), in.Motion(13, 18, SDL_BUTTON_LMASK)},
         {Only(EventType::MouseEnter), Move(10, 20, 10, 20), Move(13, 18, 3, -2, kMouseButtonLeft)}},
        {"leaving and coming back keeps the last position",
         {in.Leave(), in.Leave(), in.Motion(-5, 30)},
         {Only(EventType::MouseLeave), Only(EventType::MouseEnter), Move(-5, 30, -18, 12)}},
        {"held buttons: SDL's middle 2 and right 4 swap",
         {in.Motion(1, 1, SDL_BUTTON_MMASK), in.Motion(1, 1, SDL_BUTTON_RMASK),
          in.Motion(1, 1, SDL_BUTTON_LMASK | SDL_BUTTON_MMASK | SDL_BUTTON_RMASK | SDL_BUTTON_X1MASK)},
         {Move(1, 1, 6, -29, kMouseButtonMiddle), Move(1, 1, 0, 0, kMouseButtonRight), Move(1, 1, 0, 0, 7)}},
        {"double click: down, up, up (2), up",
         {in.Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 5, 6), in.Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 1, 5, 6),
          in.Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2, 5, 6), in.Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 2, 5, 6)},
         {Press(EventType::MouseDown, 5, 6, kMouseButtonLeft, 1), Press(EventType::MouseUp, 5, 6, kMouseButtonLeft, 1),
          Press(EventType::MouseUp, 5, 6, kMouseButtonLeft, 2), Press(EventType::MouseUp, 5, 6, kMouseButtonLeft, 1)}},
        {"a third press starts over",
         {in.Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 5, 6)},
         {Press(EventType::MouseDown, 5, 6, kMouseButtonLeft, 1)}},
        {"right and middle buttons, extra buttons ignored",
         {in.Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 7, 8), in.Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 1, 7, 8),
          in.Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 7, 8)},
         {Press(EventType::MouseDown, 7, 8, kMouseButtonRight, 1),
          Press(EventType::MouseUp, 7, 8, kMouseButtonMiddle, 1)}},
        {"wheel: 120 per notch at the mouse position, sideways gives nothing",
         {in.Wheel(0, 1, 9, 10), in.Wheel(0, -2, 9, 10), in.Wheel(0, 0.5f, 9, 10), in.Wheel(1, 0, 9, 10)},
         {Wheel(9, 10, 120), Wheel(9, 10, -240), Wheel(9, 10, 60)}},
        {"a flipped wheel turns the other way", {in.Wheel(0, -1, 9, 10, true)}, {Wheel(9, 10, 120)}},
    };
    // One run, in order: the mouse position carries from one case to the next as it would.
    for (const Case& c : cases) {
        // Only the recorder is cleared; the window's mouse state deliberately carries into the
        // next case.
        recorder_.received.clear();
        for (const SDL_Event& e : c.sdl) {
            // The return value is ignored here; delivery is judged by what the recorder got.
            DispatchSDLEvent(e);
        }
        // The case name tags the failure, and the Event printer shows both lists.
        EXPECT_EQ(recorder_.received, c.expected) << c.name;
    }
}

TEST_F(InputEventsTest, EventsOfOtherWindowsAndDetachedWindowsAreNotDelivered) {
    SDL_Event key = input_.Key(SDL_KEYDOWN, SDLK_a);
    // An id 100 past the test window's own, which the test window does not have.
    key.key.windowID = input_.window + 100;
    EXPECT_FALSE(DispatchSDLEvent(key));

    // Once detached, even events addressed to this window's id are not handled.
    DetachGLWindow(*window_);
    EXPECT_FALSE(DispatchSDLEvent(input_.Key(SDL_KEYDOWN, SDLK_a)));
    EXPECT_TRUE(recorder_.received.empty());
}

TEST_F(InputEventsTest, WithoutADelegateEventsAreNotHandled) {
    window_->SetDelegate(nullptr);
    // With no delegate, a dispatched key must not reach the recorder.
    DispatchSDLEvent(input_.Key(SDL_KEYDOWN, SDLK_a));
    // DispatchEvent itself reports false when there is no delegate.
    EXPECT_FALSE(window_->DispatchEvent(Key(EventType::KeyDown, 'a')));
    EXPECT_TRUE(recorder_.received.empty());
}

TEST_F(InputEventsTest, ClosingAHostWindowIsLeftToTheHost) {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = input_.window;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // Clear any pending quit first, so the check below sees only what this dispatch posts.
    SDL_FlushEvent(SDL_QUIT);
    // Not handled, and no SDL_QUIT is posted.
    EXPECT_FALSE(DispatchSDLEvent(close));
    EXPECT_FALSE(SDL_HasEvent(SDL_QUIT));
}

}  // namespace
}  // namespace talvo::platform
