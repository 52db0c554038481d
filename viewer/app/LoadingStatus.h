#pragma once
// How far the open presentation has loaded; the host reveals the canvas and the metrics measure the
// loading time from it.

#include <cstdint>

namespace talvo::viewer {

enum class LoadingStatus : int32_t {
    kNothingLoaded = 0,
    kDownloadingAssets = 1,
    kLoadingAssets = 2,
    kProcessingAssets = 3,
    kLoaded = 4,
};

}  // namespace talvo::viewer
