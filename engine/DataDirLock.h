// One data directory, one game: an advisory lock on DIR/aisle.lock, held for as long as the lock
// object lives (the life of the process that plays). Two games on one directory would each work
// on their own copy of the store and the last writer would win key by key; the second is refused
// at launch instead.
#pragma once

#include <memory>
#include <string>

namespace engine {

class DataDirLock {
public:
    // The lock, or null with `error` saying why not: another process holds it (naming its process
    // id when it wrote one) or the lock file cannot be made. Creates the directory when needed.
    static std::unique_ptr<DataDirLock> acquire(const std::string& dir, std::string& error);
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    const std::string& path() const { return file; }

private:
    DataDirLock(int fd, std::string file) : fd(fd), file(std::move(file)) {}
    int fd = -1;
    std::string file;
};

}  // namespace engine
