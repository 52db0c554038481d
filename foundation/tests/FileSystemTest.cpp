/*
 * Tests the FileSystem singleton. It covers how roots map to native folders and whole-file writes
 * that leave the old file intact on failure and leave no temporaries. It also covers exclusive
 * creation, copying, moving, deleting, listing, file metadata, and where PosixFileSystemBackend
 * finds its standard folders. The fixture points every root at a subfolder of a fresh TempFolder
 * through Init. FileSystem::Get is shared by all tests, so a test that swaps the backend keeps the
 * previous one in saved_, and TearDown puts it back for later tests.
 */
#include "foundation/fs/FileSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/fs/AtomicFileWriter.h"
#include "foundation/fs/PosixFileSystemBackend.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"

namespace talvo {
namespace {

namespace stdfs = std::filesystem;
using ::testing::UnorderedElementsAre;
using ::testing::UnorderedElementsAreArray;

// Standard folders that do not depend on the machine.
class FixedFoldersBackend : public PosixFileSystemBackend {
public:
    // Fixed strings keep the expected native paths independent of the machine's environment and
    // variables.
    std::string GetExecutableFolder() override { return "/opt/app/bin"; }
    std::string GetResourcesFolder() override { return "/opt/app/res"; }
    // The doubled and trailing slashes disappear once paths are resolved (see
    // ResolvesEveryRootToANativePath), but GetDefaultFolders returns this string unchanged.
    std::string GetAppDataFolder() override { return "/home/u/.local/share//DefaultApp/"; }
    std::string GetDocumentsFolder() override { return "/home/u/Documents/DefaultApp"; }
    std::string GetCacheFolder() override { return "/home/u/.cache/DefaultApp"; }
    std::string GetTempFolder() override { return "/tmp/DefaultApp-0"; }
    // An empty home folder makes GetHomePath give the Default root.
    std::string GetHomeFolder() override { return ""; }
};

// Files whose writes stop after a few bytes, as on a full disk.
class ShortWriteFile : public File {
public:
    explicit ShortWriteFile(std::unique_ptr<File> inner) : inner_(std::move(inner)) {}
    int32_t Read(void* d, int32_t n) override { return inner_->Read(d, n); }
    // Passes on at most 4 bytes and returns that count, so any longer write comes back short.
    int32_t Write(const void* s, int32_t n) override { return inner_->Write(s, std::min(n, 4)); }
    int64_t GetSize() override { return inner_->GetSize(); }
    int64_t Tell() override { return inner_->Tell(); }
    int64_t Seek(int64_t o, SeekOrigin w) override { return inner_->Seek(o, w); }
    void Flush() override {}

private:
    std::unique_ptr<File> inner_;
};

class ShortWriteBackend : public PosixFileSystemBackend {
public:
    // Both OpenFile and CreateNewFile are wrapped, so short writes happen whichever call WriteFile
    // uses to make its output file. A failed open still returns nullptr.
    std::unique_ptr<File> OpenFile(const std::string& path, FileOpenMode mode) override {
        std::unique_ptr<File> file = PosixFileSystemBackend::OpenFile(path, mode);
        return file ? std::make_unique<ShortWriteFile>(std::move(file)) : nullptr;
    }
    std::unique_ptr<File> CreateNewFile(const std::string& path, int32_t permissions) override {
        std::unique_ptr<File> file = PosixFileSystemBackend::CreateNewFile(path, permissions);
        return file ? std::make_unique<ShortWriteFile>(std::move(file)) : nullptr;
    }
};

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // ASSERT stops the test before any root is set from a folder derived from an empty path.
        ASSERT_FALSE(dir_.Path().empty());
        FoundationInitParams params;
        params.application_folder = dir_.File("app");
        params.resources_folder = dir_.File("res");
        params.documents_folder = dir_.File("docs");
        params.data_folder = dir_.File("data");
        params.cache_folder = dir_.File("cache");
        params.temp_folder = dir_.File("temp");
        fs().Init(params);
    }
    void TearDown() override {
        // saved_ is set only when the test swapped the backend through UseBackend.
        if (saved_) fs().SetBackend(std::move(saved_));
    }

