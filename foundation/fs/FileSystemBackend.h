#pragma once
// The operating-system side of the file system. A backend knows nothing of roots: it works on
// native path strings (UTF-8) that FileSystem::ToNativePath made, and supplies the standard
// folders that fill the roots the host leaves empty.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/fs/File.h"

namespace talvo {

struct DirectoryEntry {
    std::string name;  // without its folder
    bool isDirectory = false;
};

class IFileSystemBackend {
public:
    virtual ~IFileSystemBackend() = default;

    // Standard folders, with '/' separators and no trailing one.
    virtual std::string GetExecutableFolder() = 0;
    virtual std::string GetResourcesFolder() = 0;
    virtual std::string GetAppDataFolder() = 0;
    virtual std::string GetDocumentsFolder() = 0;
    virtual std::string GetCacheFolder() = 0;
    virtual std::string GetTempFolder() = 0;
    // The user's home folder; empty when it cannot be found.
    virtual std::string GetHomeFolder() { return std::string(); }

    virtual std::unique_ptr<File> OpenFile(const std::string& path, FileOpenMode mode) = 0;
    // For resources: a backend may serve them by their root-relative name from a bundle.
    virtual std::unique_ptr<File> OpenFileForPath(const std::string& relative, const std::string& path,
                                                  FileOpenMode mode) = 0;
    // A file that must not exist yet, created never through a symbolic link, for reading and
    // writing, with exactly those permission bits (-1: those of a plain create).
    virtual std::unique_ptr<File> CreateNewFile(const std::string& path, int32_t permissions) = 0;
    // A file or a folder.
    virtual bool Exists(const std::string& path) = 0;
    // One level; an existing folder counts as success.
    [[nodiscard]] virtual bool CreateDirectory(const std::string& path) = 0;
    // A file, or a folder with everything in it.
    [[nodiscard]] virtual bool DeleteFile(const std::string& path) = 0;
    // Fails when the destination exists.
    [[nodiscard]] virtual bool CopyFile(const std::string& source, const std::string& destination) = 0;
    // Replaces an existing destination.
    [[nodiscard]] virtual bool MoveFile(const std::string& source, const std::string& destination) = 0;
    // One level, "." and ".." included, in the order the operating system gives; empty on failure.
    virtual std::vector<DirectoryEntry> ListDirectory(const std::string& folder) = 0;
    // Bytes; -1 on failure.
    virtual int64_t GetFileSize(const std::string& path) = 0;
    // Last write, in 100-nanosecond ticks since 1601-01-01 UTC; -1 on failure.
    virtual int64_t GetModificationTime(const std::string& path) = 0;
};

}  // namespace talvo
