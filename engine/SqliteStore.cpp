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

// Sidecar files SQLite keeps next to a database; they are moved aside together with it.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

std::string columnText(sqlite3_stmt* stmt, int column) {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    int bytes = sqlite3_column_bytes(stmt, column);
    return text ? std::string(text, static_cast<size_t>(bytes)) : std::string();
}

// Runs a statement and collects the first column of up to maxRows rows as text.
int queryTexts(sqlite3* db, const char* sql, std::vector<std::string>& rows, size_t maxRows = 1) {
    Statement s;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
        if (rows.size() < maxRows) rows.push_back(columnText(s.stmt, 0));
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int queryInt(sqlite3* db, const char* sql, long long& out) {
    std::vector<std::string> rows;
    int rc = queryTexts(db, sql, rows);
    if (rc == SQLITE_OK) out = rows.empty() ? 0 : std::atoll(rows[0].c_str());
    return rc;
}

bool exists(const std::string& path) {
    std::error_code ec;
    auto st = fs::symlink_status(path, ec);
    // When the status cannot be read, assume something is there: never overwrite by accident.
    return ec ? ec != std::errc::no_such_file_or_directory : st.type() != fs::file_type::not_found;
}

const char* typeName(const StoreValue& v) {
    switch (v.index()) {
        case 0:
            return "int";
        case 1:
            return "float";
        default:
            return "string";
    }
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
        if (!exists(s.filePath)) {
            bool stray = false;
            for (const char* suffix : kSidecars) stray = stray || exists(s.filePath + suffix);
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
    const bool existed = exists(filePath);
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
    rc = queryTexts(db, "PRAGMA integrity_check", problems, 4);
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
        (rc = queryTexts(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'kv'", table)) != SQLITE_OK)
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
    if ((rc = queryTexts(db, "PRAGMA journal_mode = WAL", mode)) != SQLITE_OK)
        return fail(rc, "cannot set its journal mode");
    wal = !mode.empty() && sqlite3_stricmp(mode[0].c_str(), "wal") == 0;
    if ((rc = exec(db, wal ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL")) != SQLITE_OK)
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
        if ((rc = exec(db, create.c_str())) != SQLITE_OK) return fail(rc, "cannot create its table");
    }

    {
        Statement s;
        if ((rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM kv", -1, &s.stmt, nullptr)) != SQLITE_OK)
            return fail(rc, "cannot read its keys");
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            std::string key = columnText(s.stmt, 0);
            std::string type = columnText(s.stmt, 1);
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
                values[key] = columnText(s.stmt, 2);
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
        bool taken = exists(candidate);
        for (const char* suffix : kSidecars) taken = taken || exists(candidate + suffix);
        if (!taken) base = candidate;
    }
    if (base.empty()) {
        error = "no free name for it";
        return false;
    }
    std::error_code ec;
    if (exists(filePath)) {
        fs::rename(filePath, base, ec);
        if (ec) {
            error = ec.message();
            return false;
        }
    }
    // The sidecars keep SQLite's naming (NAME-wal), so the moved file opens with its journal.
    for (const char* suffix : kSidecars) {
        std::string from = filePath + suffix;
        if (!exists(from)) continue;
        fs::rename(from, base + suffix, ec);
        if (ec) fs::remove(from, ec);
        if (exists(from)) {
            error = "cannot move or remove '" + from + "'";
            return false;
        }
    }
    setAside = base;
    return true;
}

void SqliteStore::setInt(const std::string& key, int value) { queue(key, StoreValue(value)); }
void SqliteStore::setFloat(const std::string& key, float value) { queue(key, StoreValue(value)); }
void SqliteStore::setString(const std::string& key, const std::string& value) { queue(key, StoreValue(value)); }

void SqliteStore::deleteKey(const std::string& key) {
    if (values.erase(key) == 0) return;
    queue(key, std::nullopt);
}

void SqliteStore::deleteAll() {
    values.clear();
    if (!db) return;
    pending.clear();
    pendingDeleteAll = true;
}

void SqliteStore::queue(const std::string& key, std::optional<StoreValue> value) {
    if (value) {
        // The map holds what is committed plus what is queued, so an equal value needs no write: a
        // game that sets the same setting every frame does not commit every frame.
        if (!remember(key, *value)) return;
    }
    if (db) pending[key] = std::move(value);
}

void SqliteStore::endFrame() {
    if (!commitWhenDue() || !backupWanted) return;
    std::string why;
    if (takeBackup(why)) {
        backupWanted = false;
    } else if (!retries.failing()) {
        // Tried again after the next commit; said once, as a failing commit is.
        report(LogLevel::Warning, "store: cannot keep a backup of '" + filePath + "' (" + why + "); retried later");
    }
}

void SqliteStore::keepBackup() {
    if (db) backupWanted = true;
}

bool SqliteStore::commitWhenDue() {
    if ((!pending.empty() || pendingDeleteAll) && retries.waiting()) return false;
    return commit();
}

namespace {

// Copies the whole of `from` into `to` with SQLite's online backup: a consistent picture of the
// committed data, whatever the journal mode, without stopping anyone who uses `from`.
int copyDatabase(sqlite3* from, sqlite3* to, std::string& why) {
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

}  // namespace

bool SqliteStore::takeBackup(std::string& why) {
    if (!db) {
        why = "no file in use";
        return false;
    }
    // Written beside the backup and renamed over it, so that a crash mid-copy leaves the old one.
    const std::string target = backupPath();
    const std::string partial = target + ".partial";
    std::error_code ec;
    fs::remove(partial, ec);
    sqlite3* out = nullptr;
    int rc = sqlite3_open_v2(partial.c_str(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        // The copy is a single file renamed into place: it needs no journal, and no sync that would
        // hold the frame up.
        exec(out, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
        rc = copyDatabase(db, out, why);
        // The copy took the journal mode of the original (a write-ahead log); as a plain file it
        // opens read-only when it is restored, with no sidecars.
        if (rc == SQLITE_OK) exec(out, "PRAGMA journal_mode = DELETE");
    } else {
        why = out ? sqlite3_errmsg(out) : sqlite3_errstr(rc);
    }
    sqlite3_close_v2(out);
    if (rc == SQLITE_OK) {
        fs::rename(partial, target, ec);
        if (!ec) return true;
        why = "cannot rename '" + partial + "' (" + ec.message() + ")";
    }
    fs::remove(partial, ec);
    return false;
}

bool SqliteStore::restoreFromBackup(std::string& why) {
    const std::string source = backupPath();
    if (!exists(source)) return false;
    sqlite3* backup = nullptr;
    int rc = sqlite3_open_v2(source.c_str(), &backup, SQLITE_OPEN_READONLY, nullptr);
    std::vector<std::string> problems;
    if (rc == SQLITE_OK) rc = queryTexts(backup, "PRAGMA integrity_check", problems, 1);
    if (rc != SQLITE_OK || problems.size() != 1 || problems[0] != "ok") {
        why = "the backup '" + source + "' is damaged too";
        sqlite3_close_v2(backup);
        return false;
    }
    sqlite3* restoredDb = nullptr;
    rc = sqlite3_open_v2(filePath.c_str(), &restoredDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) rc = copyDatabase(backup, restoredDb, why);
    sqlite3_close_v2(restoredDb);
    sqlite3_close_v2(backup);
    if (rc != SQLITE_OK) {
        why = "the backup '" + source + "' cannot be copied (" + why + ")";
        std::error_code ec;
        fs::remove(filePath, ec);
        for (const char* suffix : kSidecars) fs::remove(filePath + suffix, ec);
        return false;
    }
    return true;
}

void SqliteStore::save() {
    if (!commit() || !wal || !unsynced) return;
    // A checkpoint syncs the WAL, copies it into the database and syncs that: everything committed
    // so far then survives a power loss too.
    if (sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK)
        unsynced = false;
}

bool SqliteStore::commit() {
    if (!db || (pending.empty() && !pendingDeleteAll)) return true;

    std::string why;
    auto step = [&](sqlite3_stmt* stmt) {
        int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) why = sqlite3_errmsg(db);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc == SQLITE_DONE;
    };
    auto run = [&](const char* sql) {
        if (exec(db, sql) == SQLITE_OK) return true;
        why = sqlite3_errmsg(db);
        return false;
    };

    bool ok = run("BEGIN IMMEDIATE");
    if (ok && pendingDeleteAll) ok = run("DELETE FROM kv");
    for (auto it = pending.begin(); ok && it != pending.end(); ++it) {
        const std::string& key = it->first;
        const std::optional<StoreValue>& value = it->second;
        sqlite3_stmt* stmt = value ? putStmt : deleteStmt;
        sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        if (value) {
            sqlite3_bind_text(stmt, 2, typeName(*value), -1, SQLITE_STATIC);
            if (auto* i = std::get_if<int>(&*value))
                sqlite3_bind_int(stmt, 3, *i);
            else if (auto* f = std::get_if<float>(&*value))
                sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
            else {
                const std::string& s = std::get<std::string>(*value);
                sqlite3_bind_text64(stmt, 3, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
            }
        }
        ok = step(stmt);
    }
    if (ok) ok = run("COMMIT");
    if (!ok) {
        int primary = sqlite3_extended_errcode(db) & 0xff;
        if (!sqlite3_get_autocommit(db)) exec(db, "ROLLBACK");
        if (!retries.failing()) {
            bool busy = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
            report(busy ? LogLevel::Warning : LogLevel::Error,
                   "store: cannot commit " + std::to_string(pendingWrites()) + " writes to '" + filePath + "' (" + why +
                       "); they are kept and retried on later frames");
            if (!busy) {
                const char* cause = primary == SQLITE_FULL       ? "the disk is full"
                                    : primary == SQLITE_READONLY ? "the save file cannot be written"
                                                                 : "the disk reports an error";
                notice(std::string("Your progress cannot be saved right now: ") + cause + ". The game keeps trying.");
            }
        }
        retries.failed();
        return false;
    }
    pending.clear();
    pendingDeleteAll = false;
    unsynced = wal;
    if (retries.failing()) report(LogLevel::Warning, "store: commits to '" + filePath + "' work again");
    retries.succeeded();
    return true;
}

SqliteStore::~SqliteStore() {
    try {
        if (db) {
            sqlite3_busy_timeout(db, 1000);
            size_t count = pendingWrites();
            if (!commit()) {
                report(LogLevel::Error, "store: " + std::to_string(count) + " writes to '" + filePath + "' are lost");
            } else if (backupWanted || exists(backupPath())) {
                // A clean close refreshes the backup the game keeps (a tool that only opens the store
                // leaves none behind).
                std::string why;
                if (!takeBackup(why))
                    report(LogLevel::Warning, "store: cannot keep a backup of '" + filePath + "' (" + why + ")");
            }
        }
    } catch (...) {
    }
    // Closing the last connection checkpoints the WAL into the database and removes it.
    closeDb(true);
}

std::unique_ptr<KeyValueStore> openDurableStore(const std::string& dir, Log* log) {
    return SqliteStore::open(dir, log);
}

}  // namespace engine
