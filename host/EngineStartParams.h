#pragma once
// The engine's start parameters as the program sets them: job workers sized from the machine, so
// tile pyramids and image decoding use every core while the main thread keeps one to itself.

#include "engine/EngineInitParams.h"

namespace talvo::host {

// One worker per core but one (the main thread's), at least one.
[[nodiscard]] EngineInitParams EngineStartParams();

}  // namespace talvo::host
