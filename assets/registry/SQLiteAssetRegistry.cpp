/*
 * Keeps asset info records in a SQLite file, one row per maid and asset type name, the row holding
 * the info serialized as text. Init opens or creates the file in a folder: a new file gets its
 * application id, user version and table; an existing one must show the same id and version, and a
 * version-1 file has its table dropped and remade, losing its rows. Every row operation uses the
 * connection db_ that Init opened and Close releases. Each operation prepares a Statement that
 * binds values, steps and finalises when it leaves scope, logging failures under the operation
 * name.
 */
#include "assets/registry/SQLiteAssetRegistry.h"

#include <sqlite3.h>

#include "assets/info/StorageModel.h"
#include "foundation/format/Format.h"
#include "foundation/fs/FileSystem.h"
#include "foundation/log/Log.h"

namespace talvo::mam {
namespace {

// Init appends this name to the folder it is given.
constexpr const char* kDatabaseFileName = "assetRegistry.db";
// The primary key (maid, type) allows one row per maid and type, which is what makes
// InsertAssetInfo's INSERT OR REPLACE overwrite. IF NOT EXISTS lets CreateTable run on a file that
// already has the table.
constexpr const char* kCreateTableSql =
    "CREATE TABLE IF NOT EXISTS maid_to_info( maid TEXT NOT NULL, type TEXT NOT NULL, info TEXT, PRIMARY KEY "
    "(maid, type));";

// One prepared statement of one registry operation, finalised when it goes; every failure is
// logged as "SQLiteAssetRegistry::<operation>: ...".
class Statement {
public:
    // When prepare fails, statement_ is finalised and set to null. IsPrepared then reports false
    // and the destructor does nothing, so callers must check IsPrepared before Bind or Step.
    // Finalising a null statement does nothing in SQLite.
    Statement(sqlite3* db, const char* operation, const char* sql) : db_(db), operation_(operation) {
        const int rc = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
        if (rc != SQLITE_OK) {
            log::Error("SQLiteAssetRegistry::%s: sqlite3_prepare_v2 failed: %s", operation_, sqlite3_errstr(rc));
            log::Error("SQLiteAssetRegistry::%s: sqlite_error: %s", operation_, sqlite3_errmsg(db_));
            sqlite3_finalize(statement_);
            statement_ = nullptr;
        }
    }
    // sqlite3_finalize returns the error of the statement's last failed step. The tests show a
    // file that is not a database logging the same message for step and then again for finalize.
    ~Statement() {
        if (statement_ == nullptr) {
            return;
        }
        if (const int rc = sqlite3_finalize(statement_); rc != SQLITE_OK) {
            log::Error("SQLiteAssetRegistry::%s: sqlite3_finalize failed: %s", operation_, sqlite3_errstr(rc));
        }
    }
    // Copying would finalise the one statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool IsPrepared() const { return statement_ != nullptr; }
    sqlite3_stmt* Get() const { return statement_; }

