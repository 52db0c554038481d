#pragma once
// File operations on native paths that the POSIX backend builds from several system calls.

#include <string>

struct dirent;

namespace talvo::posix {

// Whether an entry read from the open folder `folderFd` is a folder itself (a link never is).
bool IsDirectoryEntry(int folderFd, const dirent& entry);

// Empties and removes a folder. A symbolic link inside is removed itself, never followed.
// A folder that does not exist gives false without a message.
bool DeleteTree(const std::string& folder);

// Copies a regular file's bytes and permission bits to a destination that must not exist yet.
// A failed copy removes what it created.
bool CopyNewFile(const std::string& source, const std::string& destination);

}  // namespace talvo::posix
