// What the store's tests share: a directory of its own with the store's file name, the file's bytes,
// a statement run on the file over a connection of its own, and the errors in a log.
#pragma once

#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "tests/support/TempDir.h"

namespace test_support {

class StoreDir : public TempDir {
public:
    StoreDir() : TempDir("aisle-store-test") {}
    std::string store() const { return (path() / "store.sqlite3").string(); }
};

inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs one statement on the file with a connection of its own and returns the first row as text.
inline std::string rawQuery(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string result = "<cannot open>";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            result = std::string("<error: ") + sqlite3_errmsg(db) + ">";
        } else if (int rc = sqlite3_step(stmt); rc == SQLITE_ROW) {
            auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            result = text ? text : "<null>";
        } else {
            result = rc == SQLITE_DONE ? "<no row>" : std::string("<error: ") + sqlite3_errmsg(db) + ">";
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return result;
}

inline int errorCount(const engine::Log& log) {
    int n = 0;
    for (const engine::LogLine& line : log.lines()) n += line.level == engine::LogLevel::Error;
    return n;
}

inline bool hasErrorWith(const engine::Log& log, const std::vector<std::string>& fragments) {
    for (const engine::LogLine& line : log.lines()) {
        if (line.level != engine::LogLevel::Error) continue;
        bool all = true;
        for (const std::string& f : fragments) all = all && line.text.find(f) != std::string::npos;
        if (all) return true;
    }
    return false;
}

inline std::string logText(const engine::Log& log) {
    std::string s;
    for (const engine::LogLine& line : log.lines()) s += line.text + "\n";
    return s;
}

}  // namespace test_support
