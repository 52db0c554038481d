#pragma once
// The engine's start parameters as the program sets them: job workers sized from the machine, so
// tile pyramids and image decoding use every core while the main thread keeps one to itself, and
// the program's settings file in the data folder, when there is one, as the engine's configuration
// (read once the foundation has started).

#include "engine/EngineInitParams.h"

namespace talvo::host {

// One worker per core but one (the main thread's), at least one.
[[nodiscard]] EngineInitParams EngineStartParams();

}  // namespace talvo::host
