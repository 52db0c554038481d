#pragma once
// Where talvo-viewer keeps things on Linux, after the XDG base directory rules: data (and the
// documents root) under $XDG_DATA_HOME/talvo-viewer, the cache under $XDG_CACHE_HOME/talvo-viewer
// (each variable only when it holds an absolute path, else ~/.local/share and ~/.cache; the cache
// root is $XDG_CACHE_HOME itself, in which the viewer keeps its folder "talvo-viewer"), the
// program and its resources in the program's folder, and temporary files in a folder of the
// process's own that only its user can enter and that goes when the program ends.

#include <functional>
#include <string>

#include "foundation/fs/FileSystem.h"

namespace talvo::host {

inline constexpr const char* kHostFolderName = "talvo-viewer";

// Reads an environment variable; empty when unset.
using EnvironmentLookup = std::function<std::string(const char* name)>;

// The six folders; `temporary` is the private temporary folder.
FoundationInitParams GetHostFolders(const EnvironmentLookup& environment, const std::string& programFolder,
                                    const std::string& temporary);

// A new folder "talvo-viewer-XXXXXX" (mode 0700) in $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp;
// removed with everything in it when the object goes. The folder holds a lock file with the
// process id, locked while the process runs, so that the folders of killed runs can be told from
// those of live ones: each new folder first removes those of the user's runs that have ended.
class PrivateTempFolder {
public:
    explicit PrivateTempFolder(const EnvironmentLookup& environment);
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    // Empty when no folder could be made (logged).
    const std::string& GetPath() const { return path_; }

private:
    std::string path_;
    int lock_ = -1;  // the open, locked lock file
};

// The name of the lock file in a private temporary folder.
inline constexpr const char* kTempFolderLockName = "owner.lock";

// Removes the private temporary folders in `base` that ended runs of this user left: those whose
// lock file is unlocked and names a process that no longer exists. Never a folder of a live run,
// nor anything that is not such a folder.
void RemoveStaleTempFolders(const std::string& base);

// The process environment.
std::string ProcessEnvironment(const char* name);

}  // namespace talvo::host
