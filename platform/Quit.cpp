/*
 * Keeps the exit code of the last quit request in a process-wide atomic and posts SDL's quit
 * event; ResetQuitCode puts the code back to 0.
 */
#include "platform/Quit.h"

#include <SDL2/SDL_events.h>

#include <atomic>

namespace talvo::platform {
namespace {

std::atomic<int>& QuitCode() {
    static std::atomic<int> code{0};
    return code;
}

}  // namespace

// The code is stored before the event is pushed, so the loop can read it once it sees the quit.
void PostQuit(int exitCode) {
    QuitCode().store(exitCode);
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
}

int GetQuitCode() { return QuitCode().load(); }

void ResetQuitCode() { QuitCode().store(0); }

}  // namespace talvo::platform
