// The durable store: typed round trips through the file, durability at the end of each frame even
// when the process is killed, damaged files set aside, and the in-memory fallback.
#include "engine/SqliteStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "tests/support/TempDir.h"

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

namespace {

// A directory of its own for one test, with the store's file name.
class TempDir : public test_support::TempDir {
public:
    TempDir() : test_support::TempDir("aisle-store-test") {}
    std::string store() const { return (path() / "store.sqlite3").string(); }
};

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xff);
    return s;
}

// Runs one statement on the file with a connection of its own and returns the first row as text.
std::string rawQuery(const std::string& path, const std::string& sql) {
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

int errorCount(const Log& log) {
    int n = 0;
    for (const LogLine& line : log.lines()) n += line.level == LogLevel::Error;
    return n;
}

bool hasErrorWith(const Log& log, const std::vector<std::string>& fragments) {
    for (const LogLine& line : log.lines()) {
        if (line.level != LogLevel::Error) continue;
        bool all = true;
        for (const std::string& f : fragments) all = all && line.text.find(f) != std::string::npos;
        if (all) return true;
    }
    return false;
}

std::string logText(const Log& log) {
    std::string s;
    for (const LogLine& line : log.lines()) s += line.text + "\n";
    return s;
}

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

TEST(SqliteStore, EveryTypeRoundTripsAcrossReopen) {
    TempDir dir;
    const std::string unicode = "Ärger über 日本語 🏃‍♀️";
    const std::string withNul("a\0b", 3);
    const std::string longText(100000, 'q');
    const std::string hostile = "'); DROP TABLE kv; --";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::map<std::string, StoreValue> before;
    {
        Log log;
        auto store = SqliteStore::open(dir.str(), &log);
        ASSERT_TRUE(store->persistent()) << logText(log);
        EXPECT_EQ(store->path(), dir.store());
        store->setInt("zero", 0);
        store->setInt("neg", -7);
        store->setInt("min", INT_MIN);
        store->setInt("max", INT_MAX);
        store->setFloat("tenth", 0.1f);
        store->setFloat("third", 1.0f / 3.0f);
        store->setFloat("negzero", -0.0f);
        store->setFloat("denormal", std::numeric_limits<float>::denorm_min());
        store->setFloat("big", std::numeric_limits<float>::max());
        store->setFloat("inf", std::numeric_limits<float>::infinity());
        store->setFloat("neginf", -std::numeric_limits<float>::infinity());
        store->setFloat("whole", 3.0f);
        store->setFloat("nan", nan);
        store->setString("empty", "");
        store->setString("unicode", unicode);
        store->setString("nul", withNul);
        store->setString("long", longText);
        store->setString(hostile, hostile);
        store->setInt("ключ 🔑", 5);
        store->setString("", "empty key");
        store->setInt(std::string("k\0ey", 4), 4);
        // Type changes across frames and within one.
        store->setInt("changes", 1);
        store->setInt("toInt", 0);
        store->setString("toInt", "was a string");
        store->setInt("gone", 1);
        store->endFrame();
        EXPECT_EQ(store->pendingWrites(), 0u);
        // Writing what is already there queues nothing.
        store->setInt("neg", -7);
        store->setFloat("nan", nan);
        store->setString("unicode", unicode);
        EXPECT_EQ(store->pendingWrites(), 0u);
        store->setFloat("changes", 2.5f);
        store->deleteKey("gone");
        store->endFrame();
        store->setString("changes", "three");
        store->setInt("toInt", 42);
        // No endFrame, no save: the destructor commits.
        before = store->snapshot();
        EXPECT_EQ(errorCount(log), 0) << logText(log);
    }
    // Each type is kept as its SQL type.
    EXPECT_EQ(rawQuery(dir.store(), "SELECT typeof(value) FROM kv WHERE key = 'neg'"), "integer");
    EXPECT_EQ(rawQuery(dir.store(), "SELECT typeof(value) FROM kv WHERE key = 'whole'"), "real");
    EXPECT_EQ(rawQuery(dir.store(), "SELECT typeof(value) FROM kv WHERE key = 'empty'"), "text");
    EXPECT_EQ(rawQuery(dir.store(), "SELECT count(*) FROM kv WHERE key = 'gone'"), "0");
    {
        Log log;
        auto store = SqliteStore::open(dir.str(), &log);
        ASSERT_TRUE(store->persistent()) << logText(log);
        EXPECT_TRUE(store->damagedPath().empty());
        EXPECT_EQ(errorCount(log), 0) << logText(log);

        EXPECT_EQ(store->getInt("zero", 9), 0);
        EXPECT_EQ(store->getInt("neg"), -7);
        EXPECT_EQ(store->getInt("min"), INT_MIN);
        EXPECT_EQ(store->getInt("max"), INT_MAX);
        EXPECT_EQ(bits(store->getFloat("tenth")), bits(0.1f));
        EXPECT_EQ(bits(store->getFloat("third")), bits(1.0f / 3.0f));
        EXPECT_EQ(bits(store->getFloat("negzero", 1.0f)), bits(-0.0f));
        EXPECT_EQ(bits(store->getFloat("denormal")), bits(std::numeric_limits<float>::denorm_min()));
        EXPECT_EQ(bits(store->getFloat("big")), bits(std::numeric_limits<float>::max()));
        EXPECT_EQ(store->getFloat("inf"), std::numeric_limits<float>::infinity());
        EXPECT_EQ(store->getFloat("neginf"), -std::numeric_limits<float>::infinity());
        EXPECT_EQ(bits(store->getFloat("whole")), bits(3.0f));
        EXPECT_TRUE(std::isnan(store->getFloat("nan")));
        EXPECT_TRUE(store->hasKey("empty"));
        EXPECT_EQ(store->getString("empty", "fallback"), "");
        EXPECT_EQ(store->getString("unicode"), unicode);
        EXPECT_EQ(store->getString("nul"), withNul);
        EXPECT_EQ(store->getString("long"), longText);
        EXPECT_EQ(store->getString(hostile), hostile);
        EXPECT_EQ(store->getInt("ключ 🔑"), 5);
        EXPECT_EQ(store->getString(""), "empty key");
        EXPECT_EQ(store->getInt(std::string("k\0ey", 4)), 4);
        EXPECT_FALSE(store->hasKey("k"));
        EXPECT_EQ(store->getString("changes"), "three");
        EXPECT_EQ(store->getInt("toInt"), 42);
        EXPECT_FALSE(store->hasKey("gone"));

        // A read with another type than the stored one returns the fallback.
        EXPECT_EQ(store->getInt("changes", -1), -1);
        EXPECT_EQ(store->getFloat("changes", 9.5f), 9.5f);
        EXPECT_EQ(store->getFloat("neg", 9.5f), 9.5f);
        EXPECT_EQ(store->getInt("tenth", 3), 3);
        EXPECT_EQ(store->getString("max", "fb"), "fb");
        EXPECT_EQ(store->getString("toInt", "fb"), "fb");
        EXPECT_EQ(store->getInt("missing", 17), 17);

        auto after = store->snapshot();
        ASSERT_EQ(after.count("nan"), 1u);
        before.erase("nan");
        after.erase("nan");
        EXPECT_TRUE(after == before);

        store->deleteAll();
        store->setInt("after", 1);
        EXPECT_FALSE(store->hasKey("zero"));
    }
    {
        Log log;
        auto store = SqliteStore::open(dir.str(), &log);
        std::map<std::string, StoreValue> expected{{"after", 1}};
        EXPECT_TRUE(store->snapshot() == expected);
    }
}

// Runs body in a child process that must end by killing itself with SIGKILL (so no destructor
// runs); exit codes of the child are its own failures.
void runChildThatKillsItself(const std::function<void()>& body) {
    pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        body();
        _exit(4);  // body returned instead of killing itself
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
}

// A child that writes frame after frame and then kills itself: every frame that ended is there,
// though nothing was saved and the store was never destroyed.
TEST(SqliteStore, FrameWritesSurviveSigkillWithoutDestructorOrSave) {
    TempDir dir;
    const int frames = 30;
    runChildThatKillsItself([&] {
        Log log;
        auto store = SqliteStore::open(dir.str(), &log);
        if (!store->persistent()) _exit(3);
        for (int f = 0; f < frames; ++f) {
            store->setInt("frame", f);
            for (int j = 0; j < 5; ++j) {
                store->setString("s_" + std::to_string(f) + "_" + std::to_string(j), std::string(f + j, 'x'));
                store->setFloat("f_" + std::to_string(f) + "_" + std::to_string(j), static_cast<float>(f) / (j + 1.0f));
            }
            if (f % 7 == 3) store->deleteKey("s_" + std::to_string(f - 1) + "_0");
            store->endFrame();
        }
        // A frame that is under way when the process dies.
        store->setInt("uncommitted", 1);
        store->setInt("frame", 999);
        raise(SIGKILL);
    });
    if (HasFatalFailure()) return;

    EXPECT_EQ(rawQuery(dir.store(), "PRAGMA integrity_check"), "ok");
    Log log;
    auto store = SqliteStore::open(dir.str(), &log);
    ASSERT_TRUE(store->persistent()) << logText(log);
    EXPECT_TRUE(store->damagedPath().empty());
    EXPECT_EQ(errorCount(log), 0) << logText(log);
    EXPECT_EQ(store->getInt("frame", -1), frames - 1);
    EXPECT_FALSE(store->hasKey("uncommitted"));
    for (int f = 0; f < frames; ++f) {
        for (int j = 0; j < 5; ++j) {
            std::string s = "s_" + std::to_string(f) + "_" + std::to_string(j);
            bool deleted = j == 0 && (f + 1) % 7 == 3;
            EXPECT_EQ(store->hasKey(s), !deleted) << s;
            if (!deleted) {
                EXPECT_EQ(store->getString(s, "?"), std::string(f + j, 'x')) << s;
            }
            std::string fl = "f_" + std::to_string(f) + "_" + std::to_string(j);
            EXPECT_EQ(bits(store->getFloat(fl, -1.0f)), bits(static_cast<float>(f) / (j + 1.0f))) << fl;
        }
    }
    EXPECT_EQ(store->snapshot().size(), 1u + frames * 10u - 4u);
    store.reset();

    // save() in the middle of a frame commits at once.
    runChildThatKillsItself([&] {
        Log log;
        auto store = SqliteStore::open(dir.str(), &log);
        if (!store->persistent()) _exit(3);
        store->setInt("frame", 1000);
        store->setString("saved", "yes");
        store->save();
        store->setString("unsaved", "no");
        raise(SIGKILL);
    });
    if (HasFatalFailure()) return;
    EXPECT_EQ(rawQuery(dir.store(), "PRAGMA integrity_check"), "ok");
    Log log2;
    store = SqliteStore::open(dir.str(), &log2);
    EXPECT_EQ(errorCount(log2), 0) << logText(log2);
    EXPECT_EQ(store->getInt("frame"), 1000);
    EXPECT_EQ(store->getString("saved"), "yes");
    EXPECT_FALSE(store->hasKey("unsaved"));
}

// A child killed by the parent at a random moment while it writes frame after frame, several times
// over the same file: the file always opens cleanly and holds exactly the frames up to one.
TEST(SqliteStore, RandomSigkillLeavesAConsistentPrefixOfFrames) {
    TempDir dir;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayMs(1, 120);
    const int rounds = 8;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            close(fds[0]);
            Log log;
            auto store = SqliteStore::open(dir.str(), &log);
            if (!store->persistent()) _exit(3);
            for (int k = store->getInt("frame", -1) + 1;; ++k) {
                store->setInt("frame", k);
                store->setInt("k_" + std::to_string(k), k);
                store->setString("pad", std::string(300 + k % 3000, static_cast<char>('a' + k % 26)));
                store->endFrame();
                // Tells the parent the frame is committed (blocks if the parent is slow to read).
                if (write(fds[1], &k, sizeof k) != static_cast<ssize_t>(sizeof k)) _exit(5);
            }
        }
        close(fds[1]);
        // Reads the child's reports; returns false at end of file.
        std::vector<char> buffer;
        auto drain = [&](int timeoutMs) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0) return true;
            char chunk[4096];
            ssize_t n = read(fds[0], chunk, sizeof chunk);
            if (n > 0) buffer.insert(buffer.end(), chunk, chunk + n);
            return n > 0 || (n < 0 && errno == EINTR);
        };
        // Start the clock once the child has committed its first frame.
        auto start = std::chrono::steady_clock::now();
        while (buffer.size() < sizeof(int) && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
            if (!drain(100)) break;
        ASSERT_GE(buffer.size(), sizeof(int)) << "the child committed no frame";
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs(rng));
        while (std::chrono::steady_clock::now() < deadline) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            drain(static_cast<int>(std::max<long long>(0, left.count())));
        }
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        while (drain(1000)) {
        }
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
        ASSERT_EQ(WTERMSIG(status), SIGKILL);
        int reported = 0;
        std::memcpy(&reported, buffer.data() + (buffer.size() / sizeof(int) - 1) * sizeof(int), sizeof(int));

        ASSERT_EQ(rawQuery(dir.store(), "PRAGMA integrity_check"), "ok");
        Log log;
        auto store = SqliteStore::open(dir.str(), &log);
        ASSERT_TRUE(store->persistent()) << logText(log);
        ASSERT_TRUE(store->damagedPath().empty()) << logText(log);
        EXPECT_EQ(errorCount(log), 0) << logText(log);
        const int frame = store->getInt("frame", -1);
        // Every frame the child saw committed is there; at most the one it was reporting is extra.
        EXPECT_GE(frame, reported);
        EXPECT_LE(frame, reported + 1);
        int missing = 0;
        for (int j = 0; j <= frame; ++j) missing += store->getInt("k_" + std::to_string(j), -1) != j;
        EXPECT_EQ(missing, 0);
        EXPECT_EQ(store->snapshot().size(), static_cast<size_t>(frame) + 3);  // k_0..k_frame, frame, pad
        EXPECT_EQ(store->getString("pad"), std::string(300 + frame % 3000, static_cast<char>('a' + frame % 26)));
        if (HasFailure()) return;
    }
}

