// One game per data directory: a second lock on the directory is refused, in this process or in
// another, and the lock is free again once its holder lets go or dies.
#include "engine/DataDirLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

using namespace engine;
namespace fs = std::filesystem;

namespace {

TEST(DataDirLock, ASecondGameOnTheDirectoryIsRefusedUntilTheFirstIsGone) {
    const fs::path dir = fs::temp_directory_path() / ("aisle-lock-test-" + std::to_string(getpid())) / "data";
    fs::remove_all(dir.parent_path());
    std::string error;
    auto first = DataDirLock::acquire(dir.string(), error);
    ASSERT_TRUE(first) << error;
    EXPECT_TRUE(fs::exists(dir / "aisle.lock")) << "the directory is made when missing";

    EXPECT_FALSE(DataDirLock::acquire(dir.string(), error)) << "a second lock in the same process";
    EXPECT_NE(error.find("in use by another game"), std::string::npos) << error;
    EXPECT_NE(error.find("process " + std::to_string(getpid())), std::string::npos) << error;
    EXPECT_NE(error.find(dir.string()), std::string::npos) << error;

    // Another process is refused as well, and the lock passes on once this one lets go.
    pid_t child = fork();
    if (child == 0) {
        std::string why;
        _exit(DataDirLock::acquire(dir.string(), why) ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process got the lock";
    first.reset();
    EXPECT_TRUE(DataDirLock::acquire(dir.string(), error)) << error;

    // A holder that dies without letting go (killed) leaves the directory free.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    child = fork();
    if (child == 0) {
        std::string why;
        auto held = DataDirLock::acquire(dir.string(), why);
        char c = held ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    EXPECT_FALSE(DataDirLock::acquire(dir.string(), error));
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    EXPECT_TRUE(DataDirLock::acquire(dir.string(), error)) << error;
    close(ready[0]);
    close(ready[1]);
    fs::remove_all(dir.parent_path());
}

}  // namespace
