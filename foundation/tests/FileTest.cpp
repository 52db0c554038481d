/*
 * Runs the same checks on FilePosix and FileStd through a table of openers and a
 * value-parameterized suite. The checks cover open modes, reads, writes, seeks, sizes and
 * failures. Further tests cover what FilePosix alone logs and does, how appending differs between
 * the two kinds, and how FileOpenMode prints. Each test works in its own TempFolder, and
 * LogCapture collects the errors the failing calls log.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "foundation/fs/FilePosix.h"
#include "foundation/fs/FileStd.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/TempFolder.h"

namespace talvo {
namespace {

using Opener = std::function<std::unique_ptr<File>(const std::string&, FileOpenMode)>;

struct Kind {
    const char* name;
    Opener open;
};
// gtest calls PrintTo to show a parameter, so failure messages name the kind instead of dumping
// its bytes.
void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

// Each entry wraps a static Open as an Opener, so both kinds fit in one array for ValuesIn.
const Kind kKinds[] = {
    {"FilePosix", [](const std::string& p, FileOpenMode m) -> std::unique_ptr<File> { return FilePosix::Open(p, m); }},
    {"FileStd", [](const std::string& p, FileOpenMode m) -> std::unique_ptr<File> { return FileStd::Open(p, m); }},
};

class FileKinds : public ::testing::TestWithParam<Kind> {
protected:
    std::unique_ptr<File> Open(const std::string& path, FileOpenMode mode) { return GetParam().open(path, mode); }
    test::TempFolder dir_;
};

TEST_P(FileKinds, OpenModesCreateTruncateAndKeep) {
    // Each braced block closes its file before the content is read back. FS_APPEND keeps the ten
    // bytes, FS_WRITE truncates them, and FS_APPEND also creates a file that does not exist.
    const std::string path = dir_.WriteFile("f.bin", "0123456789");
    { ASSERT_NE(Open(path, FileOpenMode::FS_APPEND), nullptr); }
    EXPECT_EQ(dir_.ReadFile("f.bin"), "0123456789");
    { ASSERT_NE(Open(path, FileOpenMode::FS_WRITE), nullptr); }
    EXPECT_EQ(dir_.ReadFile("f.bin"), "");
    { ASSERT_NE(Open(dir_.File("new-append"), FileOpenMode::FS_APPEND), nullptr); }
    EXPECT_TRUE(std::filesystem::exists(dir_.File("new-append")));

    log::LogCapture capture;
    // A missing file opened for reading, an out-of-range mode (5) and a path whose parent folder
    // is missing all give nullptr. Open does not create parent folders.
    EXPECT_EQ(Open(dir_.File("missing"), FileOpenMode::FS_READ), nullptr);
    EXPECT_EQ(Open(path, static_cast<FileOpenMode>(5)), nullptr);
    EXPECT_EQ(Open(dir_.File("no/such/folder"), FileOpenMode::FS_WRITE), nullptr);
}

TEST_P(FileKinds, ReadWriteSeekAndSize) {
    auto file = Open(dir_.File("rw.bin"), FileOpenMode::FS_WRITE);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Write("hello world", 11), 11);
    EXPECT_EQ(file->Tell(), 11);
    // 11-5=6. GetSize then leaves the position at 6, and the read returns the five bytes left.
    EXPECT_EQ(file->Seek(-5, SeekOrigin::Current), 6);
    EXPECT_EQ(file->GetSize(), 11);
    EXPECT_EQ(file->Tell(), 6) << "GetSize moves the position";
    char buf[16] = {};
    EXPECT_EQ(file->Read(buf, 16), 5);
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(file->Read(buf, 16), 0) << "the end of the file is not an error";
    // Writing at 2 overwrites "ll" without growing the file, so the end stays at 11 and Seek(-1,
    // End) gives 10.
    EXPECT_EQ(file->Seek(2, SeekOrigin::Begin), 2);
    EXPECT_EQ(file->Write("LL", 2), 2);
    EXPECT_EQ(file->Seek(-1, SeekOrigin::End), 10);
    file->Flush();
    file.reset();
    EXPECT_EQ(dir_.ReadFile("rw.bin"), "heLLo world");
}

TEST_P(FileKinds, FailuresAreNotReportedAsSuccess) {
    log::LogCapture capture;
    auto file = Open(dir_.WriteFile("r.bin", "abc"), FileOpenMode::FS_READ);
    ASSERT_NE(file, nullptr);
    // The position stays at 0 after the failed seek.
    EXPECT_EQ(file->Seek(-5, SeekOrigin::Begin), -1) << "a failed seek must not look like position 0";
    EXPECT_EQ(file->Tell(), 0);
    EXPECT_EQ(file->Write("xyz", 3), -1) << "a file opened for reading takes no bytes";

    // Reading a folder fails (EISDIR); that is an error, not the end of a file.
    auto folder = Open(dir_.Path(), FileOpenMode::FS_READ);
    // Opening the folder for reading succeeds; only the read fails.
    ASSERT_NE(folder, nullptr);
    char buf[4];
    EXPECT_EQ(folder->Read(buf, 4), -1);
}

// The name generator makes each instance's suffix the kind's name.
INSTANTIATE_TEST_SUITE_P(Files, FileKinds, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& info) { return info.param.name; });

TEST(FilePosix, LogsEachFailureWithPathAndErrno) {
    test::TempFolder dir;
    const std::string missing = dir.File("missing.txt");
    const std::string present = dir.WriteFile("present.txt", "abc");
    log::LogCapture capture;

    EXPECT_EQ(FilePosix::Open(missing, FileOpenMode::FS_READ), nullptr);
    EXPECT_EQ(FilePosix::Open(present, static_cast<FileOpenMode>(9)), nullptr);
    auto file = FilePosix::Open(present, FileOpenMode::FS_READ);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Seek(-1, SeekOrigin::Begin), -1);
    EXPECT_EQ(file->Write("x", 1), -1);
    auto folder = FilePosix::Open(dir.Path(), FileOpenMode::FS_READ);
    ASSERT_NE(folder, nullptr);
    char c;
    EXPECT_EQ(folder->Read(&c, 1), -1);

    // Each failure logs one error with its function, the system call, the path and errno in hex.
    // Mode 9 prints as FS_UNKNOWN, and the seek origin prints as its number.
    const std::vector<std::string> want = {
        "FilePosix::Open: open() failed for " + missing + " (mode FS_READ): 0x2",
        "FilePosix::Open: open() failed for " + present + " (mode FS_UNKNOWN): 0x16",
        "FilePosix::Seek: lseek() to -1 offset, 0 origin on " + present + " failed: 0x16",
        "FilePosix::Write: write() of 1 bytes to " + present + " failed: 0x9",
        "FilePosix::Read: read() of 1 bytes from " + dir.Path() + " failed: 0x15",
    };
    EXPECT_EQ(capture.Messages(log::LogLevel::Error), want);
}

TEST(FilePosix, FullDeviceWriteFails) {
    auto full = FilePosix::Open("/dev/full", FileOpenMode::FS_WRITE);
    // The test skips when /dev/full cannot be opened for writing. Where it can, the write fails
    // and is logged with its byte count and path.
    if (full == nullptr) GTEST_SKIP() << "/dev/full is not available";
    log::LogCapture capture;
    EXPECT_EQ(full->Write("abc", 3), -1);
    EXPECT_EQ(capture.Messages(log::LogLevel::Error),
              std::vector<std::string>{"FilePosix::Write: write() of 3 bytes to /dev/full failed: 0x1c"});
}

TEST(FilePosix, UnknownSeekOriginSeeksFromTheEnd) {
    test::TempFolder dir;
    auto file = FilePosix::Open(dir.WriteFile("f", "0123456789"), FileOpenMode::FS_READ);
    ASSERT_NE(file, nullptr);
    // Origin 7 is neither Begin nor Current, so it counts from the end: 10-3=7.
    EXPECT_EQ(file->Seek(-3, static_cast<SeekOrigin>(7)), 7);
}

// FileStd appends through the C library's "a+" mode, FilePosix writes where the position is
// (the file system moves an appending file to its end when it opens it).
TEST(FileOpenMode, AppendWritesWhereEachKindSays) {
    test::TempFolder dir;
    const std::string path = dir.WriteFile("a.txt", "0123");
    {
        auto file = FileStd::Open(path, FileOpenMode::FS_APPEND);
        ASSERT_NE(file, nullptr);
        // The seek to 0 succeeds, yet "a+" still puts the write at the end, giving "0123ab".
        EXPECT_EQ(file->Seek(0, SeekOrigin::Begin), 0);
        EXPECT_EQ(file->Write("ab", 2), 2);
    }
    EXPECT_EQ(dir.ReadFile("a.txt"), "0123ab");
    {
        auto file = FilePosix::Open(path, FileOpenMode::FS_APPEND);
        ASSERT_NE(file, nullptr);
        // Tell reports 0 here, so "XY" overwrites "01". After the seek to the end at 6, "!" is
        // added, giving "XY23ab!".
        EXPECT_EQ(file->Tell(), 0);
        EXPECT_EQ(file->Write("XY", 2), 2);
        EXPECT_EQ(file->Seek(0, SeekOrigin::End), 6);
        EXPECT_EQ(file->Write("!", 1), 1);
    }
    EXPECT_EQ(dir.ReadFile("a.txt"), "XY23ab!");
}

TEST(FileOpenMode, PrintsItsName) {
    const std::pair<FileOpenMode, const char*> cases[] = {
        {FileOpenMode::FS_READ, "FS_READ"},           {FileOpenMode::FS_WRITE, "FS_WRITE"},
        {FileOpenMode::FS_APPEND, "FS_APPEND"},       {static_cast<FileOpenMode>(3), "FS_UNKNOWN"},
        {static_cast<FileOpenMode>(-1), "FS_UNKNOWN"}};
    // Values outside the three modes, 3 and -1, both print as FS_UNKNOWN.
    for (const auto& [mode, name] : cases) {
        std::ostringstream out;
        out << mode;
        EXPECT_EQ(out.str(), name);
    }
}

}  // namespace
}  // namespace talvo