// Opens a store over a file that must be set aside and checks the move, the message and the fresh store.
void expectSetAsideAndFresh(const TempDir& dir, const std::string& original, const std::string& asideName,
                            const std::string& reasonFragment) {
    const std::string aside = (dir.path() / asideName).string();
    {
        Log log;
        auto store = SqliteStore::open(dir.str(), &log);
        ASSERT_TRUE(store->persistent()) << logText(log);
        EXPECT_EQ(store->damagedPath(), aside);
        EXPECT_TRUE(hasErrorWith(log, {dir.store(), aside, reasonFragment})) << logText(log);
        EXPECT_TRUE(store->snapshot().empty());
        store->setInt("fresh", 7);
        store->save();
    }
    EXPECT_EQ(readBytes(aside), original) << "the set-aside file has other bytes than the damaged one";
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
        TempDir dir;
        const std::string garbage = "definitely not SQLite\n" + randomBytes(8192, 1);
        const std::string walGarbage = randomBytes(1500, 2);
        writeBytes(dir.store(), garbage);
        writeBytes(dir.store() + "-wal", walGarbage);
        writeBytes(dir.store() + ".damaged-1", "older");
        expectSetAsideAndFresh(dir, garbage, "store.sqlite3.damaged-2", "not a database");
        EXPECT_EQ(readBytes(dir.store() + ".damaged-2-wal"), walGarbage);
        EXPECT_EQ(readBytes(dir.store() + ".damaged-1"), "older");
    }
    {
        SCOPED_TRACE("a real store cut short");
        TempDir dir;
        {
            Log log;
            auto store = SqliteStore::open(dir.str(), &log);
            for (int i = 0; i < 400; ++i) store->setString("key_" + std::to_string(i), std::string(200, 'a' + i % 26));
        }
        std::string bytes = readBytes(dir.store());
        ASSERT_GT(bytes.size(), 16u * 4096u);
        ASSERT_FALSE(fs::exists(dir.store() + "-wal"));
        const std::string truncated = bytes.substr(0, bytes.size() / 2 + 1000);
        writeBytes(dir.store(), truncated);
        expectSetAsideAndFresh(dir, truncated, "store.sqlite3.damaged-1", "");
    }
    {
        SCOPED_TRACE("a real store that reads fine but fails the integrity check");
        TempDir dir;
        {
            Log log;
            auto store = SqliteStore::open(dir.str(), &log);
            store->setInt("coins", 120);
        }
        std::string bytes = readBytes(dir.store());
        ASSERT_GE(bytes.size(), 100u);
        bytes[39] = 7;  // the header's count of free pages (big-endian at 36), which has none
        writeBytes(dir.store(), bytes);
        ASSERT_EQ(rawQuery(dir.store(), "SELECT value FROM kv WHERE key = 'coins'"), "120");
        expectSetAsideAndFresh(dir, bytes, "store.sqlite3.damaged-1", "integrity check failed: Main freelist");
    }
    {
        SCOPED_TRACE("a database of another schema");
        TempDir dir;
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dir.store().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE kv (key TEXT PRIMARY KEY, value TEXT); PRAGMA user_version = 1;"
                               "INSERT INTO kv VALUES ('a', 'b');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        expectSetAsideAndFresh(dir, readBytes(dir.store()), "store.sqlite3.damaged-1", "wrong schema");
    }
}

