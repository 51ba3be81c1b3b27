// The durable key-value store: a KeyValueStore kept in an SQLite file (dir/store.sqlite3).
//
// Reads come from an in-memory copy of every key, so they cost a map lookup. Writes change that copy
// at once and are queued; endFrame() commits the queued writes of the frame in one transaction and
// save() commits at once, so a write is durable at the latest at the end of the frame it was made in.
//
// A commit never waits for a lock: when another program holds the file, or the disk is full or
// the file read-only, the writes stay queued and are retried on later frames (less and less often
// while the problem lasts, at once on save()), so that a frame keeps its pace.
//
// keepBackup() (at each level end) and a clean close copy the database with SQLite's online backup
// to store.sqlite3.backup. open() never fails and never throws: a damaged file is moved aside
// (store.sqlite3.damaged-N) and the progress of the backup is restored, or, without a usable
// backup, the game starts with an empty store; when no file can be created at all, the store keeps
// its keys in memory only. All of it is written to the Log, and what the player should know is
// kept as notices (takeNotices). See docs/store.md.
//
// Not thread-safe: use it from the thread that runs the frame loop. The Log must outlive the store.
#pragma once

#include "engine/DurableStore.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Where the game keeps its data unless told otherwise: $XDG_DATA_HOME/aisle when XDG_DATA_HOME is
// set to an absolute path, else $HOME/.local/share/aisle (the home directory from the password
// database when HOME is unset or empty; "aisle-data" in the working directory when there is none).
std::string defaultDataDir();

class SqliteStore : public CachedStore {
public:
    // Opens or creates dir/store.sqlite3, creating dir if needed. Never returns null. log may be null.
    static std::unique_ptr<SqliteStore> open(const std::string& dir, Log* log);

    // Commits what is still queued and closes the file.
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    void setInt(const std::string& key, int value) override;
    void setFloat(const std::string& key, float value) override;
    void setString(const std::string& key, const std::string& value) override;
    void deleteKey(const std::string& key) override;
    void deleteAll() override;
    // Commits the queued writes now and also syncs them to the disk, so they survive a power loss.
    void save() override;
    // Commits the writes queued since the last commit, in one transaction (nothing when none).
    void endFrame() override;
    // The backup is taken after the next commit (at the latest at the end of this frame); when the
    // file is busy it is taken as soon as a commit gets through.
    void keepBackup() override;

    // The backup file (dir/store.sqlite3.backup), whether or not there is one.
    std::string backupPath() const { return filePath + ".backup"; }
    // Whether open() found the main file damaged and restored the backup into its place.
    bool restoredFromBackup() const { return restored; }

    // False when no file could be used and the keys live in memory only.
    bool persistent() const { return db != nullptr; }
    // The database file (dir/store.sqlite3), whether or not it is in use.
    const std::string& path() const { return filePath; }
    // Where a damaged file found at open was moved to; empty when none was.
    const std::string& damagedPath() const { return setAside; }
    // Writes made but not committed yet.
    size_t pendingWrites() const { return pending.size() + (pendingDeleteAll ? 1 : 0); }

private:
    SqliteStore(std::string path, Log* log);

    enum class Outcome { Ok, Damaged, Unavailable };
    struct Attempt {
        Outcome outcome = Outcome::Ok;
        std::string reason;
    };

    Attempt tryOpen();
    void closeDb(bool checkpoint);
    bool moveAside(std::string& error);
    bool commit();
    // A commit when one is due: at once normally, after a wait that grows while commits fail.
    bool commitWhenDue();
    bool takeBackup(std::string& why);
    bool restoreFromBackup(std::string& why);
    void queue(const std::string& key, std::optional<StoreValue> value);
    void report(LogLevel level, const std::string& text) const { reportTo(log, level, text); }

    std::string filePath;
    std::string setAside;
    Log* log = nullptr;
    sqlite3* db = nullptr;
    sqlite3_stmt* putStmt = nullptr;
    sqlite3_stmt* deleteStmt = nullptr;
    // Queued writes: a value to store, or nullopt for a delete. Applied after pendingDeleteAll.
    std::map<std::string, std::optional<StoreValue>> pending;
    bool pendingDeleteAll = false;
    bool wal = false;       // WAL journal (else a rollback journal with synchronous=FULL)
    bool unsynced = false;  // commits made since the last sync to disk
    RetryPace retries;      // failing commits are logged once until one succeeds
    bool backupWanted = false;
    bool restored = false;
};

}  // namespace engine
