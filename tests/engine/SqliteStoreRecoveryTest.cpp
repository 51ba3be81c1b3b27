// The durable store when its file fails it: damaged files set aside (and the backup of the last
// level end), an unwritable directory and the in-memory fallback, the data directory, a busy file, a
// failing disk and a read-only file.
#include "engine/SqliteStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "tests/support/StoreFiles.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;
using namespace test_support;

namespace {

// Replaces the whole content of the file. The stream closes on return, so a store opened next sees
// all the bytes.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The fixed seed gives the same bytes on each run, so a damaged file is damaged in the same way
// every time.
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xff);
    return s;
}

// Opens a store over a file that must be set aside and checks the move, the message and the fresh store.
void expectSetAsideAndFresh(const StoreDir& dir, const std::string& original, const std::string& asideName,
                            const std::string& reasonFragment) {
    const std::string aside = (dir.path() / asideName).string();
    {
        // The inner scope ends the first store before the files are read back, so its destructor
        // has committed and closed them by then.
        Log log;
        auto store = SqliteStore::open(dir.str(), &log);
        ASSERT_TRUE(store->persistent()) << logText(log);
        EXPECT_EQ(store->damagedPath(), aside);
        EXPECT_TRUE(hasErrorWith(log, {dir.store(), aside, reasonFragment})) << logText(log);
        // Nothing is salvaged from the damaged file: the store starts empty.
        EXPECT_TRUE(store->snapshot().empty());
        store->setInt("fresh", 7);
        store->save();
    }
    // Read after the fresh store has written, which also shows that those writes did not go into
    // the file set aside.
    EXPECT_EQ(readBytes(aside), original) << "the set-aside file has other bytes than the damaged one";
    // The second open must find an ordinary store: no new move, no error, and the value written
    // above. Recovery thus happens once and not at every start.
    Log log;
    auto store = SqliteStore::open(dir.str(), &log);
    ASSERT_TRUE(store->persistent()) << logText(log);
    EXPECT_TRUE(store->damagedPath().empty());
    EXPECT_EQ(errorCount(log), 0) << logText(log);
    EXPECT_EQ(store->getInt("fresh"), 7);
}

TEST(SqliteStore, DamagedFilesAreSetAsideAndAFreshStoreWorks) {
    {
        SCOPED_TRACE("garbage bytes, with a WAL file and an older set-aside file");
        StoreDir dir;
        const std::string garbage = "definitely not SQLite\n" + randomBytes(8192, 1);
        const std::string walGarbage = randomBytes(1500, 2);
        writeBytes(dir.store(), garbage);
        // The WAL file has to move along under the matching name; left in place it would lie
        // beside the fresh store as if it belonged to it.
        writeBytes(dir.store() + "-wal", walGarbage);
        // Number 1 is taken, so the store must pick damaged-2 and leave the older file untouched.
        writeBytes(dir.store() + ".damaged-1", "older");
        expectSetAsideAndFresh(dir, garbage, "store.sqlite3.damaged-2", "not a database");
        EXPECT_EQ(readBytes(dir.store() + ".damaged-2-wal"), walGarbage);
        EXPECT_EQ(readBytes(dir.store() + ".damaged-1"), "older");
    }
    {
        SCOPED_TRACE("a real store cut short");
        StoreDir dir;
        {
            Log log;
            auto store = SqliteStore::open(dir.str(), &log);
            // 400 values of 200 characters make at least 80,000 bytes, more than the 65,536
            // asserted below, so the cut removes real content. The writes are committed when the
            // store is destroyed.
            for (int i = 0; i < 400; ++i) store->setString("key_" + std::to_string(i), std::string(200, 'a' + i % 26));
        }
        std::string bytes = readBytes(dir.store());
        ASSERT_GT(bytes.size(), 16u * 4096u);
        // With no WAL left after the clean close, all the data is in the main file and cutting
        // that file damages the whole store.
        ASSERT_FALSE(fs::exists(dir.store() + "-wal"));
        // With 4096-byte pages, half the file is a multiple of 2048, so 1000 bytes more puts the
        // cut inside a page instead of at its edge.
        const std::string truncated = bytes.substr(0, bytes.size() / 2 + 1000);
        writeBytes(dir.store(), truncated);
        expectSetAsideAndFresh(dir, truncated, "store.sqlite3.damaged-1", "");
    }
    {
        SCOPED_TRACE("a real store that reads fine but fails the integrity check");
        StoreDir dir;
        {
            Log log;
            auto store = SqliteStore::open(dir.str(), &log);
            store->setInt("coins", 120);
        }
        std::string bytes = readBytes(dir.store());
        // An SQLite header takes 100 bytes, so byte 39 exists and lies inside it.
        ASSERT_GE(bytes.size(), 100u);
        bytes[39] = 7;  // the header's count of free pages (big-endian at 36), which has none
        writeBytes(dir.store(), bytes);
        // An ordinary read still succeeds, so opening and querying would not reveal this damage;
        // only the integrity check does.
        ASSERT_EQ(rawQuery(dir.store(), "SELECT value FROM kv WHERE key = 'coins'"), "120");
        expectSetAsideAndFresh(dir, bytes, "store.sqlite3.damaged-1", "integrity check failed: Main freelist");
    }
    {
        SCOPED_TRACE("a database of another schema");
        StoreDir dir;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir.store().c_str(), &db), SQLITE_OK);
        // A valid database that even has a kv table, but with the value column declared as TEXT.
        // It has to be refused for its schema, not for damage.
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE kv (key TEXT PRIMARY KEY, value TEXT); PRAGMA user_version = 1;"
                               "INSERT INTO kv VALUES ('a', 'b');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Closed before its bytes are read, so the file is complete and no other connection is
        // open when the store moves it.
        sqlite3_close(db);
        expectSetAsideAndFresh(dir, readBytes(dir.store()), "store.sqlite3.damaged-1", "wrong schema");
    }
}

