/*
 * Walks every loaded shared object and takes an extra dlopen reference on those whose name
 * contains a known OpenGL driver fragment. RTLD_NOLOAD keeps it from loading anything new, and
 * RTLD_NODELETE keeps the library mapped. Other builds get an empty function.
 */
#include "platform/DriverPinning.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <string_view>
#endif

namespace talvo::platform {

#if defined(__SANITIZE_ADDRESS__)
namespace {

int PinDriver(dl_phdr_info* info, size_t, void*) {
    const std::string_view name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    // The first fragment that matches is enough; one reference per library.
    for (std::string_view driver : {"_dri.so", "libgallium", "libEGL_", "libGLX_", "libglapi"}) {
        if (name.find(driver) != std::string_view::npos) {
            // Never closed: the extra reference is what keeps the library mapped.
            dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            break;
        }
    }
    // Returning 0 keeps dl_iterate_phdr walking every object.
    return 0;
}

}  // namespace

void KeepGraphicsDriversLoaded() { dl_iterate_phdr(&PinDriver, nullptr); }
#else
void KeepGraphicsDriversLoaded() {}
#endif

}  // namespace talvo::platform
