#include "host/EngineStartParams.h"

#include <algorithm>
#include <thread>

#include "foundation/fs/FileSystem.h"
#include "host/cli/HostSettings.h"

namespace talvo::host {

EngineInitParams EngineStartParams() {
    EngineInitParams params;
    // hardware_concurrency may answer 0 when it cannot tell; a configuration key still overrides this.
    const int32_t cores = static_cast<int32_t>(std::thread::hardware_concurrency());
    params.job_system.number_of_workers = std::max(cores - 1, 1);
    // The program shows no debug windows for a user to arrange: nothing to remember of them.
    params.debug_ui_settings_file = false;
    // The program's settings file is the engine's configuration too: its "viewer.*" and "core.*" keys
    // reach the engine and the viewer. Without the file the engine runs on its defaults, unwarned.
    const Path settings(Root::AppData, kHostSettingsFileName);
    if (FileSystem::Get().Exists(settings)) params.config_file = settings;
    return params;
}

}  // namespace talvo::host