    static FileSystem& fs() { return FileSystem::Get(); }
    // SetBackend returns the backend it replaces. Keeping that backend in saved_ is what lets
    // TearDown restore it.
    void UseBackend(std::unique_ptr<IFileSystemBackend> backend) { saved_ = fs().SetBackend(std::move(backend)); }
    std::vector<std::string> Names(const std::string& folder) const {
        std::vector<std::string> names;
        // directory_iterator yields neither "." nor "..", so the list holds only real entries.
        // Tests use it to spot leftover temporary files.
        for (const auto& e : stdfs::directory_iterator(dir_.File(folder))) names.push_back(e.path().filename());
        return names;
    }
    std::string Read(const Path& path) {
        int32_t size = 0;
        std::unique_ptr<uint8_t[]> bytes = fs().ReadFile(path, size);
        return bytes ? std::string(reinterpret_cast<const char*>(bytes.get()), static_cast<size_t>(size)) : "<none>";
    }

    test::TempFolder dir_;
    std::unique_ptr<IFileSystemBackend> saved_;
};

TEST_F(FileSystemTest, InitFillsRootsFromFoldersAndBackendDefaults) {
    UseBackend(std::make_unique<FixedFoldersBackend>());
    FoundationInitParams params;
    // Only data_folder is set, so every other root must come from the backend's defaults.
    params.data_folder = "./documents";
    fs().Init(params);

    // Default and AppData both take data_folder. WorkerFs stays a Path on the Default root instead
    // of becoming a native path. None gives an empty path. Values outside the enum (9, 100 and -1)
    // fall back to the data folder.
    struct Case {
        Root root;
        Path want;
    } cases[] = {
        {Root::None, Path(Root::None)},
        {Root::Default, Path(Root::None, "./documents")},
        {Root::AppRoot, Path(Root::None, "/opt/app/bin")},
        {Root::Resources, Path(Root::None, "/opt/app/res")},
        {Root::Documents, Path(Root::None, "/home/u/Documents/DefaultApp")},
        {Root::AppData, Path(Root::None, "./documents")},
        {Root::Cache, Path(Root::None, "/home/u/.cache/DefaultApp")},
        {Root::Temporary, Path(Root::None, "/tmp/DefaultApp-0")},
        {Root::WorkerFs, Path(Root::Default)},
        {static_cast<Root>(9), Path(Root::None, "./documents")},
        {static_cast<Root>(100), Path(Root::None, "./documents")},
        {static_cast<Root>(-1), Path(Root::None, "./documents")},
    };
    for (const Case& c : cases) EXPECT_EQ(fs().GetRootPath(c.root), c.want) << static_cast<int32_t>(c.root);
    EXPECT_EQ(fs().GetParams().data_folder, "./documents");
    EXPECT_EQ(fs().GetDefaultFolders().data_folder, "/home/u/.local/share//DefaultApp/");
    // The backend's home folder is empty, so the home path is the Default root.
    EXPECT_EQ(fs().GetHomePath(), Path(Root::Default));

    // An empty path leaves the Default root unchanged. A non-empty path is resolved at once: Cache
    // plus "presentation" gives "/home/u/.cache/DefaultApp/presentation". AppData keeps
    // data_folder, so after the change the two roots no longer share a folder.
    fs().SetDefaultRoot(Path(Root::None));
    EXPECT_EQ(fs().GetRootPath(Root::Default), Path(Root::None, "./documents")) << "an empty path leaves root 1";
    fs().SetDefaultRoot(Path(Root::Cache, "presentation"));
    EXPECT_EQ(fs().GetRootPath(Root::Default), Path(Root::None, "/home/u/.cache/DefaultApp/presentation"));
    EXPECT_EQ(fs().GetRootPath(Root::AppData), Path(Root::None, "./documents"));
}

