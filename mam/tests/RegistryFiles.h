#pragma once
// Making and reading asset registry files in tests, straight through SQLite.

#include <sqlite3.h>

#include <string>

namespace talvo::test {

// Runs `sql` on the database file; the text of every value of every row, joined by '|', rows by
// ';'. "error: <message>" when the statement fails.
inline std::string RunSql(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return "error: open";
    }
    auto collect = [](void* text, int columns, char** values, char**) -> int {
        auto& s = *static_cast<std::string*>(text);
        if (!s.empty()) s += ';';
        for (int i = 0; i < columns; ++i) {
            if (i > 0) s += '|';
            s += values[i] != nullptr ? values[i] : "NULL";
        }
        return 0;
    };
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), collect, &out, &message) != SQLITE_OK) {
        out = std::string("error: ") + (message != nullptr ? message : "");
    }
    sqlite3_free(message);
    sqlite3_close(db);
    return out;
}

}  // namespace talvo::test
