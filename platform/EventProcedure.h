#pragma once
// How SDL events reach windows. A loop that owns the UI thread hands every event it does not
// handle itself to DispatchSDLEvent, which forwards to the installed procedure. CreateGLWindow
// and the application driver install WindowEventProc, which gives the input events of attached
// windows to their delegates.

#include <SDL2/SDL_events.h>

#include <functional>

namespace talvo::platform {

// True when the event was consumed.
using EventProc = std::function<bool(const SDL_Event& event)>;

bool DispatchSDLEvent(const SDL_Event& event);
void SetEventProcCallback(EventProc proc);
const EventProc& GetEventProcCallback();

// Input events of an attached window go to its delegate (the delegate's answer does not matter
// here). Closing a window the application driver made destroys its surface and ends the
// application. Everything else, and everything before platform::Init, is left alone.
bool WindowEventProc(const SDL_Event& event);

}  // namespace talvo::platform