TEST_F(FileSystemTest, ResolvesEveryRootToANativePath) {
    UseBackend(std::make_unique<FixedFoldersBackend>());
    // With empty params, every root comes from FixedFoldersBackend.
    fs().Init(FoundationInitParams{});
    // Root::None paths pass through unchanged, drive-letter form included, and backslashes become
    // slashes. The data folder loses its doubled and trailing slashes, and an empty relative part
    // gives the folder without a trailing slash. WorkerFs parts stay relative, and an unknown root
    // (42) resolves like the data folder.
    struct Case {
        Path path;
        const char* native;
    } cases[] = {
        {Path(Root::None, "C:/x/y"), "C:/x/y"},
        {Path(Root::None, "/abs/file"), "/abs/file"},
        {Path(Root::Default, "a/b"), "/home/u/.local/share/DefaultApp/a/b"},
        {Path(Root::AppRoot, "viewer"), "/opt/app/bin/viewer"},
        {Path(Root::Resources, "fonts/a.ttf"), "/opt/app/res/fonts/a.ttf"},
        {Path(Root::Documents, "d"), "/home/u/Documents/DefaultApp/d"},
        {Path(Root::AppData, "a\\b"), "/home/u/.local/share/DefaultApp/a/b"},
        {Path(Root::Cache, "tiles/0_1.jpg"), "/home/u/.cache/DefaultApp/tiles/0_1.jpg"},
        {Path(Root::Temporary, ""), "/tmp/DefaultApp-0"},
        {Path(Root::WorkerFs, "w/x"), "w/x"},
        {Path(static_cast<Root>(42), "q"), "/home/u/.local/share/DefaultApp/q"},
    };
    for (const Case& c : cases) EXPECT_EQ(fs().ToNativePath(c.path), c.native) << c.path;
    // ResolvePath moves a WorkerFs path onto the Default root.
    EXPECT_EQ(fs().ResolvePath(Path(Root::WorkerFs, "w")).GetRoot(), Root::Default);
    std::string out;
    // The overload that fills a string gives the same text as the one that returns it.
    fs().ToNativePath(out, Path(Root::Cache, "c"));
    EXPECT_EQ(out, "/home/u/.cache/DefaultApp/c");
}

TEST_F(FileSystemTest, ReadsAndWritesWholeFiles) {
    EXPECT_EQ(fs().WriteFile(Path(Root::AppData, "a/b/c.txt"), "hello", 5), 5) << "parent folders are created";
    EXPECT_EQ(dir_.ReadFile("data/a/b/c.txt"), "hello");
    // Writing the shorter "hi" over "hello" leaves only "hi", so the file is replaced as a whole
    // rather than overwritten in place.
    EXPECT_EQ(fs().WriteFile(Path(Root::AppData, "a/b/c.txt"), "hi", 2), 2);
    EXPECT_EQ(Read(Path(Root::AppData, "a/b/c.txt")), "hi");

    EXPECT_EQ(fs().WriteFile(Path(Root::AppData, "a/b/c.txt"), "", 0), 0) << "length 0 truncates";
    // size starts at 7, so the test shows ReadFile setting it to 0. An empty file still yields a
    // non-null buffer.
    int32_t size = 7;
    std::unique_ptr<uint8_t[]> bytes = fs().ReadFile(Path(Root::AppData, "a/b/c.txt"), size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(bytes[0], 0) << "a terminating zero follows the data";

    log::LogCapture capture;
    // A missing file gives nullptr and sets size to -1.
    EXPECT_EQ(fs().ReadFile(Path(Root::AppData, "missing"), size), nullptr);
    EXPECT_EQ(size, -1);
    // A null buffer fails with -1 and an error log even though the length is 0. No file is
    // created.
    EXPECT_EQ(fs().WriteFile(Path(Root::AppData, "null.txt"), nullptr, 0), -1);
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "FileSystemImpl::WriteFile: NULL buffer"));
    EXPECT_FALSE(fs().Exists(Path(Root::AppData, "null.txt")));
    EXPECT_THAT(Names("data/a/b"), UnorderedElementsAre("c.txt")) << "no temporary files stay behind";
}

