#pragma once
// The media asset manager's memory of what the media asset service reported: one SQLite file,
// "assetRegistry.db" in the asset folder, with one row per (maid, type) holding the asset
// description as storage-model text. The file carries its own application id and schema version
// (user version 2; version 1 is upgraded by dropping its table). Every statement binds its
// values; no statement outlives the call that prepared it. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "foundation/path/Path.h"
#include "mam/info/AssetInfo.h"
#include "mam/manager/ErrorCode.h"

struct sqlite3;

namespace talvo::mam {

class SQLiteAssetRegistry {
public:
    static constexpr int32_t kApplicationId = 0x4D4D4C54;  // "TLMM" in its little-endian bytes
    static constexpr int32_t kUserVersion = 2;

    SQLiteAssetRegistry() = default;
    // Does not close; the owner calls Close.
    ~SQLiteAssetRegistry() = default;
    SQLiteAssetRegistry(const SQLiteAssetRegistry&) = delete;
    SQLiteAssetRegistry& operator=(const SQLiteAssetRegistry&) = delete;

    // Expects the registry closed. A missing or empty file is made into a registry in one
    // transaction (removed again when this call made it and could not finish); another process's
    // lock is waited for a while, then reported as ErrorCode::kDBLocked. A file of version 2 must hold
    // exactly the registry's table, else ErrorCode::kDBInvalidVersion. The connection stays open after
    // ErrorCode::kDBInvalidApplicationID and a refused version number; it is closed after every other failure,
    // ErrorCode::kDBOpenError being also the result when a new or upgraded file cannot be given its table.
    // The file itself is never opened through a symbolic link.
    [[nodiscard]] ErrorCode Init(const Path& folder);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }

    bool ContainsAssetInfo(const std::string& maid);
    // Null when there is no row or it cannot be read.
    std::unique_ptr<AssetInfo> GetAssetInfo(const std::string& maid);
    void InsertAssetInfo(const std::string& maid, const AssetInfo& info);
    std::vector<std::string> GetAssetIds();

    bool VerifyApplicationID();
    int GetDBVersion();
    [[nodiscard]] bool UpdateDBSchema(int version);
    [[nodiscard]] bool CreateTable();
    [[nodiscard]] bool DropTable();

private:
    enum class CreateResult { Created, AlreadyMade, Locked, Failed };
    CreateResult CreateSchema();
    [[nodiscard]] bool UpgradeFromVersionOne();
    [[nodiscard]] bool VerifySchema();
    [[nodiscard]] bool Begin(const char* operation);
    [[nodiscard]] bool Commit(const char* operation);
    void Rollback();

    sqlite3* db_ = nullptr;
    bool lastBusy_ = false;  // the last check failed on another process's lock
};

// The storage-model text of a result list; empty (logged) when it cannot be written.
std::string AssetInfoRequestResultsToString(const std::vector<AssetInfoRequestResult>& results);
// The list read from such a text; empty (logged) when it cannot be read.
std::vector<AssetInfoRequestResult> AssetInfoRequestResultsFromString(const std::string& text);

}  // namespace talvo::mam
