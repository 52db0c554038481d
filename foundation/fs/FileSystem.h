#pragma once
// The one place where a Path becomes an operating-system path, and the one place that opens,
// reads, writes, lists, copies, moves and deletes files and folders. A process-wide object with
// nine root folders; the operating-system work goes to a backend that sees native paths only.
//
// Every operation but Init, SetDefaultRoot and SetBackend only reads the root table and may run
// on any thread; those three run on the main thread while no other thread resolves paths.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/fs/File.h"
#include "foundation/fs/FileSystemBackend.h"
#include "foundation/path/Path.h"

namespace talvo {

// The folders that become roots 2 to 7; an empty one is replaced by the backend's default.
struct FoundationInitParams {
    std::string application_folder;
    std::string resources_folder;
    std::string documents_folder;
    std::string data_folder;
    std::string cache_folder;
    std::string temp_folder;
};

class FileSystem {
public:
    // The process-wide file system, created on first use with the POSIX backend.
    static FileSystem& Get();

    virtual ~FileSystem() = default;

    // Fills roots 2 to 7 from the folders (or the backend's defaults), root 1 from root 5.
    virtual void Init(const FoundationInitParams& params) = 0;
    virtual const FoundationInitParams& GetParams() const = 0;
    virtual void Shutdown() = 0;

    // FS_WRITE and FS_APPEND create missing parent folders; an FS_APPEND file starts at its end.
    virtual std::unique_ptr<File> OpenFile(const Path& path, FileOpenMode mode) = 0;
    // A file that must not exist yet, never created through a symbolic link; see
    // IFileSystemBackend::CreateNewFile. Creates no folders.
    virtual std::unique_ptr<File> CreateNewFile(const Path& path, int32_t permissions) = 0;
    // The whole file with one zero byte after it; size is the file's size, -1 when it cannot be
    // opened. Null on failure.
    virtual std::unique_ptr<uint8_t[]> ReadFile(const Path& path, int32_t& size) = 0;
    // Replaces the file's content (creating missing parent folders) and returns the bytes written,
    // -1 on failure. The new content appears whole or not at all.
    [[nodiscard]] virtual int32_t WriteFile(const Path& path, const void* data, int32_t length) = 0;
    virtual std::vector<DirectoryEntry> ListDirectory(const Path& folder) = 0;
    // An id outside 0 to 8 gives root 1.
    virtual Path GetRootPath(Root root) const = 0;
    virtual int64_t GetFileSize(const Path& path) = 0;
    // 100-nanosecond ticks since 1601-01-01 UTC; -1 on failure.
    virtual int64_t GetModificationTime(const Path& path) = 0;
    // Root 1 becomes the resolved path, unless that is empty.
    virtual void SetDefaultRoot(const Path& path) = 0;
    virtual std::string ToNativePath(const Path& path) const = 0;
    void ToNativePath(std::string& out, const Path& path) const { out = ToNativePath(path); }
    // The folder and all missing parents; true when it exists already.
    [[nodiscard]] virtual bool CreateDirectories(const Path& folder) = 0;
    [[nodiscard]] virtual bool CreateParentDirectories(const Path& path) = 0;
    virtual bool Exists(const Path& path) = 0;
    // A file, or a folder with everything in it.
    [[nodiscard]] virtual bool DeleteFile(const Path& path) = 0;
    // Fails when the destination exists; creates no folders.
    [[nodiscard]] virtual bool CopyFile(const Path& source, const Path& destination) = 0;
    // Replaces an existing destination; creates no folders.
    [[nodiscard]] virtual bool MoveFile(const Path& source, const Path& destination) = 0;
    // A new stored zip archive of the files, each under its file name alone.
    [[nodiscard]] virtual bool CreateArchive(const std::vector<Path>& files, const Path& archive) = 0;
    // Creates the folder and extracts every entry of the archive into it.
    [[nodiscard]] virtual bool ExtractArchive(const Path& archive, const Path& folder) = 0;
    // The path joined to its root folder (root NONE after Init); a root-NONE path is unchanged.
    virtual Path ResolvePath(const Path& path) const = 0;
    // The backend's home folder as a root-NONE path; root DEFAULT and empty when there is none.
    virtual Path GetHomePath() = 0;
    // Installs a backend and hands back the previous one.
    virtual std::unique_ptr<IFileSystemBackend> SetBackend(std::unique_ptr<IFileSystemBackend> backend) = 0;
    // The backend's folders in the order of FoundationInitParams.
    virtual FoundationInitParams GetDefaultFolders() = 0;
};

}  // namespace talvo
