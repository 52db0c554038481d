#pragma once
// How far the open presentation has loaded; the host reveals the canvas and the metrics measure the
// loading time from it.

#include <cstdint>

namespace talvo::viewer {

enum class LoadingStatus : int32_t {
    NothingLoaded = 0,
    DownloadingAssets = 1,
    LoadingAssets = 2,
    ProcessingAssets = 3,
    Loaded = 4,
};

}  // namespace talvo::viewer
