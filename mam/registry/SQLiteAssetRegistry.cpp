#include "mam/registry/SQLiteAssetRegistry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/format/Format.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"
#include "mam/info/StorageModel.h"

namespace talvo::mam {
namespace {

constexpr const char* kDatabaseFileName = "assetRegistry.db";
constexpr const char* kCreateTableSql =
    "CREATE TABLE IF NOT EXISTS maid_to_info( maid TEXT NOT NULL, type TEXT NOT NULL, info TEXT, PRIMARY KEY "
    "(maid, type));";

// One prepared statement of one registry operation, finalised when it goes; every failure is
// logged as "SQLiteAssetRegistry::<operation>: ...".
class Statement {
public:
    Statement(sqlite3* db, const char* operation, const char* sql) : db_(db), operation_(operation) {
        const int rc = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
        if (rc != SQLITE_OK) {
            failure_ = rc;
            log::Error("SQLiteAssetRegistry::%s: sqlite3_prepare_v2 failed: %s", operation_, sqlite3_errstr(rc));
            log::Error("SQLiteAssetRegistry::%s: sqlite_error: %s", operation_, sqlite3_errmsg(db_));
            sqlite3_finalize(statement_);
            statement_ = nullptr;
        }
    }
    ~Statement() {
        if (statement_ == nullptr) {
            return;
        }
        if (const int rc = sqlite3_finalize(statement_); rc != SQLITE_OK) {
            log::Error("SQLiteAssetRegistry::%s: sqlite3_finalize failed: %s", operation_, sqlite3_errstr(rc));
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool IsPrepared() const { return statement_ != nullptr; }
    // Finalises early, so that a transaction can end while the object lives on.
    void Finish() {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
    sqlite3_stmt* Get() const { return statement_; }
    // Whether the prepare or the last Step failed on another process's lock: a registry in use,
    // which is no fault of the file.
    bool FailedOnALock() const { return (failure_ & 0xff) == SQLITE_BUSY || (failure_ & 0xff) == SQLITE_LOCKED; }

    // The value is copied by SQLite and bound with its length, so an embedded NUL cannot cut it.
    [[nodiscard]] bool Bind(int index, const std::string& text) {
        const int rc = sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) {
            log::Error("SQLiteAssetRegistry::%s: sqlite3_bind_text failed: %s", operation_, sqlite3_errstr(rc));
            log::Error("SQLiteAssetRegistry::%s: sqlite_error: %s", operation_, sqlite3_errmsg(db_));
            return false;
        }
        return true;
    }

    // Steps once; true when the result is `expected`, else the step failure is logged.
    [[nodiscard]] bool Step(int expected) {
        const int rc = sqlite3_step(statement_);
        if (rc != expected) {
            failure_ = rc;
            log::Error("SQLiteAssetRegistry::%s: sqlite3_step failed: %s", operation_, sqlite3_errstr(rc));
            return false;
        }
        return true;
    }

private:
    sqlite3* db_;
    const char* operation_;
    sqlite3_stmt* statement_ = nullptr;
    int failure_ = SQLITE_OK;
};

// Runs SQL without values; failures are logged under `operation`.
bool Execute(sqlite3* db, const char* operation, const std::string& sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK) {
        log::Error("SQLiteAssetRegistry::%s: sqlite3_exec failed: %s", operation, sqlite3_errstr(rc));
        log::Error("SQLiteAssetRegistry::%s: sqlite_error: %s", operation, sqlite3_errmsg(db));
        return false;
    }
    return true;
}

// How long a statement waits for another process's lock before it gives up.
constexpr int kBusyTimeoutMs = 3000;
// How often a write that found the registry locked is tried again.
constexpr int kBusyWriteAttempts = 8;

constexpr const char* kSchemaQuery =
    "SELECT type, name, tbl_name, ifnull(sql, '') FROM sqlite_master ORDER BY type, name;";

std::string SchemaRow(sqlite3_stmt* statement) {
    std::string row;
    for (int column = 0; column < 4; ++column) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        row += text != nullptr ? text : "";
        row += '\x1f';
    }
    return row + '\x1e';
}

// The schema text a registry's file must hold, as SQLite itself stores it: read from a registry
// made in memory, once.
const std::string& ReferenceSchema() {
    static const std::string schema = [] {
        std::string text;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(db, kCreateTableSql, nullptr, nullptr, nullptr) == SQLITE_OK) {
            sqlite3_stmt* statement = nullptr;
            if (sqlite3_prepare_v2(db, kSchemaQuery, -1, &statement, nullptr) == SQLITE_OK) {
                while (sqlite3_step(statement) == SQLITE_ROW) text += SchemaRow(statement);
            }
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        return text;
    }();
    return schema;
}

// Creates the file unless something is there already; `created` says whether this call made it.
// False when neither works (a link stands there, or the folder cannot be written).
bool CreateFileExclusively(const std::string& path, bool& created) {
    created = false;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
        created = true;
        return true;
    }
    if (errno != EEXIST) return false;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = ELOOP;  // a link or something else that is no file: never opened through
        return false;
    }
    return true;
}

