#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log/LogCapture.h"
#include "foundation/testing/LogLines.h"
#include "foundation/testing/TempFolder.h"
#include "mam/info/StorageModel.h"
#include "mam/registry/SQLiteAssetRegistry.h"
#include "mam/tests/RegistryFiles.h"

namespace talvo::mam {
namespace {

using log::LogCapture;
using log::LogLevel;
using test::ExpectLines;
using test::RunSql;

// The registry's table as these tests write it by hand. Its primary key is (maid, type).
constexpr const char* kTable =
    "CREATE TABLE maid_to_info( maid TEXT NOT NULL, type TEXT NOT NULL, info TEXT, PRIMARY KEY (maid, type));";

class SQLiteAssetRegistryTest : public ::testing::Test {
protected:
    void TearDown() override { registry.Close(); }

    Path Folder() const { return Path(Root::None, folder.Path() + "/media"); }
    std::string DbFile() const { return folder.Path() + "/media/assetRegistry.db"; }
    // A registry file made outside the registry.
    void MakeFile(const std::string& sql) {
        // The folder is made first so that SQLite can create the file in it.
        std::filesystem::create_directories(folder.Path() + "/media");
        // An empty result means the SQL ran without error and returned no rows. The ASSERT returns
        // only from this helper.
        ASSERT_EQ(RunSql(DbFile(), sql), "");
    }
    // Height is 2 and there is one file with relative path "m/0.zeb"; only the width varies
    // between calls.
    static ZEBAssetInfo Info(int32_t width) {
        ZEBAssetInfo info;
        info.width = width;
        info.height = 2;
        info.fileInfoList.push_back({.url = "u", .path = "m/0.zeb"});
        return info;
    }

