// Opening the store: where it lives, checking the file's schema and every row, and what is done
// with a file that cannot be used (moved aside, then the backup restored or an empty store begun).
#include "engine/SqliteStore.h"

#include "engine/DurableStore.h"

#include <sqlite3.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/SqliteDetail.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr int kSchemaVersion = 1;

// The one table. Its text is compared with the stored one at open: any other definition is a wrong
// schema. The CHECK keeps every row readable as the type it names, whatever writes it.
constexpr const char* kCreateTable =
    "CREATE TABLE kv (\n"
    "  key TEXT PRIMARY KEY NOT NULL,\n"
    "  type TEXT NOT NULL,\n"
    "  value,\n"
    "  CHECK ((type = 'int' AND typeof(value) = 'integer' AND value BETWEEN -2147483648 AND 2147483647)\n"
    "      OR (type = 'float' AND typeof(value) IN ('real', 'null'))\n"
    "      OR (type = 'string' AND typeof(value) = 'text'))\n"
    ") WITHOUT ROWID";

int queryInt(sqlite3* db, const char* sql, long long& out) {
    std::vector<std::string> rows;
    int rc = detail::queryTexts(db, sql, rows);
    if (rc == SQLITE_OK) out = rows.empty() ? 0 : std::atoll(rows[0].c_str());
    return rc;
}

}  // namespace

std::string defaultDataDir() {
    // The XDG base directory rules say to ignore a relative XDG_DATA_HOME.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "aisle").string();
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) home = h;
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) home = pw->pw_dir;
    }
    if (home.empty()) return "aisle-data";
    return (fs::path(home) / ".local" / "share" / "aisle").string();
}

SqliteStore::SqliteStore(std::string path, Log* log) : filePath(std::move(path)), log(log) {}

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& dir, Log* log) {
    std::unique_ptr<SqliteStore> store;
    try {
        store.reset(new SqliteStore((fs::path(dir) / "store.sqlite3").string(), log));
    } catch (const std::exception&) {
        store.reset(new SqliteStore("store.sqlite3", log));
    }
    SqliteStore& s = *store;
    const std::string memoryOnly = "; progress is kept in memory only and is lost when the game exits";
    // Whatever keeps the store in memory only, the player is told once that nothing is being saved.
    struct MemoryOnlyNotice {
        SqliteStore& s;
        ~MemoryOnlyNotice() {
            if (!s.db)
                s.notice("Your progress cannot be saved on this device right now. It is lost when the game closes.");
        }
    } memoryOnlyNotice{s};
    try {
        std::error_code ec;
        if (dir.empty())
            ec = std::make_error_code(std::errc::invalid_argument);
        else
            fs::create_directories(dir, ec);
        if (ec) {
            s.report(LogLevel::Error,
                     "store: cannot create the directory '" + dir + "' (" + ec.message() + ")" + memoryOnly);
            return store;
        }

        // Sidecars without their database (someone deleted only store.sqlite3): a leftover WAL would
        // be replayed into the new file, so move them aside first.
        if (!detail::exists(s.filePath)) {
            bool stray = false;
            for (const char* suffix : detail::kSidecars) stray = stray || detail::exists(s.filePath + suffix);
            if (stray) {
                std::string error;
                if (!s.moveAside(error)) {
                    s.report(LogLevel::Error, "store: cannot move aside the leftover files of '" + s.filePath + "' (" +
                                                  error + ")" + memoryOnly);
                    return store;
                }
                s.report(LogLevel::Warning, "store: '" + s.filePath +
                                                "' was missing but its journal files were not; moved them to '" +
                                                s.setAside + "-*'");
            }
        }

        Attempt first = s.tryOpen();
        if (first.outcome == Outcome::Ok) return store;
        if (first.outcome == Outcome::Unavailable) {
            s.report(LogLevel::Error, "store: cannot use '" + s.filePath + "' (" + first.reason + ")" + memoryOnly);
            return store;
        }

        std::string error;
        if (!s.moveAside(error)) {
            s.report(LogLevel::Error, "store: '" + s.filePath + "' cannot be used (" + first.reason +
                                          ") and cannot be moved aside (" + error + ")" + memoryOnly);
            return store;
        }
        std::string whyNotRestored;
        if (s.restoreFromBackup(whyNotRestored)) {
            Attempt restoredAttempt = s.tryOpen();
            if (restoredAttempt.outcome == Outcome::Ok) {
                s.restored = true;
                s.report(LogLevel::Error, "store: '" + s.filePath + "' is damaged or unusable (" + first.reason +
                                              "); moved it to '" + s.setAside +
                                              "' and restored the progress saved at the last level end from '" +
                                              s.backupPath() + "'");
                s.notice(kProgressRestoredNotice);
                return store;
            }
            // The restored copy is no better: it goes aside too, and the game starts afresh.
            std::string damagedMain = s.setAside;
            whyNotRestored = "the backup cannot be used either (" + restoredAttempt.reason + ")";
            std::string moveError;
            if (!s.moveAside(moveError)) {
                s.report(LogLevel::Error, "store: '" + s.filePath + "' cannot be used (" + first.reason +
                                              ") and cannot be moved aside (" + moveError + ")" + memoryOnly);
                return store;
            }
            s.setAside = damagedMain;
        }
        s.report(LogLevel::Error, "store: '" + s.filePath + "' is damaged or unusable (" + first.reason +
                                      "); moved it to '" + s.setAside + "' and started with an empty store" +
                                      (whyNotRestored.empty() ? std::string() : " (" + whyNotRestored + ")"));
        s.notice(kProgressLostNotice);

        Attempt fresh = s.tryOpen();
        if (fresh.outcome != Outcome::Ok) {
            s.report(LogLevel::Error,
                     "store: cannot create a new '" + s.filePath + "' (" + fresh.reason + ")" + memoryOnly);
        }
    } catch (...) {
        s.closeDb(false);
        s.values.clear();
        s.pending.clear();
        s.pendingDeleteAll = false;
        try {
            s.report(LogLevel::Error, "store: cannot open '" + s.filePath + "' (unexpected error)" + memoryOnly);
        } catch (...) {
        }
    }
    return store;
}

