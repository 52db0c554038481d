#pragma once
// File operations on native paths that the POSIX backend builds from several system calls.

#include <cstdint>
#include <string>

struct dirent;

namespace talvo::posix {

// Whether an entry read from the open folder `folderFd` is a folder itself (a link never is).
bool IsDirectoryEntry(int folderFd, const dirent& entry);

// Empties and removes a folder. A symbolic link inside is removed itself, never followed.
// A folder that does not exist gives false without a message.
[[nodiscard]] bool DeleteTree(const std::string& folder);

// Copies a regular file's bytes and permission bits to a destination that must not exist yet.
// A failed copy removes what it created.
[[nodiscard]] bool CopyNewFile(const std::string& source, const std::string& destination);

// For replacing a file: the path a write must replace (a symbolic link's final target, so the
// link stays), or empty when the link leads nowhere; a path that is no link comes back as it is.
std::string ReplacementTarget(const std::string& path);
// The permission bits of an existing file for its rewritten copy (set-uid and set-gid dropped),
// -1 when there is none.
int32_t PermissionsOf(const std::string& path);
// Removes the temporary siblings of `path` that processes no longer running left behind.
void RemoveStaleTempSiblings(const std::string& path);
// Removes every temporary file in `folder` that a process no longer running left behind.
void RemoveStaleTempFiles(const std::string& folder);
// Makes a rename or a create inside the folder durable.
[[nodiscard]] bool SyncFolder(const std::string& folder);

}  // namespace talvo::posix
