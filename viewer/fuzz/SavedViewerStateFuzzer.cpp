// libFuzzer target: a state file placed beside a document reaches the navigation only when every
// value in it is sound. Applies arbitrary text as the saved viewer state of document "d1" revision
// "r1" (age limit on); nothing may throw, and whatever is handed on is an object whose cameras have
// finite centres and positive sizes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/clock/ManualClock.h"
#include "foundation/log/Log.h"
#include "viewer/app/SavedViewerState.h"

namespace {

using namespace talvo;
using namespace talvo::viewer;

void CheckCamera(const Json::Value& camera) {
    if (camera.isNull()) return;
    const Json::Value& size = camera["size"];
    if (!size.isNull() && !(size["x"].asDouble() > 0.0 && size["y"].asDouble() > 0.0)) std::abort();
    if (!std::isfinite(camera["position"]["x"].asDouble()) || !std::isfinite(camera["rotation"].asDouble())) {
        std::abort();
    }
}

class CheckingHolder final : public IViewerStateHolder {
public:
    void SaveState(Json::Value&) override {}
    bool CanRestoreState() const override { return true; }
    void RestoreState(const Json::Value& app) override {
        if (!app.isObject()) std::abort();
        CheckCamera(app["camera"]);
        CheckCamera(app["presentation_state"]["camera_state"]["camera"]);
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    talvo::log::SetEnabled(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const ManualClock clock(1000.0);
    CheckingHolder holder;
    const SavedViewerState state(ViewerStateSettings{.stateExpires = true}, SavedViewerState::DefaultFile(), clock);
    state.Apply(std::string_view(reinterpret_cast<const char*>(data), size), holder, "d1", "r1");
    return 0;
}
