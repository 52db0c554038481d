/*
 * Reads and writes the system clipboard through SDL, and refuses both while SDL's video subsystem
 * is not started.
 */
#include "platform/SDLClipboard.h"

#include <SDL2/SDL.h>

namespace talvo::platform {

bool SDLClipboard::SetText(const std::string& text) {
    return SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(text.c_str()) == 0;
}

bool SDLClipboard::GetText(std::string& text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_HasClipboardText() == SDL_FALSE) {
        return false;
    }
    char* clipboard = SDL_GetClipboardText();  // "" on failure, never null
    text = clipboard != nullptr ? clipboard : "";
    SDL_free(clipboard);
    // A clipboard that holds only empty text reports false, just like one that holds no text.
    return !text.empty();
}

}  // namespace talvo::platform