    test::TempFolder folder;
    SQLiteAssetRegistry registry;
};

TEST_F(SQLiteAssetRegistryTest, NewFileCarriesItsIdentity) {
    LogCapture capture;
    ASSERT_EQ(registry.Init(Folder()), ErrorCode::kNoError);
    ExpectLines(capture.Messages(), {"SQLiteAssetRegistry::Init: Creating new DB at " + DbFile()});
    registry.Close();
    // The `;` separators are RunSql's row joins: the application id, user version 2, and an empty
    // table.
    EXPECT_EQ(RunSql(DbFile(), "PRAGMA application_id; PRAGMA user_version; SELECT count(*) FROM maid_to_info;"),
              "1296911444;2;0");  // 0x4D4D4C54

    capture.Clear();
    ASSERT_EQ(registry.Init(Folder()), ErrorCode::kNoError);
    // A second Init on the same file loads it instead of creating it.
    ExpectLines(capture.Messages(), {"SQLiteAssetRegistry::Init: Loading existing DB at " + DbFile()});
}

TEST_F(SQLiteAssetRegistryTest, VersionOneIsUpgradedAndEmptied) {
    MakeFile(std::string("PRAGMA application_id = 1296911444; PRAGMA user_version = 1;") + kTable +
             "INSERT INTO maid_to_info VALUES('a', 'ZEBAssetInfo', 'old');");
    LogCapture capture;
    ASSERT_EQ(registry.Init(Folder()), ErrorCode::kNoError);
    EXPECT_TRUE(capture.Contains(LogLevel::Info,
                                 "SQLiteAssetRegistry::UpdateDBSchema: Updating DB tables from user_version 1 to 2"));
    // The upgrade to version 2 drops every old row.
    EXPECT_FALSE(registry.ContainsAssetInfo("a"));
    registry.Close();
    EXPECT_EQ(RunSql(DbFile(), "PRAGMA user_version; SELECT count(*) FROM maid_to_info;"), "2;0");
}

// One refused file: either `sql` run on a new file or raw `bytes` written as the file, then the
// expected code and the exact error lines.
struct RefusedFile {
    const char* what;
    std::string sql;     // empty: write `bytes` instead
    std::string bytes;
    ErrorCode code;
    std::vector<std::string> errors;
};

TEST_F(SQLiteAssetRegistryTest, ForeignAndOtherVersionFilesAreRefusedUnchanged) {
    const RefusedFile cases[] = {
        {"version 0", "PRAGMA application_id = 1296911444;", "", ErrorCode::kDBInvalidVersion,
         {"SQLiteAssetRegistry::Init: Invalid user version: 0, expected: 2"}},
        {"version 3", "PRAGMA application_id = 1296911444; PRAGMA user_version = 3;", "", ErrorCode::kDBInvalidVersion,
         {"SQLiteAssetRegistry::Init: Invalid user version: 3, expected: 2"}},
        {"other application", "PRAGMA application_id = 7; PRAGMA user_version = 2;", "", ErrorCode::kDBInvalidApplicationID,
         {"SQLiteAssetRegistry::VerifyApplicationID: Invalid application ID: 7, expected: 4d4d4c54"}},
        {"not a database", "", std::string(4096, 'x'), ErrorCode::kDBInvalidApplicationID,
         {"SQLiteAssetRegistry::VerifyApplicationID: sqlite3_step failed: file is not a database",
          "SQLiteAssetRegistry::VerifyApplicationID: sqlite3_finalize failed: file is not a database"}},
    };
    for (const RefusedFile& refused : cases) {
        SCOPED_TRACE(refused.what);
        // Each case starts from an empty folder, so files from earlier cases do not carry over.
        std::filesystem::remove_all(folder.Path() + "/media");
        if (!refused.sql.empty()) {
            MakeFile(refused.sql);
        } else {
            folder.WriteFile("media/assetRegistry.db", refused.bytes);
        }
        // The size is compared after Close to show the refused Init wrote nothing to the file.
        const auto sizeBefore = std::filesystem::file_size(DbFile());
        LogCapture capture;
        EXPECT_EQ(registry.Init(Folder()), refused.code);
        // In these cases the registry still counts as open after the refusal, so Close is needed
        // before the next case.
        EXPECT_TRUE(registry.IsOpen());
        ExpectLines(capture.Messages(LogLevel::Error), refused.errors);
        registry.Close();
        EXPECT_EQ(std::filesystem::file_size(DbFile()), sizeBefore);
    }
}

TEST_F(SQLiteAssetRegistryTest, RowsStoreReplaceAndList) {
    ASSERT_EQ(registry.Init(Folder()), ErrorCode::kNoError);
    LogCapture capture;
    EXPECT_FALSE(registry.ContainsAssetInfo("m1"));
    EXPECT_EQ(registry.GetAssetInfo("m1"), nullptr);
    registry.InsertAssetInfo("m1", Info(1));
    // A second insert of the same maid replaces the row, so the width read back is 5, and no
    // message is logged.
    registry.InsertAssetInfo("m1", Info(5));
    registry.InsertAssetInfo("m2", Info(2));
    EXPECT_TRUE(capture.Lines().empty());

    EXPECT_TRUE(registry.ContainsAssetInfo("m1"));
    std::unique_ptr<AssetInfo> info = registry.GetAssetInfo("m1");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(static_cast<ZEBAssetInfo&>(*info).width, 5);
    EXPECT_EQ(static_cast<ZEBAssetInfo&>(*info).fileInfoList[0].path, "m/0.zeb");
    EXPECT_EQ(registry.GetAssetIds(), (std::vector<std::string>{"m1", "m2"}));
    // Rows are listed by maid, and each carries the type text "ZEBAssetInfo".
    EXPECT_EQ(RunSql(DbFile(), "SELECT maid, type FROM maid_to_info ORDER BY maid"), "m1|ZEBAssetInfo;m2|ZEBAssetInfo");
}

// Values are bound, never spliced into the SQL: quotes and SQL in a maid are just bytes.
TEST_F(SQLiteAssetRegistryTest, MaidsAreValuesNotSql) {
    ASSERT_EQ(registry.Init(Folder()), ErrorCode::kNoError);
    const std::string hostile = "x'); DROP TABLE maid_to_info; --";
    registry.InsertAssetInfo(hostile, Info(3));
    EXPECT_TRUE(registry.ContainsAssetInfo(hostile));
    EXPECT_FALSE(registry.ContainsAssetInfo("x"));
    // A 3-byte maid with an embedded NUL is stored whole and is not cut short to "a".
    const std::string withNul("a\0b", 3);
    registry.InsertAssetInfo(withNul, Info(4));
    EXPECT_FALSE(registry.ContainsAssetInfo("a"));
    EXPECT_EQ(static_cast<ZEBAssetInfo&>(*registry.GetAssetInfo(withNul)).width, 4);
    // Two rows show that the table is intact and that each maid made exactly one row.
    EXPECT_EQ(RunSql(DbFile(), "SELECT count(*) FROM maid_to_info"), "2");
}

TEST_F(SQLiteAssetRegistryTest, UnreadableRowsAndClosedRegistry) {
    ASSERT_EQ(registry.Init(Folder()), ErrorCode::kNoError);
    // The row is added with info text that is not valid JSON.
    ASSERT_EQ(RunSql(DbFile(), "INSERT INTO maid_to_info VALUES('bad', 'ZEBAssetInfo', '{not json')"), "");
    LogCapture capture;
    EXPECT_TRUE(registry.ContainsAssetInfo("bad"));
    // The row is found, but reading it yields null and logs both the parse failure and the row
    // failure.
    EXPECT_EQ(registry.GetAssetInfo("bad"), nullptr);
    ExpectLines(capture.Messages(LogLevel::Error), {"DeserializeFromString: failed to parse AssetInfo from JSON",
                                                    "SQLiteAssetRegistry::GetAssetInfo: failed deserializing row"});

    registry.Close();
    capture.Clear();
    // After Close every lookup fails at statement preparation and logs.
    EXPECT_FALSE(registry.ContainsAssetInfo("bad"));
    ExpectLines(capture.Messages(LogLevel::Error),
                {"SQLiteAssetRegistry::ContainsAssetInfo: sqlite3_prepare_v2 failed: *",
                 "SQLiteAssetRegistry::ContainsAssetInfo: sqlite_error: *"});
    EXPECT_EQ(registry.Init(Folder()), ErrorCode::kNoError);
    // The row is still in the file, so the reopened registry finds it again.
    EXPECT_TRUE(registry.ContainsAssetInfo("bad"));
}

TEST_F(SQLiteAssetRegistryTest, UnknownKindsAreNotInserted) {
    struct Other final : AssetInfo {
        // An AssetType value that no serializer handles.
        Other() : AssetInfo(static_cast<AssetType>(3)) {}
        std::unique_ptr<AssetInfo> Clone() const override { return std::make_unique<Other>(); }
    };
    ASSERT_EQ(registry.Init(Folder()), ErrorCode::kNoError);
    LogCapture capture;
    // Serializing fails, so the insert logs one error and writes no row.
    registry.InsertAssetInfo("m", Other());
    ExpectLines(capture.Messages(LogLevel::Error), {"SerializeToString: AssetType unknown"});
    EXPECT_FALSE(registry.ContainsAssetInfo("m"));
}

// A file that cannot be given its table is not reported as opened.
TEST_F(SQLiteAssetRegistryTest, FailedCreateTableFailsInit) {
    // A directory at the journal path stops SQLite from beginning a transaction.
    std::filesystem::create_directories(folder.Path() + "/media/assetRegistry.db-journal");
    LogCapture capture;
    EXPECT_EQ(registry.Init(Folder()), ErrorCode::kDBOpenError);
    EXPECT_FALSE(registry.IsOpen());
    ExpectLines(capture.Messages(LogLevel::Error), {"SQLiteAssetRegistry::CreateTable: cannot begin a transaction: *"});
    // The file this Init created is removed again when creating the table fails.
    EXPECT_FALSE(std::filesystem::exists(DbFile())) << "the file this call made and could not finish is gone";
}

TEST_F(SQLiteAssetRegistryTest, UpdateDBSchemaKnowsOnlyVersionOne) {
    ASSERT_EQ(registry.Init(Folder()), ErrorCode::kNoError);
    // Only an upgrade from version 1 is known; 0 and 2 are refused.
    EXPECT_FALSE(registry.UpdateDBSchema(0));
    EXPECT_FALSE(registry.UpdateDBSchema(2));
    registry.InsertAssetInfo("m", Info(1));
    // The upgrade from 1 runs on an open registry and empties its rows.
    EXPECT_TRUE(registry.UpdateDBSchema(1));
    EXPECT_FALSE(registry.ContainsAssetInfo("m"));
}

// Runs `body` in a child process and gives its exit code; the child starts when `go` is written.
class Child {
public:
    // If `pipe` fails the constructor returns with no child, and `Wait` then gives -1.
    explicit Child(const std::function<int()>& body) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[1]);
            char byte = 0;
            // The child blocks until the parent writes one byte. If the pipe is closed with no
            // byte written, it exits with 99 without running `body`.
            const ssize_t got = ::read(fds[0], &byte, 1);
            ::_exit(got == 1 ? body() : 99);  // no destructors, no leak report of the parent's objects
        }
        ::close(fds[0]);
        go_ = fds[1];
    }
    void Go() {
        const char byte = 1;
        // Writing and then closing lets the child run, and `read` returns 1.
        EXPECT_EQ(::write(go_, &byte, 1), 1);
        ::close(go_);
    }
    int Wait() {
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
        // An exit code comes back only for a normal exit; a child ended by a signal gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int go_ = -1;
};