TEST_F(FileSystemTest, FailedWriteLeavesTheOldFileWhole) {
    dir_.WriteFile("data/doc.txt", "old content");
    UseBackend(std::make_unique<ShortWriteBackend>());
    log::LogCapture capture;
    // Only 4 of the 12 bytes get through, so WriteFile returns -1 and logs an error. The old
    // doc.txt keeps its content, and no partial temporary file remains in data.
    EXPECT_EQ(fs().WriteFile(Path(Root::AppData, "doc.txt"), "new content!", 12), -1);
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "FileSystemImpl::WriteFile"));
    EXPECT_EQ(dir_.ReadFile("data/doc.txt"), "old content");
    EXPECT_THAT(Names("data"), UnorderedElementsAre("doc.txt"));
}

TEST_F(FileSystemTest, WritingKeepsThePermissionsAndWritesThroughALink) {
    const std::string real = dir_.WriteFile("data/real.txt", "old");
    // The mode is set before the write, so the test can see that the rewritten file keeps 0640.
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(::symlink(real.c_str(), dir_.File("data/link.txt").c_str()), 0);
    // Writing through link.txt changes real.txt, the file the link points to, and link.txt is
    // still a link afterwards.
    EXPECT_EQ(fs().WriteFile(Path(Root::AppData, "link.txt"), "new", 3), 3);
    EXPECT_TRUE(stdfs::is_symlink(dir_.File("data/link.txt"))) << "the link is not replaced";
    EXPECT_EQ(dir_.ReadFile("data/real.txt"), "new");
    struct stat st;
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_THAT(Names("data"), UnorderedElementsAre("real.txt", "link.txt"));
}

TEST_F(FileSystemTest, RewritingDropsTheSetIdBits) {
    const std::string real = dir_.WriteFile("data/tool", "old");
    // 06755 carries the set-user-id and set-group-id bits on top of 0755. After the write only
    // 0755 remains, so the other mode bits are kept.
    ASSERT_EQ(::chmod(real.c_str(), 06755), 0);
    EXPECT_EQ(fs().WriteFile(Path(Root::AppData, "tool"), "new", 3), 3);
    struct stat st;
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(dir_.ReadFile("data/tool"), "new");
}

TEST_F(FileSystemTest, WritingRemovesTemporaryFilesOfInterruptedSaves) {
    dir_.WriteFile("data/doc.txt", "old");
    // Left by a process that is gone (no process has that id), and one of a running process.
    dir_.WriteFile("data/doc.txt.tmp-2147483646-0123456789abcdef", "half a save");
    const std::string running = "doc.txt.tmp-" + std::to_string(::getpid()) + "-0";
    dir_.WriteFile("data/" + running, "a save in progress");
    dir_.WriteFile("data/other.txt.tmp-2147483646-0", "not ours to remove");
    // Writing doc.txt removes the temporary named with a process id no process has. It keeps the
    // one named with this process's id and the temporary of other.txt.
    EXPECT_EQ(fs().WriteFile(Path(Root::AppData, "doc.txt"), "new", 3), 3);
    EXPECT_THAT(Names("data"), UnorderedElementsAre("doc.txt", running, "other.txt.tmp-2147483646-0"));
}

