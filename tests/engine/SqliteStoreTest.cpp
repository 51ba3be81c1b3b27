// The durable store: typed round trips through the file and durability at the end of each frame,
// even when the process is killed.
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

// Compares floats by their bit pattern. With == a stored -0.0 that came back as 0.0 would pass,
// since the two are equal as numbers.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

TEST(SqliteStore, EveryTypeRoundTripsAcrossReopen) {
    StoreDir dir;
    const std::string unicode = "Ärger über 日本語 🏃‍♀️";
    // The length is given because the constructor without it would stop at the NUL and keep only
    // "a".
    const std::string withNul("a\0b", 3);
    const std::string longText(100000, 'q');
    // Used as both key and value. It would break any statement that had it pasted into its text,
    // so it comes back whole only if the store passes it as data.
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
        // The smallest positive float, which becomes 0 wherever denormals are flushed.
        store->setFloat("denormal", std::numeric_limits<float>::denorm_min());
        store->setFloat("big", std::numeric_limits<float>::max());
        store->setFloat("inf", std::numeric_limits<float>::infinity());
        store->setFloat("neginf", -std::numeric_limits<float>::infinity());
        // A float without a fraction has to stay a float; the typeof query below expects "real"
        // and not "integer".
        store->setFloat("whole", 3.0f);
        // SQLite turns a NaN bound as a double into NULL, yet it has to come back as a float.
        store->setFloat("nan", nan);
        store->setString("empty", "");
        store->setString("unicode", unicode);
        store->setString("nul", withNul);
        store->setString("long", longText);
        store->setString(hostile, hostile);
        store->setInt("ключ 🔑", 5);
        store->setString("", "empty key");
        // The key is four characters long with a NUL inside. The later check that "k" is absent
        // shows that it was not cut there.
        store->setInt(std::string("k\0ey", 4), 4);
        // Type changes across frames and within one.
        store->setInt("changes", 1);
        // Two writes to one key within a frame, the second of another type: the last one counts.
        store->setInt("toInt", 0);
        store->setString("toInt", "was a string");
        store->setInt("gone", 1);
        store->endFrame();
        EXPECT_EQ(store->pendingWrites(), 0u);
        // Writing what is already there queues nothing.
        store->setInt("neg", -7);
        // NaN is not equal to itself, so a plain == against the stored value would queue this
        // write again; the count below must stay 0.
        store->setFloat("nan", nan);
        store->setString("unicode", unicode);
        EXPECT_EQ(store->pendingWrites(), 0u);
        // "changes" goes from int to float here and to text in the next frame, so each commit
        // replaces a value of another type.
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
    // A deleted key leaves no row behind, rather than a row with an empty value.
    EXPECT_EQ(rawQuery(dir.store(), "SELECT count(*) FROM kv WHERE key = 'gone'"), "0");
    {
        Log log;
        auto store = SqliteStore::open(dir.str(), &log);
        ASSERT_TRUE(store->persistent()) << logText(log);
        EXPECT_TRUE(store->damagedPath().empty());
        EXPECT_EQ(errorCount(log), 0) << logText(log);

        // The fallback 9 differs from the stored 0, so a missing key cannot pass for a correct
        // read. The reads of "negzero" and "empty" do the same.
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
        // No conversion even where it would be harmless: an int read as a float gives the
        // fallback, as does a float read as an int below.
        EXPECT_EQ(store->getFloat("neg", 9.5f), 9.5f);
        EXPECT_EQ(store->getInt("tenth", 3), 3);
        EXPECT_EQ(store->getString("max", "fb"), "fb");
        EXPECT_EQ(store->getString("toInt", "fb"), "fb");
        EXPECT_EQ(store->getInt("missing", 17), 17);

        auto after = store->snapshot();
        // A NaN makes two otherwise equal maps differ, so its presence is checked here and the key
        // is then taken out of both.
        ASSERT_EQ(after.count("nan"), 1u);
        before.erase("nan");
        after.erase("nan");
        EXPECT_TRUE(after == before);

        // The deletion and the new key fall into the same frame and must be applied in this order;
        // the other way round "after" would vanish too.
        store->deleteAll();
        store->setInt("after", 1);
        EXPECT_FALSE(store->hasKey("zero"));
    }
    {
        Log log;
        auto store = SqliteStore::open(dir.str(), &log);
        // The map is compared as a whole, so a key that survived the deletion would show up as
        // well.
        std::map<std::string, StoreValue> expected{{"after", 1}};
        EXPECT_TRUE(store->snapshot() == expected);
    }
}

