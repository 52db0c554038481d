#include "viewer/app/CacheManifest.h"

#include <filesystem>
#include <optional>

#include <json/value.h>
#include <json/writer.h>

#include "foundation/fs/FileSystem.h"
#include "foundation/fs/FolderLock.h"
#include "foundation/log/Log.h"
#include "foundation/serial/JsonText.h"

#ifndef TALVO_SOURCE_REVISION
#define TALVO_SOURCE_REVISION "0000000000"
#endif

namespace talvo::viewer {
namespace {

std::string Revision(size_t digits) {
    std::string revision = TALVO_SOURCE_REVISION;
    if (revision.size() > digits) revision.resize(digits);
    return revision;
}

// The recorded number when the manifest is there, readable and holds an integer "version".
bool ManifestMatches(const Path& manifest, int32_t version) {
    FileSystem& fs = FileSystem::Get();
    if (!fs.Exists(manifest)) return false;
    int32_t size = 0;
    auto data = fs.ReadFile(manifest, size);
    if (data == nullptr || size < 0) {
        log::Error("IsCacheUpToDate: couldn't load manifest file %s", manifest);
        return false;
    }
    Json::Value root;
    std::string error;
    if (!serial::ParseJsonStrict(std::string_view(reinterpret_cast<const char*>(data.get()), size), root, error,
                                 serial::JsonComments::Allowed) ||
        !root.isObject()) {
        log::Error("IsCacheUpToDate: failed to parse manifest file");
        return false;
    }
    const Json::Value& recorded = root["version"];
    if (recorded.isNull()) {
        log::Error("IsCacheUpToDate: could not read version from manifest file");
        return false;
    }
    // A number in quotes, a fraction or one out of range is another version.
    return recorded.isInt() && recorded.asInt() == version;
}

}  // namespace

Path ViewerCacheFolder() { return Path(Root::Cache, "talvo-viewer"); }

const BuildInfo& GetBuildInfo() {
    static const BuildInfo info{
        .version = "1.0.0-build_1",
        .components = "core-" + Revision(10) + ";zdom-" + Revision(8) + ";viewer-" + Revision(10),
    };
    return info;
}

void LogBuildInfo() {
    const BuildInfo& info = GetBuildInfo();
    log::Info("Native Viewer version %s (%s)", info.version, info.components);
}

void IsCacheUpToDate(const Path& cacheFolder, int32_t version) {
    log::Info("Validating cache %s (version %s)", cacheFolder, version);
    FileSystem& fs = FileSystem::Get();
    // Programs starting at once on one cache take turns: one that found no manifest yet would
    // otherwise delete the folder, and the manifest another is writing into it. Without a cache
    // root that can be made the manifest cannot be written either, which its write reports.
    const Path root(Root::None, std::filesystem::path(fs.ToNativePath(cacheFolder)).parent_path().string());
    std::optional<FolderLock> turn;
    if (fs.CreateDirectories(root)) turn.emplace(fs.ToNativePath(root));
    Path manifest = cacheFolder;
    manifest.Append(kCacheManifestName);
    if (ManifestMatches(manifest, version)) return;
    if (fs.Exists(cacheFolder)) {
        log::Info("Cache directory is outdated, deleting it");
        if (!fs.DeleteFile(cacheFolder)) log::Error("IsCacheUpToDate: couldn't delete %s", cacheFolder);
    }
    WriteCacheManifest(manifest, version);
}

void WriteCacheManifest(const Path& manifestPath, int32_t version) {
    Json::Value root(Json::objectValue);
    root["version"] = version;
    const std::string text = Json::writeString(Json::StreamWriterBuilder(), root);
    log::Info("Creating cache manifest file %s", manifestPath);
    const int32_t written = FileSystem::Get().WriteFile(manifestPath, text.data(), static_cast<int32_t>(text.size()));
    if (written != static_cast<int32_t>(text.size())) {
        log::Error("WriteCacheManifest: couldn't write the manifest file %s", manifestPath);
    }
}

}  // namespace talvo::viewer
