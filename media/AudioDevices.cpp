#include "media/AudioDevices.h"

#include <SDL2/SDL.h>

namespace talvo::media {

std::optional<OutputDeviceInfo> QueryDefaultOutputDevice() {
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) return std::nullopt;
    char* name = nullptr;
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0) {
        OutputDeviceInfo info{name != nullptr ? name : "default", spec.freq};
        SDL_free(name);
        return info;
    }
    // Drivers that cannot name their default: any output device means there is one.
    const int count = SDL_GetNumAudioDevices(0);
    if (count == 0) return std::nullopt;
    const char* first = count > 0 ? SDL_GetAudioDeviceName(0, 0) : nullptr;
    return OutputDeviceInfo{first != nullptr ? first : "default", 0};
}

}  // namespace talvo::media