int InitAndInsert(const Path& folder, const std::string& prefix, int rows) {
    // Logging is turned off in the child process.
    log::SetEnabled(false);
    SQLiteAssetRegistry child;
    const ErrorCode code = child.Init(folder);
    // Rows are inserted only after a successful Init, each with its index as the width, for
    // example "child0" with width 0.
    for (int i = 0; code == ErrorCode::kNoError && i < rows; ++i) {
        ZEBAssetInfo info;
        info.width = i;
        child.InsertAssetInfo(prefix + std::to_string(i), info);
    }
    child.Close();
    // The ErrorCode becomes the exit status, which the parent compares with its value.
    return static_cast<int>(code);
}

TEST_F(SQLiteAssetRegistryTest, TwoProcessesMakingOneNewRegistryBothOpenIt) {
    for (int round = 0; round < 20; ++round) {
        // Each round uses a new folder, so both processes race to create the same file.
        const Path media(Root::None, folder.Path() + "/round" + std::to_string(round));
        Child child([&] { return InitAndInsert(media, "child", 1); });
        child.Go();
        SQLiteAssetRegistry mine;
        EXPECT_EQ(mine.Init(media), ErrorCode::kNoError) << round;
        ZEBAssetInfo info;
        mine.InsertAssetInfo("parent", info);
        mine.Close();
        EXPECT_EQ(child.Wait(), static_cast<int>(ErrorCode::kNoError)) << round;
        EXPECT_EQ(RunSql(media.GetString() + "/assetRegistry.db",
                         "PRAGMA application_id; PRAGMA user_version; SELECT maid FROM maid_to_info ORDER BY maid;"),
                  "1296911444;2;child0;parent")
            << round;
    }
}