void expectMemoryStoreWorks(KeyValueStore& store) {
    store.setInt("i", 3);
    store.setFloat("f", 0.25f);
    store.setString("s", "text");
    store.endFrame();
    store.save();
    EXPECT_EQ(store.getInt("i"), 3);
    EXPECT_EQ(store.getFloat("f"), 0.25f);
    EXPECT_EQ(store.getString("s"), "text");
    EXPECT_EQ(store.getInt("s", -1), -1);
    store.deleteKey("i");
    EXPECT_FALSE(store.hasKey("i"));
    EXPECT_EQ(store.snapshot().size(), 2u);
    store.deleteAll();
    EXPECT_TRUE(store.snapshot().empty());
}

TEST(SqliteStore, UnwritableDirectoryFallsBackToMemory) {
    {
        SCOPED_TRACE("the directory cannot be created (a file is in the way)");
        TempDir dir;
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
        TempDir dir;
        const fs::path readOnly = dir.path() / "ro";
        fs::create_directories(readOnly);
        fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                      fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
        // Root ignores permissions, so the check runs in a child that is an ordinary user.
        pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
            Log log;
            auto store = SqliteStore::open(readOnly.string(), &log);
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
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop root privileges here";
        EXPECT_EQ(WEXITSTATUS(status), 0) << "10: persistent, 11: no error logged, 12: value lost";
        EXPECT_FALSE(fs::exists(readOnly / "store.sqlite3"));
    }
}