TEST_F(FileSystemTest, CleaningUpTemporariesLeavesUsersLookalikeFilesAlone) {
    // Names a user may give files, each close to a temporary of a process that is gone.
    const char* const users[] = {
        "doc.txt.tmp-2024-final",
        "doc.txt.tmp-2147483646-0123456789abcdef.bak",
        "doc.txt.tmp-2147483646-0123456789ABCDEF",
        "doc.txt.tmp-2147483646-0123456789abcde",
        "doc.txt.tmp-02147483646-0123456789abcdef",
        "doc.txt.tmp-+2147483646-0123456789abcdef",
    };
    // Each lookalike differs from a removable temporary in one detail: a suffix that is not hex,
    // an extra extension, upper-case hex, fifteen hex digits, or a leading zero or plus sign in
    // the id.
    for (const char* name : users) dir_.WriteFile(std::string("data/") + name, "mine");
    // This one has sixteen lower-case hex digits after an id no process has, so it is the only
    // file removed.
    dir_.WriteFile("data/doc.txt.tmp-2147483646-00112233445566ff", "half a save");
    EXPECT_EQ(fs().WriteFile(Path(Root::AppData, "doc.txt"), "new", 3), 3);
    // Running RemoveStaleTemporaries on the folder itself still removes none of the lookalikes.
    AtomicFileWriter::RemoveStaleTemporaries(fs(), Path(Root::AppData, ""));
    std::vector<std::string> want(std::begin(users), std::end(users));
    want.push_back("doc.txt");
    EXPECT_THAT(Names("data"), UnorderedElementsAreArray(want));
}

TEST_F(FileSystemTest, NewFilesAreCreatedExclusivelyAndNeverThroughALink) {
    const std::string target = dir_.WriteFile("data/target.txt", "keep");
    // planted links to an existing file, and creation refuses it instead of following it. Creation
    // also refuses the existing regular file, so target.txt keeps "keep".
    ASSERT_EQ(::symlink(target.c_str(), dir_.File("data/planted").c_str()), 0);
    log::LogCapture capture;
    EXPECT_EQ(fs().CreateNewFile(Path(Root::AppData, "planted"), -1), nullptr);
    EXPECT_EQ(fs().CreateNewFile(Path(Root::AppData, "target.txt"), -1), nullptr);
    EXPECT_EQ(dir_.ReadFile("data/target.txt"), "keep");
    // The permissions passed here, 0600, are the mode the new file gets.
    EXPECT_NE(fs().CreateNewFile(Path(Root::AppData, "fresh.txt"), 0600), nullptr);
    struct stat st;
    ASSERT_EQ(::stat(dir_.File("data/fresh.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(FileSystemTest, OnlyRegularFilesAreRead) {
    // A pipe would block the reader until some writer came; a folder is no file either.
    stdfs::create_directories(dir_.File("data/folder"));
    ASSERT_EQ(::mkfifo(dir_.File("data/pipe").c_str(), 0600), 0);
    log::LogCapture capture;
    // ReadFile refuses the pipe with an error log instead of opening it, and refuses the folder as
    // well.
    EXPECT_EQ(Read(Path(Root::AppData, "pipe")), "<none>");
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "is not a regular file"));
    EXPECT_EQ(Read(Path(Root::AppData, "folder")), "<none>");
}

TEST_F(FileSystemTest, WriteThatCannotOpenLogsTheRelativePath) {
    // A regular file named blocker sits where the parent folder of x.txt must go, so the write
    // cannot open its file. The log names the path relative to its root, not the native path.
    dir_.WriteFile("data/blocker", "a file where a folder should be");
    log::LogCapture capture;
    EXPECT_EQ(fs().WriteFile(Path(Root::AppData, "blocker/x.txt"), "x", 1), -1);
    EXPECT_TRUE(capture.Contains(log::LogLevel::Error, "Failed to open blocker/x.txt for writing\n"));
}

TEST_F(FileSystemTest, OpenFileCreatesParentsAndAppendsAtTheEnd) {
    {
        // FS_WRITE creates the missing a/b folders before opening.
        std::unique_ptr<File> file = fs().OpenFile(Path(Root::Cache, "a/b/c.txt"), FileOpenMode::FS_WRITE);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->Write("0123456789", 10), 10);
    }
    // FS_APPEND opens with the position at the end of the ten written bytes.
    std::unique_ptr<File> file = fs().OpenFile(Path(Root::Cache, "a/b/c.txt"), FileOpenMode::FS_APPEND);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Tell(), 10);
    // The Resources root is writable too, and the missing r folder is created.
    EXPECT_NE(fs().OpenFile(Path(Root::Resources, "r/new.bin"), FileOpenMode::FS_WRITE), nullptr);
    EXPECT_TRUE(stdfs::exists(dir_.File("res/r/new.bin")));
}

