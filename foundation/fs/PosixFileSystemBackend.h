#pragma once
// The file-system backend on POSIX calls. Standard folders come from the executable's folder and
// the XDG base folders (or the home folder); nothing here ever follows a symbolic link when it
// deletes.

#include "foundation/fs/FileSystemBackend.h"

namespace talvo {

class PosixFileSystemBackend : public IFileSystemBackend {
public:
    // Appended to the per-user folders.
    static constexpr const char* kAppFolderName = "DefaultApp";

    std::string GetExecutableFolder() override;
    std::string GetResourcesFolder() override;
    std::string GetAppDataFolder() override;
    std::string GetDocumentsFolder() override;
    std::string GetCacheFolder() override;
    std::string GetTempFolder() override;
    std::string GetHomeFolder() override;

    std::unique_ptr<File> OpenFile(const std::string& path, FileOpenMode mode) override;
    std::unique_ptr<File> OpenFileForPath(const std::string& relative, const std::string& path,
                                          FileOpenMode mode) override;
    std::unique_ptr<File> CreateNewFile(const std::string& path, int32_t permissions) override;
    bool Exists(const std::string& path) override;
    [[nodiscard]] bool CreateDirectory(const std::string& path) override;
    [[nodiscard]] bool DeleteFile(const std::string& path) override;
    [[nodiscard]] bool CopyFile(const std::string& source, const std::string& destination) override;
    // rename(); across file systems a file is copied beside the destination, renamed into place
    // and its source unlinked. Folders cannot move across file systems.
    [[nodiscard]] bool MoveFile(const std::string& source, const std::string& destination) override;
    std::vector<DirectoryEntry> ListDirectory(const std::string& folder) override;
    int64_t GetFileSize(const std::string& path) override;
    int64_t GetModificationTime(const std::string& path) override;
};

}  // namespace talvo
