/*
 * Keeps one process-wide event procedure in a function-local static, forwards SDL events to it,
 * and supplies the default procedure. That procedure finds the platform window an SDL event
 * belongs to, handles its close, and translates everything else into input events for the window.
 */
#include "platform/EventProcedure.h"

#include "platform/PlatformState.h"
#include "platform/Quit.h"
#include "platform/SDLWindow.h"

namespace talvo::platform {
namespace {

EventProc& Callback() {
    static EventProc callback;
    return callback;
}

}  // namespace

// With no procedure installed, every event counts as not consumed.
bool DispatchSDLEvent(const SDL_Event& event) { return Callback() ? Callback()(event) : false; }

void SetEventProcCallback(EventProc proc) { Callback() = std::move(proc); }

const EventProc& GetEventProcCallback() { return Callback(); }

bool WindowEventProc(const SDL_Event& event) {
    PlatformState* state = GetPlatformState();
    SDLWindow* window = SDLWindow::FromWindowID(WindowIDOf(event));
    // Events that arrive before platform state exists, or that belong to no attached window, are
    // not consumed.
    if (state == nullptr || window == nullptr) {
        return false;
    }
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE) {
        if (!state->quitOnDestroy) {
            return false;  // the host decides about its own windows
        }
        window->DestroySurface();
        PostQuit(0);
        return true;
    }
    // One SDL event can yield several input events. A mouse enter applies the window's cursor
    // before the delegate sees it.
    const TranslatedInput input = TranslateSDLEvent(event, state->mouse);
    for (int i = 0; i < input.count && window != nullptr; ++i) {
        if (input.events[i].type == EventType::MouseEnter) {
            window->ApplyCursor();
        }
        window->DispatchEvent(input.events[i]);
        // The delegate may have detached or destroyed the window.
        window = SDLWindow::FromWindowID(WindowIDOf(event));
    }
    return input.consumed;
}

}  // namespace talvo::platform