    // The value is copied by SQLite and bound with its length, so an embedded NUL cannot cut it.
    [[nodiscard]] bool Bind(int index, const std::string& text) {
        // Indexes count from 1, matching the ? placeholders from left to right.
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
        // Queries pass SQLITE_ROW and read only this first row. Writes pass SQLITE_DONE.
        const int rc = sqlite3_step(statement_);
        if (rc != expected) {
            log::Error("SQLiteAssetRegistry::%s: sqlite3_step failed: %s", operation_, sqlite3_errstr(rc));
            return false;
        }
        return true;
    }

private:
    sqlite3* db_;
    const char* operation_;
    sqlite3_stmt* statement_ = nullptr;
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

}  // namespace

// Opens or creates the registry file and checks its identity. A file at version kUserVersion
// returns kNoError. A version-1 file is upgraded by dropping and recreating its table. Any other
// version, including 0 when it cannot be read, returns kDBInvalidVersion. A wrong application id
// returns kDBInvalidApplicationID. On both of these refusals the connection stays open and the
// caller closes it.
ErrorCode SQLiteAssetRegistry::Init(const Path& folder) {
    Close();  // a second Init must not leak the first connection
    FileSystem& fs = FileSystem::Get();
    (void)fs.CreateDirectories(folder);  // a folder that cannot be made shows in the open below
    Path dbPath = folder;
    dbPath.Append(kDatabaseFileName);
    const Path absolute = fs.ResolvePath(dbPath);
    // This is checked before the open because sqlite3_open_v2 with SQLITE_OPEN_CREATE makes the
    // file. The flag is the only thing that decides between setting up a new file and verifying an
    // old one.
    const bool existed = fs.Exists(absolute);
    const std::string native = absolute.ToNativeString();
    if (existed) {
        log::Info("SQLiteAssetRegistry::Init: Loading existing DB at %s", native);
    } else {
        log::Info("SQLiteAssetRegistry::Init: Creating new DB at %s", native);
    }

    // With READWRITE | CREATE, a missing file is created empty.
    if (const int rc = sqlite3_open_v2(native.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        rc != SQLITE_OK) {
        log::Error("SQLiteAssetRegistry::Init: sqlite3_open failed: %s", sqlite3_errstr(rc));
        // SQLite can hand back a connection handle even when the open fails, so Close releases it
        // and resets db_.
        Close();
        return kDBOpenError;
    }

    // CreateTable writes the application id, the user version and the table into the fresh file.
    if (!existed) {
        if (!CreateTable()) {
            Close();  // a file without its table would fail every later statement
            return kDBOpenError;
        }
        return kNoError;
    }
    // A zero-length existing file reads application id 0 and is refused here.
    if (!VerifyApplicationID()) {
        return kDBInvalidApplicationID;
    }
    const int version = GetDBVersion();
    if (version == kUserVersion) {
        return kNoError;
    }
    // Recreating the table also rewrites user_version to kUserVersion, so a later Init takes the
    // early return above. Every row of the old table is gone.
    if (version == 1) {
        log::Info("SQLiteAssetRegistry::UpdateDBSchema: Updating DB tables from user_version %d to %d", version,
                  kUserVersion);
        // If the drop fails, control falls through to the invalid-version log and
        // kDBInvalidVersion.
        if (DropTable()) {
            if (!CreateTable()) {
                Close();
                return kDBOpenError;
            }
            return kNoError;
        }
    }
    log::Error("SQLiteAssetRegistry::Init: Invalid user version: %d, expected: %d", version, kUserVersion);
    return kDBInvalidVersion;
}

void SQLiteAssetRegistry::Close() {
    if (db_ != nullptr) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

// Does the same drop and recreate as Init's version-1 branch, on the connection already open.
// Every other version returns false and leaves the file untouched.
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
    // IF EXISTS lets this succeed on a file that has no table.
    return Execute(db_, "DropTable", "DROP TABLE IF EXISTS maid_to_info");
}

bool SQLiteAssetRegistry::VerifyApplicationID() {
    Statement statement(db_, "VerifyApplicationID", "PRAGMA application_id;");
    if (!statement.IsPrepared() || !statement.Step(SQLITE_ROW)) {
        return false;
    }
    const int found = sqlite3_column_int(statement.Get(), 0);
    // Both ids are logged in hex as unsigned values.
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
        // A failed read returns 0, the same value as a file whose user_version was never set. Init
        // refuses both as an invalid version.
        return 0;
    }
    return sqlite3_column_int(statement.Get(), 0);
}

bool SQLiteAssetRegistry::ContainsAssetInfo(const std::string& maid) {
    // EXISTS always yields one row holding 0 or 1, so this finds a maid stored under any type. Any
    // failure, including calling after Close when prepare has no connection, reports false.
    Statement statement(db_, "ContainsAssetInfo", "SELECT EXISTS(SELECT 1 FROM maid_to_info WHERE maid = ? LIMIT 1);");
    if (!statement.IsPrepared() || !statement.Bind(1, maid) || !statement.Step(SQLITE_ROW)) {
        return false;
    }
    return sqlite3_column_int(statement.Get(), 0) != 0;
}

std::unique_ptr<AssetInfo> SQLiteAssetRegistry::GetAssetInfo(const std::string& maid) {
    // Only maid is matched, so for a maid stored under several types this takes whichever row
    // SQLite returns first.
    Statement statement(db_, "GetAssetInfo", "SELECT info FROM maid_to_info WHERE maid = ?");
    if (!statement.IsPrepared() || !statement.Bind(1, maid)) {
        return nullptr;
    }
    // Stepped directly rather than through Statement::Step, so that SQLITE_DONE, meaning no row,
    // returns null without logging. Only real errors are logged.
    const int rc = sqlite3_step(statement.Get());
    if (rc == SQLITE_DONE) {
        return nullptr;  // no row for this maid
    }
    if (rc != SQLITE_ROW) {
        log::Error("SQLiteAssetRegistry::GetAssetInfo: sqlite3_step failed: %s", sqlite3_errstr(rc));
        return nullptr;
    }
    // sqlite3_column_text is null for a NULL info column. The length is read after the text, as
    // SQLite requires, and is ignored when the text is null.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.Get(), 0));
    const int bytes = sqlite3_column_bytes(statement.Get(), 0);
    std::unique_ptr<AssetInfo> info;
    if (!DeserializeFromString(std::string(text != nullptr ? text : "", text != nullptr ? bytes : 0), info)) {
        log::Error("SQLiteAssetRegistry::GetAssetInfo: failed deserializing row");
        return nullptr;
    }
    return info;
}

// The type column holds the serialized info.type. Together with maid it forms the key, so
// inserting the same maid and type again replaces the row. When serializing or binding fails,
// nothing is written, and the caller cannot tell.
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
    (void)statement.Step(SQLITE_DONE);  // a failure is logged; the caller has nothing to undo
}

std::vector<std::string> SQLiteAssetRegistry::GetAssetIds() {
    std::vector<std::string> ids;
    // sqlite3_exec calls this once per row. Returning 0 lets it go on to the next row.
    auto collect = [](void* out, int columns, char** values, char**) -> int {
        if (columns > 0 && values[0] != nullptr) {
            static_cast<std::vector<std::string>*>(out)->emplace_back(values[0]);
        }
        return 0;
    };
    char* message = nullptr;
    // DISTINCT is needed because one maid can have one row per type. When the query fails partway,
    // the ids gathered so far are still returned.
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
    // A failure returns an empty string.
    if (!SerializeToString(results, text)) {
        log::Error("AssetInfoRequestResultsToString: could not serialize");
        return std::string();
    }
    return text;
}

std::vector<AssetInfoRequestResult> AssetInfoRequestResultsFromString(const std::string& text) {
    std::vector<AssetInfoRequestResult> results;
    // A failure returns an empty list, which callers cannot tell apart from an empty serialized
    // list.
    if (!DeserializeFromString(text, results)) {
        log::Error("AssetInfoRequestResultsFromString: could not deserialize");
        return {};
    }
    return results;
}

}  // namespace talvo::mam