TEST_F(FileSystemTest, CreatesFolderTrees) {
    EXPECT_TRUE(fs().CreateDirectories(Path(Root::Documents, "x/y/z")));
    EXPECT_TRUE(stdfs::is_directory(dir_.File("docs/x/y/z")));
    EXPECT_TRUE(fs().CreateDirectories(Path(Root::Documents, "x/y/z"))) << "an existing folder counts as success";
    EXPECT_TRUE(fs().CreateParentDirectories(Path(Root::Documents, "p/q/file.txt")));
    EXPECT_TRUE(stdfs::is_directory(dir_.File("docs/p/q")));
    EXPECT_FALSE(stdfs::exists(dir_.File("docs/p/q/file.txt")));
    EXPECT_FALSE(fs().CreateDirectories(Path(Root::None))) << "empty native path";
    dir_.WriteFile("docs/file", "f");
    // A regular file in the middle of the path makes creation fail.
    EXPECT_FALSE(fs().CreateDirectories(Path(Root::Documents, "file/sub")));
}

TEST_F(FileSystemTest, CopyKeepsAnExistingDestinationAndMoveReplacesIt) {
    dir_.WriteFile("data/src.txt", "source");
    dir_.WriteFile("data/dst.txt", "destination");
    // CopyFile never replaces an existing destination. It fails when the destination's folder is
    // missing. When the source is missing, it creates no destination.
    EXPECT_FALSE(fs().CopyFile(Path(Root::AppData, "src.txt"), Path(Root::AppData, "dst.txt")));
    EXPECT_EQ(dir_.ReadFile("data/dst.txt"), "destination");
    EXPECT_TRUE(fs().CopyFile(Path(Root::AppData, "src.txt"), Path(Root::AppData, "copy.txt")));
    EXPECT_EQ(dir_.ReadFile("data/copy.txt"), "source");
    EXPECT_FALSE(fs().CopyFile(Path(Root::AppData, "src.txt"), Path(Root::AppData, "no/folder.txt")));
    EXPECT_FALSE(fs().CopyFile(Path(Root::AppData, "missing"), Path(Root::AppData, "m.txt")));
    EXPECT_FALSE(stdfs::exists(dir_.File("data/m.txt")));

    // Unlike CopyFile, MoveFile replaces dst.txt and removes the source.
    EXPECT_TRUE(fs().MoveFile(Path(Root::AppData, "src.txt"), Path(Root::AppData, "dst.txt")));
    EXPECT_EQ(dir_.ReadFile("data/dst.txt"), "source");
    EXPECT_FALSE(stdfs::exists(dir_.File("data/src.txt")));

    dir_.WriteFile("data/tree/leaf.txt", "");
    stdfs::create_directories(dir_.File("data/tree/inner"));
    dir_.WriteFile("data/tree/inner/leaf.txt", "leaf");
    // The move fails while the cache root folder does not exist yet. After CreateDirectories makes
    // that folder, the same move succeeds and carries the nested files along.
    EXPECT_FALSE(fs().MoveFile(Path(Root::AppData, "tree"), Path(Root::Cache, "moved"))) << "creates no folders";
    ASSERT_TRUE(fs().CreateDirectories(Path(Root::Cache, "")));
    EXPECT_TRUE(fs().MoveFile(Path(Root::AppData, "tree"), Path(Root::Cache, "moved")));
    EXPECT_EQ(dir_.ReadFile("cache/moved/inner/leaf.txt"), "leaf");
}