bool IsEmptyFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
}

// Removes a registry file this process made and could not finish, with its journal.
void RemoveFile(const std::string& path) {
    for (const std::string& name : {path + "-journal", path}) {
        struct stat st;
        if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;  // only files of ours
        if (::unlink(name.c_str()) != 0) {
            log::Error("SQLiteAssetRegistry::Init: cannot remove %s: %s", name, std::strerror(errno));
        }
    }
}

// A file from a bundle is outside input: its schema may hold views or triggers that would run
// on our queries. None of those are ever run, whatever Init finds.
void Harden(sqlite3* db) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

}  // namespace

ErrorCode SQLiteAssetRegistry::Init(const Path& folder) {
    Close();  // a second Init must not leak the first connection
    FileSystem& fs = FileSystem::Get();
    (void)fs.CreateDirectories(folder);  // a folder that cannot be made shows in the open below
    Path dbPath = folder;
    dbPath.Append(kDatabaseFileName);
    const std::string native = fs.ResolvePath(dbPath).ToNativeString();

    // Made here, exclusively and never through a link, so that this call knows the file is its
    // own to remove should it not become a whole registry.
    bool created = false;
    if (!CreateFileExclusively(native, created)) {
        log::Error("SQLiteAssetRegistry::Init: cannot create %s: %s", native, std::strerror(errno));
        return ErrorCode::kDBOpenError;
    }
    if (const int rc = sqlite3_open_v2(native.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
        rc != SQLITE_OK) {
        log::Error("SQLiteAssetRegistry::Init: sqlite3_open failed: %s", sqlite3_errstr(rc));
        Close();
        if (created) RemoveFile(native);
        return ErrorCode::kDBOpenError;
    }
    Harden(db_);

    // An empty file is a registry nobody has finished making: this call makes it, unless another
    // process gets there first.
    if (IsEmptyFile(native)) {
        log::Info("SQLiteAssetRegistry::Init: Creating new DB at %s", native);
        const CreateResult result = CreateSchema();
        if (result == CreateResult::Created) return ErrorCode::kNoError;
        if (result != CreateResult::AlreadyMade) {
            Close();
            if (created) RemoveFile(native);
            return result == CreateResult::Locked ? ErrorCode::kDBLocked : ErrorCode::kDBOpenError;
        }
    } else {
        log::Info("SQLiteAssetRegistry::Init: Loading existing DB at %s", native);
    }

    if (!VerifyApplicationID()) {
        if (lastBusy_) {
            Close();
            return ErrorCode::kDBLocked;
        }
        return ErrorCode::kDBInvalidApplicationID;
    }
    const int version = GetDBVersion();
    if (version == kUserVersion) {
        if (!VerifySchema()) {
            Close();  // whatever else the file holds is never run
            return lastBusy_ ? ErrorCode::kDBLocked : ErrorCode::kDBInvalidVersion;
        }
        return ErrorCode::kNoError;
    }
    if (version == 1) {
        log::Info("SQLiteAssetRegistry::UpdateDBSchema: Updating DB tables from user_version %d to %d", version,
                  kUserVersion);
        if (UpgradeFromVersionOne()) {
            return ErrorCode::kNoError;
        }
        Close();
        return ErrorCode::kDBOpenError;
    }
    if (lastBusy_) {
        Close();
        return ErrorCode::kDBLocked;
    }
    log::Error("SQLiteAssetRegistry::Init: Invalid user version: %d, expected: %d", version, kUserVersion);
    return ErrorCode::kDBInvalidVersion;
}

SQLiteAssetRegistry::CreateResult SQLiteAssetRegistry::CreateSchema() {
    // One transaction: another process sees no file half made (an id and no table).
    if (!Begin("CreateTable")) {
        return lastBusy_ ? CreateResult::Locked : CreateResult::Failed;
    }
    Statement count(db_, "CreateTable", "SELECT count(*) FROM sqlite_master;");
    const bool counted = count.IsPrepared() && count.Step(SQLITE_ROW);
    const int objects = counted ? sqlite3_column_int(count.Get(), 0) : -1;
    count.Finish();
    if (objects != 0) {
        Rollback();
        return counted ? CreateResult::AlreadyMade : CreateResult::Failed;
    }
    if (CreateTable() && Commit("CreateTable")) {
        return CreateResult::Created;
    }
    const bool busy = lastBusy_;
    Rollback();
    return busy ? CreateResult::Locked : CreateResult::Failed;
}

bool SQLiteAssetRegistry::UpgradeFromVersionOne() {
    if (!Begin("UpdateDBSchema")) {
        return false;
    }
    if (DropTable() && CreateTable() && Commit("UpdateDBSchema")) {
        return true;
    }
    Rollback();
    return false;
}

bool SQLiteAssetRegistry::VerifySchema() {
    // Exactly the objects a registry made here has: no view, trigger, index or table besides.
    const std::string expected = ReferenceSchema();
    std::string found;
    {
        Statement statement(db_, "VerifySchema", kSchemaQuery);
        if (!statement.IsPrepared()) {
            lastBusy_ = statement.FailedOnALock();
            return false;
        }
        for (;;) {
            const int rc = sqlite3_step(statement.Get());
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                lastBusy_ = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
                log::Error("SQLiteAssetRegistry::VerifySchema: sqlite3_step failed: %s", sqlite3_errstr(rc));
                return false;
            }
            found += SchemaRow(statement.Get());
        }
    }
    if (found != expected) {
        log::Error("SQLiteAssetRegistry::VerifySchema: the file holds other objects than the registry's table");
        return false;
    }
    return true;
}