TEST(SqliteStore, DefaultDataDirFollowsXdg) {
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto xdg = saved("XDG_DATA_HOME"), home = saved("HOME");
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(defaultDataDir(), "/data/xdg/aisle");
    setenv("XDG_DATA_HOME", "", 1);
    EXPECT_EQ(defaultDataDir(), "/home/player/.local/share/aisle");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(defaultDataDir(), "/home/player/.local/share/aisle");
    setenv("XDG_DATA_HOME", "relative/dir", 1);  // XDG rules ignore a relative path
    EXPECT_EQ(defaultDataDir(), "/home/player/.local/share/aisle");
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
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(SqliteStore, ABusyFileDefersCommitsWithoutLosingThem) {
    TempDir dir;
    Log log;
    auto store = SqliteStore::open(dir.str(), &log);
    store->setInt("coins", 1);
    store->endFrame();

    // Another program takes the write lock and keeps it over many frames.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.store().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int frame = 0; frame < 200; ++frame) {
        store->setInt("coins", 2 + frame);
        store->endFrame();
    }
    EXPECT_GT(store->pendingWrites(), 0u);
    EXPECT_EQ(store->getInt("coins"), 201) << "reads see the queued writes";
    EXPECT_EQ(errorCount(log), 0) << "a busy file is not broken: " << logText(log);
    EXPECT_TRUE(hasWarningWith(log, "retried on later frames")) << logText(log);
    EXPECT_TRUE(store->takeNotices().empty())
        << "a lock another program holds for a moment is not the player's concern";
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    // Retries are spaced while the lock lasts, but never more than 64 frames apart.
    for (int frame = 0; frame < 65 && store->pendingWrites() > 0; ++frame) store->endFrame();
    EXPECT_EQ(store->pendingWrites(), 0u);
    EXPECT_EQ(rawQuery(dir.store(), "SELECT value FROM kv WHERE key = 'coins'"), "201");
    EXPECT_TRUE(hasWarningWith(log, "work again")) << logText(log);
}

