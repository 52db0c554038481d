#include "geometry/Effects.h"

namespace talvo::geometry {

BlendMode BlendModeFromCode(uint8_t code) {
    if (code < static_cast<uint8_t>(BlendMode::Normal) || code > static_cast<uint8_t>(BlendMode::Hardlight)) {
        return BlendMode::Normal;
    }
    return static_cast<BlendMode>(code);
}

}  // namespace talvo::geometry
