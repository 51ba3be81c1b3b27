// Writing the store: values kept in memory and queued, committed once a frame with retries while
// the disk refuses, synced on save, and the backup copy taken at level ends and on a clean close.
#include "engine/SqliteStore.h"

#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "engine/SqliteDetail.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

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
        detail::exec(out, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF");
        rc = detail::copyDatabase(db, out, why);
        // The copy took the journal mode of the original (a write-ahead log); as a plain file it
        // opens read-only when it is restored, with no sidecars.
        if (rc == SQLITE_OK) detail::exec(out, "PRAGMA journal_mode = DELETE");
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
        if (detail::exec(db, sql) == SQLITE_OK) return true;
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
        if (!sqlite3_get_autocommit(db)) detail::exec(db, "ROLLBACK");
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
            } else if (backupWanted || detail::exists(backupPath())) {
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