TEST_F(FileSystemTest, MovesFilesAcrossFileSystems) {
    struct stat here, shm;
    // The test runs only when a TempFolder under /dev/shm could be made on a different device
    // (st_dev) from dir_, so that both moves below cross file systems.
    test::TempFolder other("/dev/shm");
    if (other.Path().empty() || ::stat(dir_.Path().c_str(), &here) != 0 || ::stat(other.Path().c_str(), &shm) != 0 ||
        here.st_dev == shm.st_dev) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    dir_.WriteFile("data/a.txt", "travels");
    other.WriteFile("a.txt", "replaced");
    // Across file systems the move still replaces the existing a.txt and removes the source.
    EXPECT_TRUE(fs().MoveFile(Path(Root::AppData, "a.txt"), Path(Root::None, other.File("a.txt"))));
    EXPECT_EQ(other.ReadFile("a.txt"), "travels");
    EXPECT_FALSE(stdfs::exists(dir_.File("data/a.txt")));
    stdfs::create_directories(dir_.File("data/folder"));
    // A folder is not moved across file systems: the call fails and the folder stays where it was.
    EXPECT_FALSE(fs().MoveFile(Path(Root::AppData, "folder"), Path(Root::None, other.File("folder"))));
    EXPECT_TRUE(stdfs::is_directory(dir_.File("data/folder")));
}

TEST_F(FileSystemTest, DeletesTreesWithoutFollowingLinks) {
    dir_.WriteFile("outside/keep.txt", "keep");
    dir_.WriteFile("data/tree/.hidden", "h");
    dir_.WriteFile("data/tree/a/b/c.txt", "c");
    stdfs::create_directories(dir_.File("data/tree/empty"));
    // A folder link and a file link inside the tree both point outside it. Deleting the tree
    // removes the links and leaves outside/keep.txt.
    stdfs::create_directory_symlink(dir_.File("outside"), dir_.File("data/tree/a/link"));
    stdfs::create_symlink(dir_.File("outside/keep.txt"), dir_.File("data/tree/filelink"));

    log::LogCapture capture;
    EXPECT_TRUE(fs().DeleteFile(Path(Root::AppData, "tree")));
    EXPECT_FALSE(stdfs::exists(dir_.File("data/tree")));
    EXPECT_EQ(dir_.ReadFile("outside/keep.txt"), "keep");

    // Deleting a link to a folder removes only the link, not the folder's content.
    stdfs::create_directory_symlink(dir_.File("outside"), dir_.File("data/toplink"));
    EXPECT_TRUE(fs().DeleteFile(Path(Root::AppData, "toplink")));
    EXPECT_TRUE(stdfs::exists(dir_.File("outside/keep.txt")));

    EXPECT_TRUE(fs().DeleteFile(Path(Root::None, dir_.File("outside/keep.txt"))));
    // A missing path returns false. The capture shows that none of these calls logged anything,
    // the failing one included.
    EXPECT_FALSE(fs().DeleteFile(Path(Root::AppData, "missing")));
    EXPECT_TRUE(capture.Messages().empty());
}

TEST_F(FileSystemTest, ListsOneLevelWithDotEntries) {
    stdfs::create_directories(dir_.File("docs/empty"));
    struct Entry {
        std::string name;
        bool isDirectory;
        bool operator==(const Entry&) const = default;
    };
    auto list = [](const Path& folder) {
        std::vector<Entry> out;
        // Only name and isDirectory are kept, so entries can be compared with == in the matchers.
        for (const DirectoryEntry& e : FileSystem::Get().ListDirectory(folder)) out.push_back({e.name, e.isDirectory});
        return out;
    };
    // Even an empty folder lists "." and ".." as folders, while a missing folder gives an empty
    // list.
    EXPECT_THAT(list(Path(Root::Documents, "empty")), UnorderedElementsAre(Entry{".", true}, Entry{"..", true}));
    EXPECT_TRUE(list(Path(Root::Documents, "missing")).empty());

    dir_.WriteFile("docs/full/f.txt", "");
    dir_.WriteFile("docs/full/sub/g.txt", "");
    stdfs::create_directory_symlink(dir_.File("docs/empty"), dir_.File("docs/full/link"));
    // Only one level is listed, so sub/g.txt is absent. A link to a folder is reported as not a
    // folder.
    EXPECT_THAT(list(Path(Root::Documents, "full")),
                UnorderedElementsAre(Entry{".", true}, Entry{"..", true}, Entry{"f.txt", false}, Entry{"sub", true},
                                     Entry{"link", false}));
}