bool SQLiteAssetRegistry::Begin(const char* operation) {
    lastBusy_ = false;
    const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        lastBusy_ = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
        if (lastBusy_) {
            log::Error("SQLiteAssetRegistry::%s: the registry is locked by another process", operation);
        } else {
            log::Error("SQLiteAssetRegistry::%s: cannot begin a transaction: %s", operation, sqlite3_errmsg(db_));
        }
        return false;
    }
    return true;
}

bool SQLiteAssetRegistry::Commit(const char* operation) {
    const int rc = sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        lastBusy_ = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
        log::Error("SQLiteAssetRegistry::%s: commit failed: %s", operation, sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

void SQLiteAssetRegistry::Rollback() {
    if (sqlite3_get_autocommit(db_) == 0) {
        (void)sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
}

void SQLiteAssetRegistry::Close() {
    if (db_ != nullptr) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

bool SQLiteAssetRegistry::UpdateDBSchema(int version) {
    if (version != 1) {
        return false;
    }
    log::Info("SQLiteAssetRegistry::UpdateDBSchema: Updating DB tables from user_version %d to %d", version,
              kUserVersion);
    return DropTable() && CreateTable();
}

bool SQLiteAssetRegistry::CreateTable() {
    // The two values are constants of this class, never outside input.
    const std::string pragmas =
        format::Format("PRAGMA application_id = %d;PRAGMA user_version = %d;", kApplicationId, kUserVersion);
    return Execute(db_, "CreateTable", pragmas) && Execute(db_, "CreateTable", kCreateTableSql);
}

bool SQLiteAssetRegistry::DropTable() {
    return Execute(db_, "DropTable", "DROP TABLE IF EXISTS maid_to_info");
}

bool SQLiteAssetRegistry::VerifyApplicationID() {
    lastBusy_ = false;
    Statement statement(db_, "VerifyApplicationID", "PRAGMA application_id;");
    if (!statement.IsPrepared()) {
        lastBusy_ = statement.FailedOnALock();
        return false;
    }
    if (const int rc = sqlite3_step(statement.Get()); rc != SQLITE_ROW) {
        lastBusy_ = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
        if (lastBusy_) {
            log::Error("SQLiteAssetRegistry::VerifyApplicationID: the registry is locked by another process");
        } else {
            log::Error("SQLiteAssetRegistry::VerifyApplicationID: sqlite3_step failed: %s", sqlite3_errstr(rc));
        }
        return false;
    }
    const int found = sqlite3_column_int(statement.Get(), 0);
    if (found != kApplicationId) {
        log::Error("SQLiteAssetRegistry::VerifyApplicationID: Invalid application ID: %x, expected: %x",
                   static_cast<uint32_t>(found), static_cast<uint32_t>(kApplicationId));
        return false;
    }
    return true;
}

int SQLiteAssetRegistry::GetDBVersion() {
    Statement statement(db_, "GetDBVersion", "PRAGMA user_version;");
    if (!statement.IsPrepared() || !statement.Step(SQLITE_ROW)) {
        lastBusy_ = statement.FailedOnALock();  // a version unread is no invalid version
        return -1;
    }
    return sqlite3_column_int(statement.Get(), 0);
}

bool SQLiteAssetRegistry::ContainsAssetInfo(const std::string& maid) {
    Statement statement(db_, "ContainsAssetInfo", "SELECT EXISTS(SELECT 1 FROM maid_to_info WHERE maid = ? LIMIT 1);");
    if (!statement.IsPrepared() || !statement.Bind(1, maid) || !statement.Step(SQLITE_ROW)) {
        return false;
    }
    return sqlite3_column_int(statement.Get(), 0) != 0;
}

std::unique_ptr<AssetInfo> SQLiteAssetRegistry::GetAssetInfo(const std::string& maid) {
    Statement statement(db_, "GetAssetInfo", "SELECT info FROM maid_to_info WHERE maid = ?");
    if (!statement.IsPrepared() || !statement.Bind(1, maid)) {
        return nullptr;
    }
    const int rc = sqlite3_step(statement.Get());
    if (rc == SQLITE_DONE) {
        return nullptr;  // no row for this maid
    }
    if (rc != SQLITE_ROW) {
        log::Error("SQLiteAssetRegistry::GetAssetInfo: sqlite3_step failed: %s", sqlite3_errstr(rc));
        return nullptr;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.Get(), 0));
    const int bytes = sqlite3_column_bytes(statement.Get(), 0);
    std::unique_ptr<AssetInfo> info;
    if (!DeserializeFromString(std::string(text != nullptr ? text : "", text != nullptr ? bytes : 0), info)) {
        log::Error("SQLiteAssetRegistry::GetAssetInfo: failed deserializing row");
        return nullptr;
    }
    return info;
}

void SQLiteAssetRegistry::InsertAssetInfo(const std::string& maid, const AssetInfo& info) {
    Statement statement(db_, "InsertAssetInfo", "INSERT OR REPLACE INTO maid_to_info VALUES(?, ?, ?)");
    if (!statement.IsPrepared() || !statement.Bind(1, maid)) {
        return;
    }
    std::string typeName;
    if (!SerializeToString(info.type, typeName) || !statement.Bind(2, typeName)) {
        return;
    }
    std::string text;
    if (!SerializeToString(info, text) || !statement.Bind(3, text)) {
        return;
    }
    // Another process writing at the same time: its lock is waited for, and the write tried again.
    int rc = SQLITE_BUSY;
    for (int attempt = 0; attempt < kBusyWriteAttempts && (rc == SQLITE_BUSY || rc == SQLITE_LOCKED); ++attempt) {
        // A lock that SQLite does not wait for (the other writer waits for this one's read) is let go
        // of by the reset; the other writer gets a moment to finish.
        if (attempt > 0) sqlite3_sleep(5 * attempt);
        sqlite3_reset(statement.Get());
        rc = sqlite3_step(statement.Get());
    }
    if (rc != SQLITE_DONE) {
        // Logged; the caller has nothing to undo.
        log::Error("SQLiteAssetRegistry::InsertAssetInfo: sqlite3_step failed: %s", sqlite3_errstr(rc));
    }
}

std::vector<std::string> SQLiteAssetRegistry::GetAssetIds() {
    std::vector<std::string> ids;
    auto collect = [](void* out, int columns, char** values, char**) -> int {
        if (columns > 0 && values[0] != nullptr) {
            static_cast<std::vector<std::string>*>(out)->emplace_back(values[0]);
        }
        return 0;
    };
    char* message = nullptr;
    const int rc = sqlite3_exec(db_, "SELECT DISTINCT maid FROM maid_to_info", collect, &ids, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK) {
        log::Error("SQLiteAssetRegistry::GetAssetIds: sqlite3_exec failed: %s", sqlite3_errstr(rc));
        log::Error("SQLiteAssetRegistry::GetAssetIds: sqlite_error: %s", sqlite3_errmsg(db_));
    }
    return ids;
}

std::string AssetInfoRequestResultsToString(const std::vector<AssetInfoRequestResult>& results) {
    std::string text;
    if (!SerializeToString(results, text)) {
        log::Error("AssetInfoRequestResultsToString: could not serialize");
        return std::string();
    }
    return text;
}

std::vector<AssetInfoRequestResult> AssetInfoRequestResultsFromString(const std::string& text) {
    std::vector<AssetInfoRequestResult> results;
    if (!DeserializeFromString(text, results)) {
        log::Error("AssetInfoRequestResultsFromString: could not deserialize");
        return {};
    }
    return results;
}

}  // namespace talvo::mam
