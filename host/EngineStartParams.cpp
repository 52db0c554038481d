#include "host/EngineStartParams.h"

#include <algorithm>
#include <thread>

namespace talvo::host {

EngineInitParams EngineStartParams() {
    EngineInitParams params;
    // hardware_concurrency may answer 0 when it cannot tell; a configuration key still overrides this.
    const int32_t cores = static_cast<int32_t>(std::thread::hardware_concurrency());
    params.job_system.number_of_workers = std::max(cores - 1, 1);
    return params;
}

}  // namespace talvo::host
