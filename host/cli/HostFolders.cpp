#include "host/cli/HostFolders.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/log/Log.h"

namespace talvo::host {

namespace {

// The variable when it names an absolute folder (relative values are to be ignored), else the
// fallback below the home folder.
std::string BaseFolder(const EnvironmentLookup& environment, const char* variable, const char* fallback) {
    std::string value = environment(variable);
    if (!value.empty() && value.front() == '/') return value;
    const std::string home = environment("HOME");
    return (home.empty() ? std::string(".") : home) + fallback;
}

std::string WithoutTrailingSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

}  // namespace

std::string ProcessEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

FoundationInitParams GetHostFolders(const EnvironmentLookup& environment, const std::string& programFolder,
                                    const std::string& temporary) {
    const std::string data =
        WithoutTrailingSlashes(BaseFolder(environment, "XDG_DATA_HOME", "/.local/share")) + "/" + kHostFolderName;
    // The viewer names its own folder in the cache root ("talvo-viewer"): the root is the user's cache.
    const std::string cache = WithoutTrailingSlashes(BaseFolder(environment, "XDG_CACHE_HOME", "/.cache"));
    return FoundationInitParams{.application_folder = programFolder,
                                .resources_folder = programFolder,
                                .documents_folder = data,
                                .data_folder = data,
                                .cache_folder = cache,
                                .temp_folder = temporary};
}

PrivateTempFolder::PrivateTempFolder(const EnvironmentLookup& environment) {
    std::string base;
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const std::string value = environment(variable);
        if (!value.empty() && value.front() == '/') {
            base = WithoutTrailingSlashes(value);
            break;
        }
    }
    if (base.empty()) base = "/tmp";
    std::string pattern = base + "/" + kHostFolderName + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes the folder with mode 0700 under a name nobody else can have taken.
    if (::mkdtemp(buffer.data()) == nullptr) {
        log::Error("PrivateTempFolder::PrivateTempFolder: no temporary folder in %s", base);
        return;
    }
    path_ = buffer.data();
}

PrivateTempFolder::~PrivateTempFolder() {
    if (path_.empty()) return;
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    if (error) log::Warn("PrivateTempFolder: could not remove %s: %s", path_, error.message());
}

}  // namespace talvo::host