TEST(SqliteStore, AFailingDiskIsToldOnceAndTheWritesAreRetriedUntilTheyGoThrough) {
    TempDir dir;
    // A file size limit stands in for a full disk: SQLite's writes past it fail.
    int status = inChild([&] {
        signal(SIGXFSZ, SIG_IGN);
        Log log;
        auto store = SqliteStore::open(dir.str(), &log);
        store->setInt("coins", 5);
        store->save();
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        rlimit small = limit;
        small.rlim_cur = 64 * 1024;
        setrlimit(RLIMIT_FSIZE, &small);
        store->setString("outfit", std::string(300 * 1024, 'x'));
        store->setInt("coins", 6);
        for (int frame = 0; frame < 30; ++frame) store->endFrame();
        if (store->pendingWrites() == 0) return 10;
        if (errorCount(log) != 1) return 11;
        auto notices = store->takeNotices();
        if (notices.size() != 1 || notices[0].find("cannot be saved") == std::string::npos) return 12;
        if (store->getInt("coins") != 6) return 13;
        setrlimit(RLIMIT_FSIZE, &limit);
        for (int frame = 0; frame < 65 && store->pendingWrites() > 0; ++frame) store->endFrame();
        if (store->pendingWrites() != 0) return 14;
        if (!store->takeNotices().empty()) return 15;
        return 0;
    });
    EXPECT_EQ(status, 0) << "10: nothing failed, 11: not one error, 12: no notice, 13: value lost, 14: never saved, "
                            "15: told twice";
    EXPECT_EQ(rawQuery(dir.store(), "SELECT value FROM kv WHERE key = 'coins'"), "6");
}

