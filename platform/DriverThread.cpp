#include "platform/DriverThread.h"

#include <cstdlib>
#include <string_view>

namespace talvo::platform {

void RequestDriverThread() {
    // Not overwriting: "mesa_glthread=false" in the environment turns it off.
    setenv(kDriverThreadVariable, "true", 0);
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
