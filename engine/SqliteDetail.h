// What the store's opening and its writing share: running SQL on a connection, reading rows as
// text, whether a path is taken, the sidecar files beside a database, and a whole-database copy.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace engine::detail {

// Sidecar files SQLite keeps next to a database; they are moved aside together with it.
inline constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

inline int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

inline std::string columnText(sqlite3_stmt* stmt, int column) {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    int bytes = sqlite3_column_bytes(stmt, column);
    return text ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

// Runs a statement and collects the first column of up to maxRows rows as text.
inline int queryTexts(sqlite3* db, const char* sql, std::vector<std::string>& rows, size_t maxRows = 1) {
    Statement s;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        if (rows.size() < maxRows) rows.push_back(columnText(s.stmt, 0));
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

inline bool exists(const std::string& path) {
    std::error_code ec;
    auto st = std::filesystem::symlink_status(path, ec);
    // When the status cannot be read, assume something is there: never overwrite by accident.
    return ec ? ec != std::errc::no_such_file_or_directory : st.type() != std::filesystem::file_type::not_found;
}

// Copies the whole of `from` into `to` with SQLite's online backup: a consistent picture of the
// committed data, whatever the journal mode, without stopping anyone who uses `from`.
inline int copyDatabase(sqlite3* from, sqlite3* to, std::string& why) {
    sqlite3_backup* copy = sqlite3_backup_init(to, "main", from, "main");
    if (!copy) {
        why = sqlite3_errmsg(to);
        return sqlite3_errcode(to);
    }
    int rc = sqlite3_backup_step(copy, -1);
    int finished = sqlite3_backup_finish(copy);
    if (rc == SQLITE_DONE) rc = finished;
    if (rc != SQLITE_OK && rc != SQLITE_DONE) why = sqlite3_errstr(rc);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace engine::detail
