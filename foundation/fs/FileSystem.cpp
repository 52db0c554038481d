/*
 * Keeps the one FileSystem, made on first Get with a POSIX backend. A Path carries a root:
 * ResolvePath replaces it with that root's folder from roots_, and each operation turns the result
 * into a native string for the backend. Init must run first, because until then every slot holds
 * Path(Root::Default). Whole-file writes go through AtomicFileWriter, and archives go to the Zip
 * functions.
 */
#include "foundation/fs/FileSystem.h"

#include <algorithm>
#include <array>
#include <limits>

#include "foundation/fs/AtomicFileWriter.h"
#include "foundation/fs/PosixFileSystemBackend.h"
#include "foundation/fs/Zip.h"
#include "foundation/log/Log.h"

namespace talvo {
namespace {

class FileSystemImpl final : public FileSystem {
public:
    explicit FileSystemImpl(std::unique_ptr<IFileSystemBackend> backend) : backend_(std::move(backend)) {
        roots_.fill(Path(Root::Default));
    }

    void Init(const FoundationInitParams& params) override {
        params_ = params;
        // ResolvePath returns Root::None paths unchanged, so this slot only serves
        // GetRootPath(Root::None).
        RootSlot(Root::None) = Path(Root::None);
        const FoundationInitParams defaults = GetDefaultFolders();  // asked for every root, set or not
        // Pairs each root with the FoundationInitParams member that names its folder. Through this
        // member pointer, the loop reads both the given value and the default.
        const std::pair<Root, std::string FoundationInitParams::*> folders[] = {
            {Root::AppRoot, &FoundationInitParams::application_folder},
            {Root::Resources, &FoundationInitParams::resources_folder},
            {Root::Documents, &FoundationInitParams::documents_folder},
            {Root::AppData, &FoundationInitParams::data_folder},
            {Root::Cache, &FoundationInitParams::cache_folder},
            {Root::Temporary, &FoundationInitParams::temp_folder},
        };
        for (const auto& [root, folder] : folders) {
            const std::string& given = params.*folder;
            // An empty given folder falls back to the backend's default; for example, an empty
            // cache_folder takes GetCacheFolder().
            RootSlot(root) = Path(Root::None, given.empty() ? defaults.*folder : given);
        }
        // Default starts as AppData's folder until SetDefaultRoot replaces it.
        RootSlot(Root::Default) = RootSlot(Root::AppData);
    }

    const FoundationInitParams& GetParams() const override { return params_; }

    void Shutdown() override {}

    std::unique_ptr<File> OpenFile(const Path& path, FileOpenMode mode) override {
        // A failure to create the folders shows as a failed open, which is logged.
        if (mode == FileOpenMode::FS_WRITE || mode == FileOpenMode::FS_APPEND) static_cast<void>(CreateParentDirectories(path));
        const std::string native = ToNativePath(path);
        // A Resources path also hands the backend its part below the root, besides the native
        // path.
        std::unique_ptr<File> file = path.GetRoot() == Root::Resources
                                         ? backend_->OpenFileForPath(path.GetString(), native, mode)
                                         : backend_->OpenFile(native, mode);
        // FilePosix opens FS_APPEND at position 0, so the file is moved to its end here.
        if (file && mode == FileOpenMode::FS_APPEND) file->Seek(0, SeekOrigin::End);
        return file;
    }

    std::unique_ptr<File> CreateNewFile(const Path& path, int32_t permissions) override {
        return backend_->CreateNewFile(ToNativePath(path), permissions);
    }

    std::unique_ptr<uint8_t[]> ReadFile(const Path& path, int32_t& size) override {
        std::unique_ptr<File> file = OpenFile(path, FileOpenMode::FS_READ);
        if (!file) {
            // Size is -1 for a file that cannot be opened or sized.
            size = -1;
            return nullptr;
        }
        const int64_t fileSize = file->GetSize();
        // One byte more for the terminating zero must still fit the 32-bit size.
        if (fileSize < 0 || fileSize >= std::numeric_limits<int32_t>::max()) {
            log::Error("FileSystemImpl::ReadFile: cannot read %s whole (size %s)", ToNativePath(path), fileSize);
            size = -1;
            return nullptr;
        }
        size = static_cast<int32_t>(fileSize);
        // Left unset: the reads below fill every byte or the whole read fails.
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[static_cast<size_t>(size) + 1]);
        // The extra zero follows the data, so a 10-byte file gets 11 bytes and text can be read as
        // a C string.
        bytes[static_cast<size_t>(size)] = 0;
        int32_t got = 0;
        // Read may return fewer bytes than asked. A zero or negative result, from a shrunk file or
        // an error, drops the buffer.
        while (got < size) {
            const int32_t n = file->Read(bytes.get() + got, size - got);
            if (n <= 0) return nullptr;
            got += n;
        }
        return bytes;
    }

    // Uses AtomicFileWriter with its default SyncEach durability, so any failure leaves the old
    // file in place. A length of 0 replaces the file with an empty one.
    int32_t WriteFile(const Path& path, const void* data, int32_t length) override {
        if (data == nullptr) {
            log::Error("FileSystemImpl::WriteFile: NULL buffer");
            return -1;
        }
        if (length < 0) {
            log::Error("FileSystemImpl::WriteFile: negative length %s for %s", length, path.GetString());
            return -1;
        }
        AtomicFileWriter writer(*this, path);
        if (!writer.Open()) {
            log::Error("Failed to open %s for writing\n", path.GetString());
            return -1;
        }
        if (!writer.Write(data, length) || !writer.Commit()) {
            log::Error("FileSystemImpl::WriteFile: writing %s failed; the file is unchanged", path.GetString());
            return -1;
        }
        return length;
    }