SqliteStore::Attempt SqliteStore::tryOpen() {
    const bool existed = detail::exists(filePath);
    auto fail = [&](int rc, const std::string& what) {
        std::string why = what;
        if (rc != SQLITE_OK) why += std::string(": ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        closeDb(false);
        values.clear();
        int primary = rc & 0xff;
        // A store that another process holds, or a machine out of memory or disk, is not damaged.
        bool transient =
            primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM || primary == SQLITE_FULL;
        return Attempt{existed && !transient ? Outcome::Damaged : Outcome::Unavailable, why};
    };
    auto damaged = [&](const std::string& why) {
        closeDb(false);
        values.clear();
        return Attempt{existed ? Outcome::Damaged : Outcome::Unavailable, why};
    };

    int rc = sqlite3_open_v2(filePath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc, existed ? "cannot open it" : "cannot create it");
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 1000);
    // Until the file has passed every check, closing it must not write to it (no checkpoint), so that
    // a damaged file is moved aside with the bytes it had.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // A file the game may not write is not damaged: it is left as it is, for a later launch that can.
    if (sqlite3_db_readonly(db, "main") == 1) {
        closeDb(false);
        return Attempt{Outcome::Unavailable, "it can only be opened read-only"};
    }

    // Reading page one tells whether this is a database at all (SQLITE_NOTADB otherwise). The store
    // is small (a few pages), so the full check rather than quick_check costs a millisecond or so.
    std::vector<std::string> problems;
    rc = detail::queryTexts(db, "PRAGMA integrity_check", problems, 4);
    if (rc != SQLITE_OK) return fail(rc, "cannot read it");
    if (problems.size() != 1 || problems[0] != "ok") {
        std::string why;
        for (std::string p : problems) {
            // Each problem may start with a "*** in database main ***" line; keep one line per problem.
            if (p.rfind("*** in database", 0) == 0)
                p.erase(0, p.find('\n') == std::string::npos ? p.size() : p.find('\n') + 1);
            std::replace(p.begin(), p.end(), '\n', ' ');
            if (!p.empty()) why += (why.empty() ? "" : "; ") + p;
        }
        return damaged("integrity check failed: " + why);
    }

    long long version = 0, objects = 0;
    std::vector<std::string> table;
    if ((rc = queryInt(db, "PRAGMA user_version", version)) != SQLITE_OK ||
        (rc = queryInt(db, "SELECT count(*) FROM sqlite_master", objects)) != SQLITE_OK ||
        (rc = detail::queryTexts(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'kv'", table)) !=
            SQLITE_OK)
        return fail(rc, "cannot read its schema");
    const bool empty = objects == 0 && version == 0;
    if (!empty) {
        if (version != kSchemaVersion)
            return damaged("wrong schema: version " + std::to_string(version) + ", expected " +
                           std::to_string(kSchemaVersion));
        if (table.empty()) return damaged("wrong schema: it has no table kv");
        if (table[0] != kCreateTable) return damaged("wrong schema: its table kv is not the store's");
    }

    // Durability. A commit in WAL mode appends the transaction's pages to store.sqlite3-wal with
    // write(), the last frame marked as a commit and every frame checksummed; on the next open SQLite
    // replays the frames up to the last intact commit and ignores the rest. So:
    //  - A killed process (the phone's low-memory killer, a crash, SIGKILL) loses nothing it had
    //    committed: once write() has returned, the bytes are in the kernel's page cache, which the
    //    process's death does not touch, and they reach the disk anyway. A kill in the middle of a
    //    commit leaves a transaction without its commit frame, which the replay drops whole.
    //  - With synchronous=NORMAL a commit does not fsync; the WAL is synced before each checkpoint
    //    and the database after it. A power loss or kernel crash can therefore lose the last commits
    //    since then, but the checksums stop the replay at the last intact one: the file is never
    //    corrupted, it only goes back in time. FULL would fsync at every frame that writes, which is
    //    a frame hitch on phone flash; save() syncs explicitly for the writes that must survive that.
    std::vector<std::string> mode;
    if ((rc = detail::queryTexts(db, "PRAGMA journal_mode = WAL", mode)) != SQLITE_OK)
        return fail(rc, "cannot set its journal mode");
    wal = !mode.empty() && sqlite3_stricmp(mode[0].c_str(), "wal") == 0;
    if ((rc = detail::exec(db, wal ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL")) != SQLITE_OK)
        return fail(rc, "cannot set its sync mode");
    if (!wal) {
        // Where WAL is not possible (no shared memory on this file system), a rollback journal with a
        // sync at every commit is just as safe, only slower.
        report(LogLevel::Warning, "store: '" + filePath + "' cannot use a write-ahead log (journal mode " +
                                      (mode.empty() ? std::string("?") : mode[0]) + "); every commit is synced");
    }

    if (empty) {
        const std::string create = std::string("BEGIN IMMEDIATE; ") + kCreateTable +
                                   "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + "; COMMIT;";
        if ((rc = detail::exec(db, create.c_str())) != SQLITE_OK) return fail(rc, "cannot create its table");
    }

    {
        detail::Statement s;
        if ((rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM kv", -1, &s.stmt, nullptr)) != SQLITE_OK)
            return fail(rc, "cannot read its keys");
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            std::string key = detail::columnText(s.stmt, 0);
            std::string type = detail::columnText(s.stmt, 1);
            int kind = sqlite3_column_type(s.stmt, 2);
            if (type == "int" && kind == SQLITE_INTEGER) {
                sqlite3_int64 v = sqlite3_column_int64(s.stmt, 2);
                if (v < INT_MIN || v > INT_MAX)
                    return damaged("wrong schema: key '" + key + "' holds an int out of range");
                values[key] = static_cast<int>(v);
            } else if (type == "float" && kind == SQLITE_FLOAT) {
                // The float was widened to a double when written; narrowing it back is exact.
                values[key] = static_cast<float>(sqlite3_column_double(s.stmt, 2));
            } else if (type == "float" && kind == SQLITE_NULL) {
                // SQLite stores a NaN as NULL.
                values[key] = std::numeric_limits<float>::quiet_NaN();
            } else if (type == "string" && kind == SQLITE_TEXT) {
                values[key] = detail::columnText(s.stmt, 2);
            } else {
                return damaged("wrong schema: key '" + key + "' holds a value of the wrong kind for type '" + type +
                               "'");
            }
        }
        if (rc != SQLITE_DONE) return fail(rc, "cannot read its keys");
    }

    if ((rc = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv (key, type, value) VALUES (?1, ?2, ?3)", -1, &putStmt,
                                 nullptr)) != SQLITE_OK ||
        (rc = sqlite3_prepare_v2(db, "DELETE FROM kv WHERE key = ?1", -1, &deleteStmt, nullptr)) != SQLITE_OK)
        return fail(rc, "cannot prepare its statements");

    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // A frame must not wait for a lock at all: a commit that finds the file busy gives up at once and
    // is retried on a later frame (waiting even 50 ms a frame would drop the game to 20 frames a second).
    sqlite3_busy_timeout(db, 0);
    report(LogLevel::Debug, "store: opened '" + filePath + "' with " + std::to_string(values.size()) + " keys");
    return Attempt{};
}

void SqliteStore::closeDb(bool checkpoint) {
    sqlite3_finalize(putStmt);
    sqlite3_finalize(deleteStmt);
    putStmt = deleteStmt = nullptr;
    if (!db) return;
    if (!checkpoint) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db);
    db = nullptr;
}

bool SqliteStore::moveAside(std::string& error) {
    std::string base;
    for (int n = 1; n < 100000 && base.empty(); ++n) {
        std::string candidate = filePath + ".damaged-" + std::to_string(n);
        bool taken = detail::exists(candidate);
        for (const char* suffix : detail::kSidecars) taken = taken || detail::exists(candidate + suffix);
        if (!taken) base = candidate;
    }
    if (base.empty()) {
        error = "no free name for it";
        return false;
    }
    std::error_code ec;
    if (detail::exists(filePath)) {
        fs::rename(filePath, base, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
    }
    // The sidecars keep SQLite's naming (NAME-wal), so the moved file opens with its journal.
    for (const char* suffix : detail::kSidecars) {
        std::string from = filePath + suffix;
        if (!detail::exists(from)) continue;
        fs::rename(from, base + suffix, ec);
        if (ec) fs::remove(from, ec);
        if (detail::exists(from)) {
            error = "cannot move or remove '" + from + "'";
            return false;
        }
    }
    setAside = base;
    return true;
}

bool SqliteStore::restoreFromBackup(std::string& why) {
    const std::string source = backupPath();
    if (!detail::exists(source)) return false;
    sqlite3* backup = nullptr;
    int rc = sqlite3_open_v2(source.c_str(), &backup, SQLITE_OPEN_READONLY, nullptr);
    std::vector<std::string> problems;
    if (rc == SQLITE_OK) rc = detail::queryTexts(backup, "PRAGMA integrity_check", problems, 1);
    if (rc != SQLITE_OK || problems.size() != 1 || problems[0] != "ok") {
        why = "the backup '" + source + "' is damaged too";
        sqlite3_close_v2(backup);
        return false;
    }
    sqlite3* restoredDb = nullptr;
    rc = sqlite3_open_v2(filePath.c_str(), &restoredDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) rc = detail::copyDatabase(backup, restoredDb, why);
    sqlite3_close_v2(restoredDb);
    sqlite3_close_v2(backup);
    if (rc != SQLITE_OK) {
        why = "the backup '" + source + "' cannot be copied (" + why + ")";
        std::error_code ec;
        fs::remove(filePath, ec);
        for (const char* suffix : detail::kSidecars) fs::remove(filePath + suffix, ec);
        return false;
    }
    return true;
}

}  // namespace engine
