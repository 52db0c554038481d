#pragma once
// The viewer's cache folder and the number that marks its layout. When a build changes how the cache
// is laid out it raises the number; at start-up a cache recorded with another number (or with none
// that can be read) is deleted whole and marked again. Also the build's identification texts.

#include <cstdint>
#include <string>

#include "foundation/path/Path.h"

namespace talvo::viewer {

// The layout number of this build's cache.
inline constexpr int32_t kCacheVersion = 12;
inline constexpr const char* kCacheManifestName = "cache_manifest.json";

// The viewer's own folder in the cache root: documents get sub-folders of it.
Path ViewerCacheFolder();

struct BuildInfo {
    std::string version;     // "1.0.0-build_1"
    std::string components;  // "core-<rev>;zdom-<rev>;viewer-<rev>"
};
// Made once, on first use, and kept for the life of the process.
const BuildInfo& GetBuildInfo();
// "Native Viewer version ... (...)" at INFO.
void LogBuildInfo();

// Deletes the folder and writes a fresh manifest unless the manifest in it records `version`.
void IsCacheUpToDate(const Path& cacheFolder, int32_t version);
void WriteCacheManifest(const Path& manifestPath, int32_t version);

}  // namespace talvo::viewer