TEST(SqliteStore, ADamagedFileFallsBackToTheBackupOfTheLastLevelEnd) {
    TempDir dir;
    const std::string backup = dir.store() + ".backup";
    {
        Log log;
        auto store = SqliteStore::open(dir.str(), &log);
        store->setInt("LevelNo", 4);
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
        EXPECT_EQ(store->getInt("LevelNo"), 4) << "the progress of the last level end";
        EXPECT_TRUE(hasErrorWith(log, {dir.store(), store->damagedPath(), backup})) << logText(log);
        auto notices = store->takeNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("restored"), std::string::npos) << notices[0];
        EXPECT_TRUE(store->takeNotices().empty()) << "told once";
        store->setInt("LevelNo", 6);
    }
    // A clean close refreshed the backup; with the backup damaged too, the game starts afresh.
    EXPECT_EQ(rawQuery(backup, "SELECT value FROM kv WHERE key = 'LevelNo'"), "6");
    writeBytes(dir.store(), "damaged again " + randomBytes(4096, 4));
    writeBytes(backup, "and the backup " + randomBytes(4096, 5));
    Log log;
    auto store = SqliteStore::open(dir.str(), &log);
    ASSERT_TRUE(store->persistent()) << logText(log);
    EXPECT_FALSE(store->restoredFromBackup());
    EXPECT_TRUE(store->snapshot().empty());
    EXPECT_TRUE(hasErrorWith(log, {"started with an empty store", "damaged too"})) << logText(log);
    auto notices = store->takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("could not be restored"), std::string::npos) << notices[0];
}

TEST(SqliteStore, AReadOnlyFileIsLeftAsItIsAndThePlayerIsTold) {
    TempDir dir;
    {
        Log log;
        SqliteStore::open(dir.str(), &log)->setInt("LevelNo", 7);
    }
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir.store(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Root ignores permissions, so the check runs in a child that is an ordinary user.
    int status = inChild([&] {
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) return 77;
        Log log;
        auto store = SqliteStore::open(dir.str(), &log);
        if (!store->damagedPath().empty()) return 10;
        if (!hasErrorWith(log, {"read-only", "memory"})) return 11;
        if (store->takeNotices().size() != 1) return 12;
        return 0;
    });
    if (status == 77) GTEST_SKIP() << "cannot drop root privileges here";
    EXPECT_EQ(status, 0) << "10: moved aside as damaged, 11: not reported, 12: player not told";
    EXPECT_EQ(rawQuery(dir.store(), "SELECT value FROM kv WHERE key = 'LevelNo'"), "7");
}

}  // namespace
