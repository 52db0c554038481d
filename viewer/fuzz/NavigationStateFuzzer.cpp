// libFuzzer target: a saved viewer state is read back by both navigation state readers. Parses
// arbitrary text as JSON and reads it as a kesto navigation state and as a moren presentation
// state (itself and its "presentation_state" member); nothing may throw, and every state that is
// accepted holds a camera the viewer can show.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/log/Log.h"
#include "foundation/serial/JsonText.h"
#include "viewer/navigation/NavigationStateJson.h"

namespace {

void CheckCamera(const talvo::viewer::Camera& c) {
    const bool usable = std::isfinite(c.px) && std::isfinite(c.py) && std::isfinite(c.r) && std::isfinite(c.sx) &&
                        std::isfinite(c.sy) && c.sx > 0.0 && c.sy > 0.0 && c.r >= 0.0f && c.r < 360.0f;
    if (!usable) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    talvo::log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace talvo;
    using namespace talvo::viewer;
    Json::Value value;
    std::string error;
    if (!serial::ParseJsonStrict(std::string_view(reinterpret_cast<const char*>(data), size), value, error,
                                 serial::JsonComments::Allowed)) {
        return 0;
    }
    NavigationState navigation;
    if (ReadNavigationStateJson(value, navigation)) {
        if (const auto* camera = std::get_if<Camera>(&navigation.focus)) CheckCamera(*camera);
    }
    PresentationState presentation;
    if (ReadPresentationStateJson(value, presentation)) CheckCamera(presentation.camera);
    if (value.isObject() && ReadPresentationStateJson(value["presentation_state"], presentation)) {
        CheckCamera(presentation.camera);
    }
    return 0;
}