TEST_F(SQLiteAssetRegistryTest, AnEmptyFileIsANewRegistry) {
    // A zero-byte registry file is treated as a new registry and given its identity.
    folder.WriteFile("media/assetRegistry.db", "");
    ASSERT_EQ(registry.Init(Folder()), ErrorCode::kNoError);
    registry.InsertAssetInfo("m", Info(1));
    EXPECT_TRUE(registry.ContainsAssetInfo("m"));
    registry.Close();
    EXPECT_EQ(RunSql(DbFile(), "PRAGMA application_id; PRAGMA user_version;"), "1296911444;2");
}

TEST_F(SQLiteAssetRegistryTest, AFullDiskAtTheFirstOpenLeavesNoFileBehind) {
    // The child may create files but write no byte into them, as on a full disk.
    Child child([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        // A zero file-size limit lets files be created but makes every write fail. If the limit
        // cannot be set, the child exits with 98.
        if (::setrlimit(RLIMIT_FSIZE, &none) != 0) return 98;
        return static_cast<int>(InitAndInsert(Folder(), "m", 0));
    });
    child.Go();
    // The failed first open reports kDBOpenError and leaves no registry file.
    ASSERT_EQ(child.Wait(), static_cast<int>(ErrorCode::kDBOpenError));
    EXPECT_FALSE(std::filesystem::exists(DbFile()));
    // Once there is room again the registry is made.
    EXPECT_EQ(registry.Init(Folder()), ErrorCode::kNoError);
}

