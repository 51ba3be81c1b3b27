// A durable key-value store in one small JSON file (dir/store.json), for platforms without SQLite:
// the browser build keeps it in a folder that mirrors itself into IndexedDB.
//
// Reads come from an in-memory copy. Writes change the copy at once; endFrame() writes the whole
// store to dir/store.json.partial and renames it over dir/store.json, so the file on disk is always
// one whole frame's state, never half of one. save() does the same at once. After every file
// written, `persisted` runs (the browser build hands the folder to IndexedDB there), so a frame's
// writes reach the browser's own storage as soon as that frame is over.
//
// As the SQLite store: writing a value the key already holds writes nothing; a write that fails
// stays queued and is retried on later frames (less and less often while it keeps failing, at once
// on save()), and the player is told once; keepBackup() copies the file to dir/store.json.backup
// once the frame's writes are in; open() never fails: a damaged file is moved aside
// (store.json.damaged-N) and the backup restored, or the game starts afresh, and the player is
// told which. Not thread-safe. The Log must outlive the store.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/DurableStore.h"

namespace engine {

class FileStore : public CachedStore {
public:
    // Opens or creates dir/store.json, creating dir if needed. Never returns null; log may be null.
    static std::unique_ptr<FileStore> open(const std::string& dir, Log* log, std::function<void()> persisted = {});
    ~FileStore() override;
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    void setInt(const std::string& key, int value) override { put(key, value); }
    void setFloat(const std::string& key, float value) override { put(key, value); }
    void setString(const std::string& key, const std::string& value) override { put(key, value); }
    void deleteKey(const std::string& key) override;
    void deleteAll() override;
    void save() override;
    void endFrame() override;
    void keepBackup() override;

    const std::string& path() const { return filePath; }
    std::string backupPath() const { return filePath + ".backup"; }
    // Where a damaged file found at open was moved to; empty when none was.
    const std::string& damagedPath() const { return setAside; }
    bool restoredFromBackup() const { return restored; }
    bool dirty() const { return changed; }

    // The store's file text for `values`, and the values of a file text (false when it is not one).
    static std::string encode(const std::map<std::string, StoreValue>& values);
    static bool decode(const std::string& text, std::map<std::string, StoreValue>& values, std::string& why);

private:
    FileStore(std::string path, Log* log, std::function<void()> persisted);
    void load();
    bool write(std::string& why);
    void commit(bool now);
    void put(const std::string& key, const StoreValue& value) { changed = remember(key, value) || changed; }
    void report(LogLevel level, const std::string& text) const { reportTo(log, level, text); }

    std::string filePath;
    std::string setAside;
    Log* log = nullptr;
    std::function<void()> persisted;
    bool changed = false;
    bool backupWanted = false;
    bool restored = false;
    RetryPace retries;
};

}  // namespace engine
