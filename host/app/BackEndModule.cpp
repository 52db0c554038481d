#include "host/app/BackEndModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "foundation/log/Log.h"
#include "foundation/sync/ThreadsLeftRunning.h"

namespace talvo::host {

namespace {

// The video back end counts a decoding thread it had to leave running in the program's own counter.
// Every program that loads back ends must carry that counter, even one (a test) that never reads it,
// or the module fails to load on the missing symbol.
[[maybe_unused]] __attribute__((used)) void (*const keepThreadsLeftRunningCounter)() = &NoteThreadLeftRunning;

std::filesystem::path ProgramFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program.parent_path();
}

}  // namespace

void* FindBackEndEntry(const std::string& file, const char* entry) {
    static std::mutex mutex;
    // A module that failed to load stays null: it is not tried (and logged) again.
    static std::map<std::string, void*> modules;
    std::lock_guard lock(mutex);
    auto [place, isNew] = modules.try_emplace(file, nullptr);
    if (isNew) {
        const std::string path = (ProgramFolder() / file).string();
        place->second = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (place->second == nullptr) {
            const char* why = dlerror();
            log::Error("talvo-viewer: the back end %s is not available: %s", path.c_str(), why != nullptr ? why : "?");
            return nullptr;
        }
        log::Info("talvo-viewer: loaded the back end %s", path.c_str());
    }
    if (place->second == nullptr) return nullptr;
    dlerror();
    void* found = dlsym(place->second, entry);
    if (found == nullptr) log::Error("talvo-viewer: the back end %s has no entry %s", file.c_str(), entry);
    return found;
}

}  // namespace talvo::host