TEST_F(SQLiteAssetRegistryTest, TwoWritersAtOnceKeepEveryRow) {
    ASSERT_EQ(registry.Init(Folder()), ErrorCode::kNoError);
    // The child inserts c0..c199 while the parent inserts p0..p199 on the same file.
    Child child([&] { return InitAndInsert(Folder(), "c", 200); });
    child.Go();
    for (int i = 0; i < 200; ++i) registry.InsertAssetInfo("p" + std::to_string(i), Info(i));
    // All 200 rows from each writer must be in the file.
    EXPECT_EQ(child.Wait(), static_cast<int>(ErrorCode::kNoError));
    EXPECT_EQ(RunSql(DbFile(), "SELECT count(*) FROM maid_to_info WHERE maid LIKE 'c%';"
                               "SELECT count(*) FROM maid_to_info WHERE maid LIKE 'p%';"),
              "200;200");
}

TEST_F(SQLiteAssetRegistryTest, AnotherConnectionsLockIsWaitedForThenReportedAsALock) {
    ASSERT_EQ(registry.Init(Folder()), ErrorCode::kNoError);
    registry.Close();
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(DbFile().c_str(), &holder), SQLITE_OK);
    // Another connection holds an exclusive transaction, so Init cannot read the file.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LogCapture capture;
        // Init waits for the lock, then gives kDBLocked and leaves the registry closed.
        EXPECT_EQ(registry.Init(Folder()), ErrorCode::kDBLocked);
        EXPECT_FALSE(registry.IsOpen());
        EXPECT_TRUE(capture.Contains(LogLevel::Error, "locked by another process"));
    }
    // A lock let go of within the wait is only waited for.
    std::thread release([holder] {
        // The commit comes 300 ms later; the Init below must succeed, so its wait must last longer
        // than that.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(holder, "COMMIT;", nullptr, nullptr, nullptr);
    });
    EXPECT_EQ(registry.Init(Folder()), ErrorCode::kNoError);
    release.join();
    sqlite3_close(holder);
}

TEST_F(SQLiteAssetRegistryTest, FilesHoldingMoreThanTheRegistrysTableAreRefusedAndNeverRun) {
    const std::string ours = "PRAGMA application_id = 1296911444; PRAGMA user_version = 2;";
    const std::string endless =
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) SELECT 'm', 'ZEBAssetInfo', x FROM n";
    const struct {
        const char* what;
        std::string sql;
    } cases[] = {
        {"an endless view in the table's place", ours + "CREATE VIEW maid_to_info(maid, type, info) AS " + endless},
        {"a trigger", ours + kTable + "CREATE TRIGGER t AFTER INSERT ON maid_to_info BEGIN DELETE FROM maid_to_info; END;"},
        {"another table", ours + kTable + "CREATE TABLE extra(x);"},
        {"an index", ours + kTable + "CREATE INDEX i ON maid_to_info(info);"},
        {"other columns", ours + "CREATE TABLE maid_to_info(maid TEXT, type TEXT, info TEXT, more TEXT);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder.Path() + "/media");
        MakeFile(c.sql);
        LogCapture capture;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(registry.Init(Folder()), ErrorCode::kDBInvalidVersion);
        EXPECT_FALSE(registry.IsOpen());
        EXPECT_FALSE(registry.ContainsAssetInfo("m"));
        // Finishing within 10 seconds shows the endless view was never read, along with Init
        // failing as a version problem and closing the registry.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_TRUE(capture.Contains(LogLevel::Error, "SQLiteAssetRegistry::VerifySchema: the file holds other objects"));
    }
}

TEST_F(SQLiteAssetRegistryTest, TheFileIsNeverALink) {
    const std::string outside = folder.WriteFile("outside.db", "");
    std::filesystem::create_directories(folder.Path() + "/media");
    // The registry path is a symbolic link to an empty file outside the media folder.
    std::filesystem::create_symlink(outside, DbFile());
    LogCapture capture;
    EXPECT_EQ(registry.Init(Folder()), ErrorCode::kDBOpenError);
    // Init fails with kDBOpenError. The target stays at 0 bytes and the link is left in place.
    EXPECT_EQ(std::filesystem::file_size(outside), 0u);
    EXPECT_TRUE(std::filesystem::is_symlink(DbFile()));
}

}  // namespace
}  // namespace talvo::mam
