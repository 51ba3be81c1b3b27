#include "engine/DataDirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace engine {

namespace fs = std::filesystem;

std::unique_ptr<DataDirLock> DataDirLock::acquire(const std::string& dir, std::string& error) {
    std::error_code ec;
    if (dir.empty()) {
        error = "no data directory given";
        return nullptr;
    }
    fs::create_directories(dir, ec);
    std::string file = (fs::path(dir) / "aisle.lock").string();
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        // A directory the game cannot write to cannot hold its progress either; the store says so
        // on its own, so an unwritable directory is not a second game.
        if (errno == EACCES || errno == EROFS) return std::unique_ptr<DataDirLock>(new DataDirLock(-1, file));
        error = "cannot make the lock file '" + file + "' (" + std::strerror(errno) + ")";
        return nullptr;
    }
    // flock, not fcntl locks: it belongs to this open file, so it is held until the descriptor closes
    // (at exit or when the process dies, however it dies) and a second acquire in the same process
    // is refused as well.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int why = errno;
        char buffer[32] = {};
        ssize_t n = ::pread(fd, buffer, sizeof buffer - 1, 0);
        std::string holder = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
        while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
        ::close(fd);
        if (why == EWOULDBLOCK) {
            error = "the data directory '" + dir + "' is in use by another game" +
                    (holder.empty() ? std::string() : " (process " + holder + ")") +
                    "; only one game at a time can play on one data directory";
        } else {
            error = "cannot lock '" + file + "' (" + std::strerror(why) + ")";
        }
        return nullptr;
    }
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
        (void)written;  // the process id only makes the refusal message clearer
    }
    return std::unique_ptr<DataDirLock>(new DataDirLock(fd, file));
}

DataDirLock::~DataDirLock() {
    if (fd >= 0) ::close(fd);
}

}  // namespace engine