// Runs the usual operations against a store without a file, so a caller needs no special handling
// for the fallback.
void expectMemoryStoreWorks(KeyValueStore& store) {
    store.setInt("i", 3);
    store.setFloat("f", 0.25f);
    store.setString("s", "text");
    // With nowhere to write, ending the frame and saving must still leave the values readable.
    store.endFrame();
    store.save();
    EXPECT_EQ(store.getInt("i"), 3);
    EXPECT_EQ(store.getFloat("f"), 0.25f);
    EXPECT_EQ(store.getString("s"), "text");
    // The key holds a text, so reading it as an int gives the fallback instead of a conversion.
    EXPECT_EQ(store.getInt("s", -1), -1);
    store.deleteKey("i");
    EXPECT_FALSE(store.hasKey("i"));
    // Three keys were set and one deleted, which leaves f and s.
    EXPECT_EQ(store.snapshot().size(), 2u);
    store.deleteAll();
    EXPECT_TRUE(store.snapshot().empty());
}

TEST(SqliteStore, UnwritableDirectoryFallsBackToMemory) {
    {
        SCOPED_TRACE("the directory cannot be created (a file is in the way)");
        StoreDir dir;
        // A regular file where a directory is needed makes the creation fail for root too, so this
        // case needs no child process.
        writeBytes((dir.path() / "blocker").string(), "x");
        const std::string dataDir = (dir.path() / "blocker" / "aisle").string();
        Log log;
        auto store = SqliteStore::open(dataDir, &log);
        EXPECT_FALSE(store->persistent());
        EXPECT_TRUE(hasErrorWith(log, {dataDir, "memory"})) << logText(log);
        expectMemoryStoreWorks(*store);
    }
    {
        SCOPED_TRACE("the directory exists but is read-only");
        StoreDir dir;
        const fs::path readOnly = dir.path() / "ro";
        fs::create_directories(readOnly);
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        // Root ignores permissions, so the check runs in a child that is an ordinary user.
        pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            // Groups go first, then the group id, then the user id, because giving up the user id
            // first would take away the right to change the others. Exit status 77 tells the
            // parent that the privileges could not be dropped.
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
            Log log;
            auto store = SqliteStore::open(readOnly.string(), &log);
            // The child leaves through _exit everywhere, so the objects it copied from the parent,
            // the StoreDir among them, are not destroyed a second time.
            if (store->persistent()) _exit(10);
            if (!hasErrorWith(log, {(readOnly / "store.sqlite3").string(), "memory"})) _exit(11);
            store->setInt("i", 3);
            store->endFrame();
            store->save();
            if (store->getInt("i") != 3) _exit(12);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // A child that crashed has no exit status, so this has to hold before WEXITSTATUS means
        // anything.
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop root privileges here";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10: persistent, 11: no error logged, 12: value lost";
        EXPECT_FALSE(fs::exists(readOnly / "store.sqlite3"));
    }
}

TEST(SqliteStore, DefaultDataDirFollowsXdg) {
    // Copies the value, because the pointer from getenv may not survive the setenv calls below.
    // nullopt keeps an unset variable apart from an empty one.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(defaultDataDir(), "/data/xdg/aisle");
    // An empty value counts as unset and leads to the path under HOME.
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(defaultDataDir(), "/home/player/.local/share/aisle");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(defaultDataDir(), "/home/player/.local/share/aisle");
    setenv("XDG_DATA_HOME", "relative/dir", 1);  // XDG rules ignore a relative path
    EXPECT_EQ(defaultDataDir(), "/home/player/.local/share/aisle");
    // Removes a variable that was not set before instead of leaving it empty, so later tests in
    // this process see the original environment.
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
        else
            unsetenv(name);
    };
    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);
}

