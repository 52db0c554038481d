#pragma once
// What a host hands to Engine::Init.

#include <json/value.h>

#include "foundation/fs/FileSystem.h"
#include "foundation/jobs/JobSystemParams.h"
#include "foundation/path/Path.h"

namespace talvo {

struct EngineInitParams {
    // The JSON configuration file; an empty path means none.
    Path config_file{Root::Default};
    // Members that replace the file's members of the same name.
    Json::Value config_data{Json::objectValue};
    // Used when the host did not start the foundation itself.
    FoundationInitParams foundation;
    // Overridden by the "core.engine.job_system.*" keys of the configuration.
    JobSystemParams job_system;
    // Whether the debug UI keeps its window settings in "imgui.ini" in the APPDATA root. A program
    // that shows no debug windows to arrange leaves it off.
    bool debug_ui_settings_file = true;
};

}  // namespace talvo
