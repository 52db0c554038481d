/*
 * Tests SQLiteAssetRegistry on real files in a temporary folder: what Init writes, upgrades or
 * refuses, how rows are stored, replaced and listed, and how failures behave. Files are built or
 * inspected behind the registry's back with RunSql over a separate connection. Captured log lines
 * are compared with the messages the registry emits, so a changed log text breaks these tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "assets/info/StorageModel.h"
#include "assets/registry/SQLiteAssetRegistry.h"
#include "assets/tests/RegistryFiles.h"
#include "foundation/log/LogCapture.h"
#include "foundation/testing/LogLines.h"
#include "foundation/testing/TempFolder.h"

namespace talvo::mam {
namespace {

using log::LogCapture;
using log::LogLevel;
using test::ExpectLines;
using test::RunSql;

// This is the registry's schema without IF NOT EXISTS, used to build files outside the registry.
constexpr const char* kTable =
    "CREATE TABLE maid_to_info( maid TEXT NOT NULL, type TEXT NOT NULL, info TEXT, PRIMARY KEY (maid, type));";

class SQLiteAssetRegistryTest : public ::testing::Test {
protected:
    void TearDown() override { registry.Close(); }

    Path Folder() const { return Path(ROOT_NONE, folder.Path() + "/media"); }
    // This must match the folder plus the database file name that Init uses, since the expected
    // log lines embed it.
    std::string DbFile() const { return folder.Path() + "/media/assetRegistry.db"; }
    // A registry file made outside the registry.
    void MakeFile(const std::string& sql) {
        std::filesystem::create_directories(folder.Path() + "/media");
        ASSERT_EQ(RunSql(DbFile(), sql), "");
    }
    // The width varies per call so that a read can tell which insert it sees. The single file
    // entry checks that nested lists survive serialization.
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
    ASSERT_EQ(registry.Init(Folder()), kNoError);
    ExpectLines(capture.Messages(), {"SQLiteAssetRegistry::Init: Creating new DB at " + DbFile()});
    registry.Close();
    // The three results, joined by semicolons, are the application id, the user version and the
    // row count of a file the registry created.
    EXPECT_EQ(RunSql(DbFile(), "PRAGMA application_id; PRAGMA user_version; SELECT count(*) FROM maid_to_info;"),
              "1296911444;2;0");  // 0x4D4D4C54

    capture.Clear();
    ASSERT_EQ(registry.Init(Folder()), kNoError);
    ExpectLines(capture.Messages(), {"SQLiteAssetRegistry::Init: Loading existing DB at " + DbFile()});
}

// A version-1 file that holds a row comes back from Init at version 2 and empty, because the
// upgrade drops the table.
TEST_F(SQLiteAssetRegistryTest, VersionOneIsUpgradedAndEmptied) {
    MakeFile(std::string("PRAGMA application_id = 1296911444; PRAGMA user_version = 1;") + kTable +
             "INSERT INTO maid_to_info VALUES('a', 'ZEBAssetInfo', 'old');");
    LogCapture capture;
    ASSERT_EQ(registry.Init(Folder()), kNoError);
    EXPECT_TRUE(capture.Contains(LogLevel::Info,
                                 "SQLiteAssetRegistry::UpdateDBSchema: Updating DB tables from user_version 1 to 2"));
    EXPECT_FALSE(registry.ContainsAssetInfo("a"));
    registry.Close();
    EXPECT_EQ(RunSql(DbFile(), "PRAGMA user_version; SELECT count(*) FROM maid_to_info;"), "2;0");
}

struct RefusedFile {
    const char* what;
    std::string sql;     // empty: write `bytes` instead
    std::string bytes;
    ErrorCode code;
    std::vector<std::string> errors;
};

TEST_F(SQLiteAssetRegistryTest, ForeignAndOtherVersionFilesAreRefusedUnchanged) {
    // In the empty file case, the file of size zero opens as a database with application id 0. The
    // 4096 bytes of 'x' fail at the first step, and finalize repeats that error, giving two lines.
    // Version 0 and version 3 pass the id check and fail the version check.
    const RefusedFile cases[] = {
        {"version 0", "PRAGMA application_id = 1296911444;", "", kDBInvalidVersion,
         {"SQLiteAssetRegistry::Init: Invalid user version: 0, expected: 2"}},
        {"version 3", "PRAGMA application_id = 1296911444; PRAGMA user_version = 3;", "", kDBInvalidVersion,
         {"SQLiteAssetRegistry::Init: Invalid user version: 3, expected: 2"}},
        {"other application", "PRAGMA application_id = 7; PRAGMA user_version = 2;", "", kDBInvalidApplicationID,
         {"SQLiteAssetRegistry::VerifyApplicationID: Invalid application ID: 7, expected: 4d4d4c54"}},
        {"empty file", "", "", kDBInvalidApplicationID,
         {"SQLiteAssetRegistry::VerifyApplicationID: Invalid application ID: 0, expected: 4d4d4c54"}},
        {"not a database", "", std::string(4096, 'x'), kDBInvalidApplicationID,
         {"SQLiteAssetRegistry::VerifyApplicationID: sqlite3_step failed: file is not a database",
          "SQLiteAssetRegistry::VerifyApplicationID: sqlite3_finalize failed: file is not a database"}},
    };
    for (const RefusedFile& refused : cases) {
        SCOPED_TRACE(refused.what);
        // Each case starts from no folder, so a file left by the previous case cannot leak in.
        std::filesystem::remove_all(folder.Path() + "/media");
        if (!refused.sql.empty()) {
            MakeFile(refused.sql);
        } else {
            folder.WriteFile("media/assetRegistry.db", refused.bytes);
        }
        // An unchanged size shows that a refusal writes nothing into the file.
        const auto sizeBefore = std::filesystem::file_size(DbFile());
        LogCapture capture;
        EXPECT_EQ(registry.Init(Folder()), refused.code);
        // A refused Init leaves the connection open, so the test closes it itself.
        EXPECT_TRUE(registry.IsOpen());
        ExpectLines(capture.Messages(LogLevel::Error), refused.errors);
        registry.Close();
        EXPECT_EQ(std::filesystem::file_size(DbFile()), sizeBefore);
    }
}

TEST_F(SQLiteAssetRegistryTest, RowsStoreReplaceAndList) {
    ASSERT_EQ(registry.Init(Folder()), kNoError);
    LogCapture capture;
    EXPECT_FALSE(registry.ContainsAssetInfo("m1"));
    EXPECT_EQ(registry.GetAssetInfo("m1"), nullptr);
    // The second insert under m1 replaces the first, which the width of 5 read back below
    // confirms. None of the three logs anything.
    registry.InsertAssetInfo("m1", Info(1));
    registry.InsertAssetInfo("m1", Info(5));
    registry.InsertAssetInfo("m2", Info(2));
    EXPECT_TRUE(capture.Lines().empty());

    EXPECT_TRUE(registry.ContainsAssetInfo("m1"));
    std::unique_ptr<AssetInfo> info = registry.GetAssetInfo("m1");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(static_cast<ZEBAssetInfo&>(*info).width, 5);
    EXPECT_EQ(static_cast<ZEBAssetInfo&>(*info).fileInfoList[0].path, "m/0.zeb");
    EXPECT_EQ(registry.GetAssetIds(), (std::vector<std::string>{"m1", "m2"}));
    EXPECT_EQ(RunSql(DbFile(), "SELECT maid, type FROM maid_to_info ORDER BY maid"), "m1|ZEBAssetInfo;m2|ZEBAssetInfo");
}

// Values are bound, never spliced into the SQL: quotes and SQL in a maid are just bytes.
TEST_F(SQLiteAssetRegistryTest, MaidsAreValuesNotSql) {
    ASSERT_EQ(registry.Init(Folder()), kNoError);
    // If this were spliced into the SQL text, it would drop the table. Bound as a value, it is
    // just a key.
    const std::string hostile = "x'); DROP TABLE maid_to_info; --";
    registry.InsertAssetInfo(hostile, Info(3));
    EXPECT_TRUE(registry.ContainsAssetInfo(hostile));
    EXPECT_FALSE(registry.ContainsAssetInfo("x"));
    // The maid is three bytes with a NUL in the middle. Because it is bound with its full length,
    // the prefix "a" finds nothing.
    const std::string withNul("a\0b", 3);
    registry.InsertAssetInfo(withNul, Info(4));
    EXPECT_FALSE(registry.ContainsAssetInfo("a"));
    EXPECT_EQ(static_cast<ZEBAssetInfo&>(*registry.GetAssetInfo(withNul)).width, 4);
    EXPECT_EQ(RunSql(DbFile(), "SELECT count(*) FROM maid_to_info"), "2");
}

TEST_F(SQLiteAssetRegistryTest, UnreadableRowsAndClosedRegistry) {
    ASSERT_EQ(registry.Init(Folder()), kNoError);
    // This row is written over a second connection with info that does not parse. Contains still
    // finds it, while Get logs both the serializer's error and its own.
    ASSERT_EQ(RunSql(DbFile(), "INSERT INTO maid_to_info VALUES('bad', 'ZEBAssetInfo', '{not json')"), "");
    LogCapture capture;
    EXPECT_TRUE(registry.ContainsAssetInfo("bad"));
    EXPECT_EQ(registry.GetAssetInfo("bad"), nullptr);
    ExpectLines(capture.Messages(LogLevel::Error), {"DeserializeFromString: failed to parse AssetInfo from JSON",
                                                    "SQLiteAssetRegistry::GetAssetInfo: failed deserializing row"});

    registry.Close();
    capture.Clear();
    // With no connection, prepare fails. The SQLite part of the two error lines is not pinned.
    EXPECT_FALSE(registry.ContainsAssetInfo("bad"));
    ExpectLines(capture.Messages(LogLevel::Error),
                {"SQLiteAssetRegistry::ContainsAssetInfo: sqlite3_prepare_v2 failed: *",
                 "SQLiteAssetRegistry::ContainsAssetInfo: sqlite_error: *"});
    // Reopening the same file finds the row written before Close.
    EXPECT_EQ(registry.Init(Folder()), kNoError);
    EXPECT_TRUE(registry.ContainsAssetInfo("bad"));
}

TEST_F(SQLiteAssetRegistryTest, UnknownKindsAreNotInserted) {
    struct Other final : AssetInfo {
        // A type value the serializer does not know makes InsertAssetInfo write nothing.
        Other() : AssetInfo(static_cast<AssetType>(3)) {}
        std::unique_ptr<AssetInfo> Clone() const override { return std::make_unique<Other>(); }
    };
    ASSERT_EQ(registry.Init(Folder()), kNoError);
    LogCapture capture;
    registry.InsertAssetInfo("m", Other());
    ExpectLines(capture.Messages(LogLevel::Error), {"SerializeToString: AssetType unknown"});
    EXPECT_FALSE(registry.ContainsAssetInfo("m"));
}

// A file that cannot be given its table is not reported as opened.
TEST_F(SQLiteAssetRegistryTest, FailedCreateTableFailsInit) {
    // A directory in the way of the journal file makes the first write, in CreateTable, fail. Init
    // must then close the file and report kDBOpenError.
    std::filesystem::create_directories(folder.Path() + "/media/assetRegistry.db-journal");
    LogCapture capture;
    EXPECT_EQ(registry.Init(Folder()), kDBOpenError);
    EXPECT_FALSE(registry.IsOpen());
    ExpectLines(capture.Messages(LogLevel::Error), {"SQLiteAssetRegistry::CreateTable: sqlite3_exec failed: *",
                                                    "SQLiteAssetRegistry::CreateTable: sqlite_error: *"});
}

TEST_F(SQLiteAssetRegistryTest, UpdateDBSchemaKnowsOnlyVersionOne) {
    ASSERT_EQ(registry.Init(Folder()), kNoError);
    // Only version 1 is upgraded. The insert below shows the upgrade empties the table.
    EXPECT_FALSE(registry.UpdateDBSchema(0));
    EXPECT_FALSE(registry.UpdateDBSchema(2));
    registry.InsertAssetInfo("m", Info(1));
    EXPECT_TRUE(registry.UpdateDBSchema(1));
    EXPECT_FALSE(registry.ContainsAssetInfo("m"));
}

}  // namespace
}  // namespace talvo::mam
