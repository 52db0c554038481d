#include "platform/DriverThread.h"

#include <cstdlib>
#include <string_view>

namespace talvo::platform {

void RequestDriverThread() {
    // Not overwriting: "mesa_glthread=false" in the environment turns it off.
    if (std::getenv(kDriverThreadVariable) != nullptr) return;
    setenv(kDriverThreadVariable, "true", 0);
    // Mesa says on standard error, each time a driver starts, that the environment overrode one of
    // its defaults: the program's own choice is nothing to tell its user. A MESA_DEBUG the user set
    // is kept.
    setenv("MESA_DEBUG", "silent", 0);
}

bool DriverThreadRequested() {
    const char* value = std::getenv(kDriverThreadVariable);
    if (value == nullptr) {
        return false;
    }
    const std::string_view text(value);
    return text == "true" || text == "1" || text == "yes" || text == "on";
}

}  // namespace talvo::platform