// Runs body in a child process that must end by killing itself with SIGKILL (so no destructor
// runs); exit codes of the child are its own failures.
void runChildThatKillsItself(const std::function<void()>& body) {
    // An ASSERT here leaves only this function, so the callers test HasFatalFailure() before they
    // look at the file.
    pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        body();
        // This status, like the 3 of a child whose store was not persistent, appears in the
        // message of the signal check below.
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
    StoreDir dir;
    const int frames = 30;
    runChildThatKillsItself([&] {
        Log log;
        auto store = SqliteStore::open(dir.str(), &log);
        if (!store->persistent()) _exit(3);
        for (int f = 0; f < frames; ++f) {
            store->setInt("frame", f);
            for (int j = 0; j < 5; ++j) {
                // The length is f + j, so s_0_0 is an empty text and neighbouring keys differ in
                // length.
                store->setString("s_" + std::to_string(f) + "_" + std::to_string(j), std::string(f + j, 'x'));
                store->setFloat("f_" + std::to_string(f) + "_" + std::to_string(j), static_cast<float>(f) / (j + 1.0f));
            }
            // True for frames 3, 10, 17 and 24, which delete s_2_0, s_9_0, s_16_0 and s_23_0, each
            // committed one frame earlier.
            if (f % 7 == 3) store->deleteKey("s_" + std::to_string(f - 1) + "_0");
            store->endFrame();
        }
        // A frame that is under way when the process dies.
        store->setInt("uncommitted", 1);
        store->setInt("frame", 999);
        // Dies before endFrame, so the two writes above exist only in the queue and must not turn
        // up in the file.
        raise(SIGKILL);
    });
    if (HasFatalFailure()) return;

    // Asked before a store is opened again, so it judges the file as the killed process left it.
    EXPECT_EQ(rawQuery(dir.store(), "PRAGMA integrity_check"), "ok");
    Log log;
    auto store = SqliteStore::open(dir.str(), &log);
    ASSERT_TRUE(store->persistent()) << logText(log);
    EXPECT_TRUE(store->damagedPath().empty());
    EXPECT_EQ(errorCount(log), 0) << logText(log);
    // The last ended frame is 29; 999 would mean that a frame under way had been committed.
    EXPECT_EQ(store->getInt("frame", -1), frames - 1);
    EXPECT_FALSE(store->hasKey("uncommitted"));
    for (int f = 0; f < frames; ++f) {
        for (int j = 0; j < 5; ++j) {
            std::string s = "s_" + std::to_string(f) + "_" + std::to_string(j);
            // The key was deleted by the frame after it, hence f + 1: for f = 2, (2 + 1) % 7 is 3.
            bool deleted = j == 0 && (f + 1) % 7 == 3;
            EXPECT_EQ(store->hasKey(s), !deleted) << s;
            if (!deleted) {
                EXPECT_EQ(store->getString(s, "?"), std::string(f + j, 'x')) << s;
            }
            std::string fl = "f_" + std::to_string(f) + "_" + std::to_string(j);
            EXPECT_EQ(bits(store->getFloat(fl, -1.0f)), bits(static_cast<float>(f) / (j + 1.0f))) << fl;
        }
    }
    // One "frame" key, ten keys for each of the 30 frames, less the four deleted: 1 + 300 - 4 =
    // 297.
    EXPECT_EQ(store->snapshot().size(), 1u + frames * 10u - 4u);
    // Closed before the next fork, because an SQLite connection must not be carried into a child
    // process.
    store.reset();

    // save() in the middle of a frame commits at once.
    runChildThatKillsItself([&] {
        Log log;
        auto store = SqliteStore::open(dir.str(), &log);
        if (!store->persistent()) _exit(3);
        store->setInt("frame", 1000);
        store->setString("saved", "yes");
        // Commits the two writes above without an endFrame; the one after it stays queued and dies
        // with the process.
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
    StoreDir dir;
    // The seed is new on each run, and the trace prints it with a failure so that the delays can
    // be repeated.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> delayMs(1, 120);
    const int rounds = 8;
    // All rounds share one directory, so each child continues a file that an earlier kill may have
    // interrupted.
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Created before the fork so that both processes hold it; the child reports committed
        // frames through it.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        ASSERT_NE(pid, -1);
        if (pid == 0) {
            close(fds[0]);
            Log log;
            auto store = SqliteStore::open(dir.str(), &log);
            if (!store->persistent()) _exit(3);
            // Goes on after the last committed frame. On the empty store the fallback -1 makes the
            // first frame 0.
            for (int k = store->getInt("frame", -1) + 1;; ++k) {
                store->setInt("frame", k);
                store->setInt("k_" + std::to_string(k), k);
                // Length and letter both follow from k: frame 27 writes 327 times 'b'. The text
                // thereby tells which frame wrote it and can be checked against "frame"
                // afterwards.
                store->setString("pad", std::string(300 + k % 3000, static_cast<char>('a' + k % 26)));
                store->endFrame();
                // Tells the parent the frame is committed (blocks if the parent is slow to read).
                if (write(fds[1], &k, sizeof k) != static_cast<ssize_t>(sizeof k)) _exit(5);
            }
        }
        // The parent's copy of the write end has to go, or the read would not reach end of file
        // when the child dies.
        close(fds[1]);
        // Reads the child's reports; returns false at end of file.
        std::vector<char> buffer;
        auto drain = [&](int timeoutMs) {
            pollfd p{fds[0], POLLIN, 0};
            // A timeout counts as true because the child may still report; only end of file or a
            // read error ends the loops that test the result.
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
        // Guards the later look at the last report, which needs at least one whole int in the
        // buffer.
        ASSERT_GE(buffer.size(), sizeof(int)) << "the child committed no frame";
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs(rng));
        // Keeps reading during the delay, so the pipe does not fill up and stop the child before
        // it is killed.
        while (std::chrono::steady_clock::now() < deadline) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            drain(static_cast<int>(std::max<long long>(0, left.count())));
        }
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Reports written before the kill may still be in the pipe, and the last of them sets the
        // lower bound for the frame count. The loop ends at end of file.
        while (drain(1000)) {
        }
        close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
        ASSERT_EQ(WTERMSIG(status), SIGKILL);
        int reported = 0;
        // Takes the last whole report. With 4-byte ints and 12 bytes in the buffer the offset is
        // (3 - 1) * 4 = 8. memcpy is used since the buffer holds plain bytes.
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
        // The child commits first and reports second, so a kill between the two leaves one frame
        // that the parent has not heard of.
        EXPECT_LE(frame, reported + 1);
        int missing = 0;
        // Adds one for each frame whose key is absent or wrong. The fallback -1 never equals j,
        // which starts at 0, so a gap in the middle is counted as well.
        for (int j = 0; j <= frame; ++j) missing += store->getInt("k_" + std::to_string(j), -1) != j;
        EXPECT_EQ(missing, 0);
        EXPECT_EQ(store->snapshot().size(), static_cast<size_t>(frame) + 3);  // k_0..k_frame, frame, pad
        // Ties the text to the same frame as the counter: had a commit been split, "pad" would
        // belong to another frame.
        EXPECT_EQ(store->getString("pad"), std::string(300 + frame % 3000, static_cast<char>('a' + frame % 26)));
        // Later rounds build on this file, so going on after a failure would only report the same
        // damage again.
        if (HasFailure()) return;
    }
}

}  // namespace