    std::vector<DirectoryEntry> ListDirectory(const Path& folder) override {
        return backend_->ListDirectory(ToNativePath(folder));
    }

    Path GetRootPath(Root root) const override {
        const auto index = static_cast<int32_t>(root);
        // A root value outside the table falls back to Default's folder.
        return index >= 0 && index < kRootCount ? RootSlot(root) : RootSlot(Root::Default);
    }

    int64_t GetFileSize(const Path& path) override { return backend_->GetFileSize(ToNativePath(path)); }

    int64_t GetModificationTime(const Path& path) override {
        return backend_->GetModificationTime(ToNativePath(path));
    }

    void SetDefaultRoot(const Path& path) override {
        // The path is resolved first, so a rooted path is stored as that root's folder plus the
        // path. An empty result leaves Default unchanged.
        Path resolved = ResolvePath(path);
        if (!resolved.IsEmpty()) RootSlot(Root::Default) = std::move(resolved);
    }

    std::string ToNativePath(const Path& path) const override { return ResolvePath(path).ToNativeString(); }

    bool CreateDirectories(const Path& folder) override {
        const std::string native = ToNativePath(folder);
        if (native.empty()) return false;
        // When the folder exists, only the final CreateDirectory runs, and its result is returned.
        if (!Exists(folder)) {
            // Each level from the top; the character right after the root-name prefix is never a cut.
            const size_t prefix = RootName(native).size();
            // Each prefix ending before a separator is created in turn. With an empty root-name
            // prefix, "/a/b/c" creates "/a" and "/a/b" here and "/a/b/c" below.
            for (size_t i = prefix + 1; i < native.size(); ++i) {
                if (!IsSeparator(native[i])) continue;
                if (!backend_->CreateDirectory(native.substr(0, i))) return false;
            }
        }
        return backend_->CreateDirectory(native);
    }

    // Used before writes so that a file's folder exists.
    bool CreateParentDirectories(const Path& path) override { return CreateDirectories(path.GetParent()); }

    bool Exists(const Path& path) override { return backend_->Exists(ToNativePath(path)); }

    bool DeleteFile(const Path& path) override { return backend_->DeleteFile(ToNativePath(path)); }

    bool CopyFile(const Path& source, const Path& destination) override {
        return backend_->CopyFile(ToNativePath(source), ToNativePath(destination));
    }

    bool MoveFile(const Path& source, const Path& destination) override {
        return backend_->MoveFile(ToNativePath(source), ToNativePath(destination));
    }

    bool CreateArchive(const std::vector<Path>& files, const Path& archive) override {
        // An existing archive is refused rather than overwritten.
        if (Exists(archive)) {
            log::Error(
                "Re-writing or extending already existing archive files is currently not supported. %s already "
                "exists",
                archive.GetString());
            return false;
        }
        return CreateZipArchive(files, archive);
    }

    bool ExtractArchive(const Path& archive, const Path& folder) override {
        // The target folder and its parents are created before extraction.
        if (!CreateDirectories(folder)) return false;
        return ExtractZipArchive(archive, folder, false);
    }

    Path ResolvePath(const Path& path) const override {
        if (path.GetRoot() == Root::None) return path;
        // For example, a Cache path "x/y" becomes the Cache folder with "x/y" appended.
        Path resolved = GetRootPath(path.GetRoot());
        resolved.Append(path.GetString());
        return resolved;
    }

    Path GetHomePath() override {
        const std::string home = backend_->GetHomeFolder();
        // Without a home folder from the backend, the result resolves to the Default folder.
        return home.empty() ? Path(Root::Default) : Path(Root::None, home);
    }

    std::unique_ptr<IFileSystemBackend> SetBackend(std::unique_ptr<IFileSystemBackend> backend) override {
        // The previous backend is handed back to the caller. Root folders set by Init keep the old
        // backend's defaults.
        std::swap(backend, backend_);
        return backend;
    }

    FoundationInitParams GetDefaultFolders() override {
        // Asked of the current backend on each call and never stored.
        FoundationInitParams folders;
        folders.application_folder = backend_->GetExecutableFolder();
        folders.resources_folder = backend_->GetResourcesFolder();
        folders.documents_folder = backend_->GetDocumentsFolder();
        folders.data_folder = backend_->GetAppDataFolder();
        folders.cache_folder = backend_->GetCacheFolder();
        folders.temp_folder = backend_->GetTempFolder();
        return folders;
    }

private:
    // Kept as given, including empty folders. GetParams returns these rather than the resolved
    // root folders.
    FoundationInitParams params_;
    // Indexes by the root's value without a range check; GetRootPath is the checked way in.
    Path& RootSlot(Root root) { return roots_[static_cast<std::size_t>(root)]; }
    const Path& RootSlot(Root root) const { return roots_[static_cast<std::size_t>(root)]; }

    std::array<Path, kRootCount> roots_;
    std::unique_ptr<IFileSystemBackend> backend_;
};

}  // namespace

FileSystem& FileSystem::Get() {
    // A function-local static, built once on the first call and kept until the program exits.
    static FileSystemImpl fileSystem(std::make_unique<PosixFileSystemBackend>());
    return fileSystem;
}

}  // namespace talvo