TEST_F(FileSystemTest, ReportsSizesAndModificationTimes) {
    dir_.WriteFile("data/f.bin", "12345");
    EXPECT_EQ(fs().GetFileSize(Path(Root::AppData, "f.bin")), 5);
    // 2001-09-09T01:46:40Z is 10^9 seconds after 1970, 11644473600 after 1601; ticks are 100 ns.
    const timespec times[2] = {{1000000000, 0}, {1000000000, 1234567}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir_.File("data/f.bin").c_str(), times, 0), 0);
    // utimensat takes the access time first and the modification time second, so only the second
    // entry counts. 1234567 ns is 12345 ticks of 100 ns, with 67 ns dropped, added to (10^9 +
    // 11644473600) * 10^7.
    EXPECT_EQ(fs().GetModificationTime(Path(Root::AppData, "f.bin")), (1000000000LL + 11644473600LL) * 10000000 + 12345);
    // Both calls return -1 for a missing file.
    EXPECT_EQ(fs().GetFileSize(Path(Root::AppData, "missing")), -1);
    EXPECT_EQ(fs().GetModificationTime(Path(Root::AppData, "missing")), -1);
}

TEST(PosixFileSystemBackend, StandardFoldersFollowXdgAndHome) {
    // The four variables are saved and put back at the end so later tests see the environment
    // unchanged. The checks are non-fatal EXPECTs, so the restore is always reached.
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    } saved[] = {{"HOME", "", false}, {"XDG_DATA_HOME", "", false}, {"XDG_CACHE_HOME", "", false}, {"TMPDIR", "", false}};
    for (Saved& s : saved) {
        // The value from getenv is copied into a string at once, since the later setenv calls may
        // invalidate the returned pointer.
        if (const char* v = std::getenv(s.name)) s = {s.name, v, true};
    }
    // The backend is built before the variables change, so the results below show that it reads
    // them on each call.
    PosixFileSystemBackend backend;
    ::setenv("HOME", "/home/viewer", 1);
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("XDG_CACHE_HOME", "relative/ignored", 1);
    ::setenv("TMPDIR", "/scratch/", 1);
    // With XDG_DATA_HOME unset the folder falls back under HOME, and the relative XDG_CACHE_HOME
    // is ignored in the same way. TMPDIR loses its trailing slash before a folder named with the
    // user id is added.
    EXPECT_EQ(backend.GetHomeFolder(), "/home/viewer");
    EXPECT_EQ(backend.GetAppDataFolder(), "/home/viewer/.local/share/DefaultApp");
    EXPECT_EQ(backend.GetCacheFolder(), "/home/viewer/.cache/DefaultApp");
    EXPECT_EQ(backend.GetDocumentsFolder(), "/home/viewer/Documents/DefaultApp");
    EXPECT_EQ(backend.GetTempFolder(), "/scratch/DefaultApp-" + std::to_string(::getuid()));
    ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
    ::setenv("XDG_CACHE_HOME", "/xdg/cache", 1);
    // Absolute XDG values replace the HOME-based folders.
    EXPECT_EQ(backend.GetAppDataFolder(), "/xdg/data/DefaultApp");
    EXPECT_EQ(backend.GetCacheFolder(), "/xdg/cache/DefaultApp");

    // Both the executable and the resources folder are the folder that holds the running binary,
    // as /proc/self/exe names it.
    const std::string exe = stdfs::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(backend.GetExecutableFolder(), exe);
    EXPECT_EQ(backend.GetResourcesFolder(), exe);

    for (const Saved& s : saved) {
        if (s.set) {
            ::setenv(s.name, s.value.c_str(), 1);
        } else {
            ::unsetenv(s.name);
        }
    }
}

}  // namespace
}  // namespace talvo