bool hasWarningWith(const Log& log, const std::string& fragment) {
    for (const LogLine& line : log.lines())
        if (line.level == LogLevel::Warning && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

// Runs `body` in a child process and returns its exit status (what it returns), or -1 when it died.
int inChild(const std::function<int()>& body) {
    // The child passes the result straight to _exit. Locals of body are destroyed when it returns,
    // so a store opened there closes normally, while the parent's objects are left alone. A body
    // that calls _exit itself skips its own destructors as well.
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    // The fork result is tested first, since waitpid with -1 would wait for any child.
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(SqliteStore, ABusyFileDefersCommitsWithoutLosingThem) {
    StoreDir dir;
    Log log;
    auto store = SqliteStore::open(dir.str(), &log);
    store->setInt("coins", 1);
    store->endFrame();

    // Another program takes the write lock and keeps it over many frames.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.store().c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int frame = 0; frame < 200; ++frame) {
        // The last frame writes 2 + 199 = 201, the value expected from the queue now and from the
        // file later.
        store->setInt("coins", 2 + frame);
        store->endFrame();
    }
    EXPECT_GT(store->pendingWrites(), 0u);
    EXPECT_EQ(store->getInt("coins"), 201) << "reads see the queued writes";
    // A held lock is reported as a warning; the error level is kept for a file that really fails.
    EXPECT_EQ(errorCount(log), 0) << "a busy file is not broken: " << logText(log);
    EXPECT_TRUE(hasWarningWith(log, "retried on later frames")) << logText(log);
    EXPECT_TRUE(store->takeNotices().empty())
        << "a lock another program holds for a moment is not the player's concern";
    // Releases the lock, so the next retry can commit.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    // Retries are spaced while the lock lasts, but never more than 64 frames apart.
    for (int frame = 0; frame < 65 && store->pendingWrites() > 0; ++frame) store->endFrame();
    EXPECT_EQ(store->pendingWrites(), 0u);
    // Read through a separate connection, so the value has reached the file and does not merely
    // sit in the store's memory.
    EXPECT_EQ(rawQuery(dir.store(), "SELECT value FROM kv WHERE key = 'coins'"), "201");
    EXPECT_TRUE(hasWarningWith(log, "work again")) << logText(log);
}

TEST(SqliteStore, AFailingDiskIsToldOnceAndTheWritesAreRetriedUntilTheyGoThrough) {
    StoreDir dir;
    // A file size limit stands in for a full disk: SQLite's writes past it fail.
    int status = inChild([&] {
        // The default action of SIGXFSZ ends the process; when it is ignored, the write past the
        // limit returns an error that SQLite can report.
        signal(SIGXFSZ, SIG_IGN);
        Log log;
        auto store = SqliteStore::open(dir.str(), &log);
        store->setInt("coins", 5);
        // Commits a first value while the disk still works, so the failure hits a store that is
        // already set up.
        store->save();
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        rlimit small = limit;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again later.
        small.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        // 300 KiB cannot fit below a limit of 64 KiB, so the commit of this frame has to fail.
        store->setString("outfit", std::string(300 * 1024, 'x'));
        store->setInt("coins", 6);
        // Thirty frames leave room for repeated attempts, yet they may give only one error and one
        // notice.
        for (int frame = 0; frame < 30; ++frame) store->endFrame();
        if (store->pendingWrites() == 0) return 10;
        if (errorCount(log) != 1) return 11;
        auto notices = store->takeNotices();
        if (notices.size() != 1 || notices[0].find("cannot be saved") == std::string::npos) return 12;
        // The failed commit must not drop the queue: reads still give the newer 6, not the 5 in
        // the file.
        if (store->getInt("coins") != 6) return 13;
        // Stands for space being freed; from here on the queued writes can go through.
        setrlimit(RLIMIT_FSIZE, &limit);
        for (int frame = 0; frame < 65 && store->pendingWrites() > 0; ++frame) store->endFrame();
        if (store->pendingWrites() != 0) return 14;
        // The first notice was taken above, so anything here would be a second message about the
        // same failure.
        if (!store->takeNotices().empty()) return 15;
        return 0;
    });
    EXPECT_EQ(status, 0) << "10: nothing failed, 11: not one error, 12: no notice, 13: value lost, 14: never saved, "
                            "15: told twice";
    EXPECT_EQ(rawQuery(dir.store(), "SELECT value FROM kv WHERE key = 'coins'"), "6");
}

TEST(SqliteStore, ADamagedFileFallsBackToTheBackupOfTheLastLevelEnd) {
    StoreDir dir;
    const std::string backup = dir.store() + ".backup";
    {
        Log log;
        auto store = SqliteStore::open(dir.str(), &log);
        store->setInt("LevelNo", 4);
        // Only asks for a backup. It is made at the end of the frame, so it includes the LevelNo
        // set just before.
        store->keepBackup();
        EXPECT_FALSE(fs::exists(backup)) << "taken once the frame's writes are in";
        store->endFrame();
        ASSERT_TRUE(fs::exists(backup));
        EXPECT_EQ(rawQuery(backup, "SELECT value FROM kv WHERE key = 'LevelNo'"), "4");
    }
    // Progress after the level end, then the process dies without closing; the file is then damaged.
    ASSERT_EQ(inChild([&]() -> int {
                  Log log;
                  auto store = SqliteStore::open(dir.str(), &log);
                  store->setInt("LevelNo", 5);
                  // Commits 5 to the store but not to the backup, which still holds 4. The two
                  // values tell later which file was read.
                  store->endFrame();
                  _exit(0);  // no destructor, so no backup refresh
              }),
              0);
    writeBytes(dir.store(), "damaged " + randomBytes(4096, 3));
    {
        Log log;
        auto store = SqliteStore::open(dir.str(), &log);
        ASSERT_TRUE(store->persistent()) << logText(log);
        EXPECT_TRUE(store->restoredFromBackup());
        // The 5 committed after the level end is lost with the damaged file; the store goes back
        // to the last backup, not to an empty state.
        EXPECT_EQ(store->getInt("LevelNo"), 4) << "the progress of the last level end";
        // The message names all three files: the store, where the damaged one went, and the backup
        // used.
        EXPECT_TRUE(hasErrorWith(log, {dir.store(), store->damagedPath(), backup})) << logText(log);
        auto notices = store->takeNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("restored"), std::string::npos) << notices[0];
        EXPECT_TRUE(store->takeNotices().empty()) << "told once";
        // Committed by the destructor at the end of the scope, which also brings the backup up to
        // 6.
        store->setInt("LevelNo", 6);
    }
    // A clean close refreshed the backup; with the backup damaged too, the game starts afresh.
    EXPECT_EQ(rawQuery(backup, "SELECT value FROM kv WHERE key = 'LevelNo'"), "6");
    writeBytes(dir.store(), "damaged again " + randomBytes(4096, 4));
    // Both copies are unreadable now, so neither 6 nor any older value can come back.
    writeBytes(backup, "and the backup " + randomBytes(4096, 5));
    Log log;
    auto store = SqliteStore::open(dir.str(), &log);
    // Losing both files still ends in a working store on disk, not in the memory fallback.
    ASSERT_TRUE(store->persistent()) << logText(log);
    EXPECT_FALSE(store->restoredFromBackup());
    EXPECT_TRUE(store->snapshot().empty());
    EXPECT_TRUE(hasErrorWith(log, {"started with an empty store", "damaged too"})) << logText(log);
    auto notices = store->takeNotices();
    // Two damaged files, but a single notice for the player.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("could not be restored"), std::string::npos) << notices[0];
}

TEST(SqliteStore, AReadOnlyFileIsLeftAsItIsAndThePlayerIsTold) {
    StoreDir dir;
    {
        Log log;
        // The temporary store is destroyed at the end of this statement, which commits the value
        // and closes the file before its permissions change.
        SqliteStore::open(dir.str(), &log)->setInt("LevelNo", 7);
    }
    // The directory stays writable for everyone, so moving the file aside would be possible; that
    // it stays is then the store's own decision.
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir.store(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Root ignores permissions, so the check runs in a child that is an ordinary user.
    int status = inChild([&] {
        // Returned rather than passed to _exit, since inChild turns the result into the exit
        // status.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) return 77;
        Log log;
        auto store = SqliteStore::open(dir.str(), &log);
        // A file that cannot be written is not a damaged one, so it must keep its name and place.
        if (!store->damagedPath().empty()) return 10;
        if (!hasErrorWith(log, {"read-only", "memory"})) return 11;
        if (store->takeNotices().size() != 1) return 12;
        return 0;
    });
    if (status == 77) GTEST_SKIP() << "cannot drop root privileges here";
    EXPECT_EQ(status, 0) << "10: moved aside as damaged, 11: not reported, 12: player not told";
    // The file is still readable under its own name and holds the value written before it became
    // read-only.
    EXPECT_EQ(rawQuery(dir.store(), "SELECT value FROM kv WHERE key = 'LevelNo'"), "7");
}

}  // namespace
