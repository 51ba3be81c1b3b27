// The file store the browser build keeps its progress in: exact round trips of every kind of value,
// one whole frame's state on disk after each frame, a damaged file set aside with the backup put
// back, and writes that fail kept until they work again.
#include "engine/FileStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "tests/support/TempDir.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps line endings and zero bytes as they are on disk. A file that cannot be opened
// reads as an empty string.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces any earlier content. The temporary stream closes at the end of the statement, so the
// bytes can be read back by the next one.
void writeBytes(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Comparing with == would accept 0.0 for -0.0 and reject a NaN that came back unchanged. Both
// values are among the cases below.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One launch of the game on a directory; opening a second one on the same directory plays the next
// launch. log is declared before store so that it outlives it, and the callback captures this, so
// the object has to stay where it was built. persisted counts how often that callback ran.
struct Opened {
    Log log;
    int persisted = 0;
    std::unique_ptr<FileStore> store;
    explicit Opened(const test_support::TempDir& dir) {
        store = FileStore::open(dir.str(), &log, [this] { ++persisted; });
    }
};

TEST(FileStore, EveryValueComesBackExactlyAfterAReopen) {
    struct Case {
        std::string key;
        StoreValue value;
    };
    // The two strings with an explicit length need it: the 4 keeps the bytes after the embedded
    // zero, which a plain literal would cut off, and the 13 covers twelve readable characters plus
    // one stray byte.
    const std::vector<Case> cases{
        {"int.min", std::numeric_limits<int>::min()},
        {"int.max", std::numeric_limits<int>::max()},
        {"float.tenth", 0.1f},
        {"float.negative-zero", -0.0f},
        {"float.smallest", std::numeric_limits<float>::denorm_min()},
        {"float.largest", std::numeric_limits<float>::max()},
        {"float.infinity", -std::numeric_limits<float>::infinity()},
        {"float.nan", std::numeric_limits<float>::quiet_NaN()},
        {"string.empty", std::string()},
        {"string.quotes", std::string("a \"b\"\n\\ c")},
        {"string.not-utf8", std::string("\xff\xfe\x00z", 4)},
        {std::string("key.not-utf8\xc3", 13), 7},
    };
    test_support::TempDir dir;
    {
        // The inner scope destroys the first store before the second opens, so the values can only
        // have come from disk.
        Opened first(dir);
        for (const auto& c : cases) {
            // The variant holds one alternative, so just one of these three setters runs for a
            // case.
            if (auto* i = std::get_if<int>(&c.value)) first.store->setInt(c.key, *i);
            if (auto* f = std::get_if<float>(&c.value)) first.store->setFloat(c.key, *f);
            if (auto* s = std::get_if<std::string>(&c.value)) first.store->setString(c.key, *s);
        }
        first.store->endFrame();
    }
    Opened again(dir);
    auto values = again.store->snapshot();
    ASSERT_EQ(values.size(), cases.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(values.count(c.key));
        // The type has to survive as well as the value. It is checked first because std::get below
        // throws on the wrong alternative.
        ASSERT_EQ(values[c.key].index(), c.value.index());
        if (auto* f = std::get_if<float>(&c.value))
            EXPECT_TRUE(sameBits(std::get<float>(values[c.key]), *f));
        else
            EXPECT_EQ(values[c.key], c.value);
    }
    EXPECT_TRUE(again.store->takeNotices().empty());
}

TEST(FileStore, AFrameIsOnDiskWholeOnceItEndsAndFramesWithoutChangesWriteNothing) {
    test_support::TempDir dir;
    Opened opened(dir);
    FileStore& store = *opened.store;
    store.setInt("Level", 3);
    store.setString("Dress", "lace");
    EXPECT_FALSE(fs::exists(store.path())) << "written before the frame ended";
    store.endFrame();
    EXPECT_EQ(opened.persisted, 1);

    // What another launch would read: the whole frame, and only after it ended.
    std::map<std::string, StoreValue> onDisk;
    std::string why;
    // Decodes the raw bytes without going through the open store, so values held only in memory
    // cannot hide a missing write.
    ASSERT_TRUE(FileStore::decode(readBytes(store.path()), onDisk, why)) << why;
    EXPECT_EQ(onDisk, store.snapshot());
    // Changes made in the middle of a frame stay in memory: the file still decodes to level 3
    // until endFrame.
    store.setInt("Level", 4);
    store.deleteKey("Dress");
    ASSERT_TRUE(FileStore::decode(readBytes(store.path()), onDisk, why));
    EXPECT_EQ(std::get<int>(onDisk["Level"]), 3);

    store.endFrame();
    EXPECT_EQ(opened.persisted, 2);
    ASSERT_TRUE(FileStore::decode(readBytes(store.path()), onDisk, why));
    // onDisk still held "Dress" from the earlier decode, so this also shows that decode replaces
    // the map instead of merging into it.
    EXPECT_EQ(onDisk, (std::map<std::string, StoreValue>{{"Level", 4}}));

    // The same value again, a key that is not there, an empty frame: nothing to write.
    store.setInt("Level", 4);
    store.deleteKey("Dress");
    store.endFrame();
    store.endFrame();
    EXPECT_EQ(opened.persisted, 2);
    EXPECT_FALSE(fs::exists(store.path() + ".partial"));
}

TEST(FileStore, ADamagedFileIsSetAsideAndTheLastBackupRestored) {
    test_support::TempDir dir;
    {
        Opened opened(dir);
        opened.store->setInt("Level", 5);
        // Called while the level is 5, and the level becomes 6 only in the following frame. The
        // backup is therefore one step behind the main file, and the restore below gives 5.
        opened.store->keepBackup();
        opened.store->endFrame();
        opened.store->setInt("Level", 6);
        opened.store->endFrame();
    }
    fs::path main = dir.path() / "store.json";
    // Keeping only the first 20 bytes leaves JSON that breaks off in the middle, as an interrupted
    // write would.
    const std::string damaged = readBytes(main).substr(0, 20);
    writeBytes(main, damaged);

    Opened reopened(dir);
    FileStore& store = *reopened.store;
    EXPECT_TRUE(store.restoredFromBackup());
    EXPECT_EQ(store.getInt("Level"), 5);
    EXPECT_EQ(readBytes(store.damagedPath()), damaged);
    EXPECT_EQ(store.takeNotices().size(), 1u);
    // The restored progress is the main file again after the first frame.
    store.endFrame();
    std::map<std::string, StoreValue> onDisk;
    std::string why;
    ASSERT_TRUE(FileStore::decode(readBytes(main), onDisk, why)) << why;
    EXPECT_EQ(std::get<int>(onDisk["Level"]), 5);
}

TEST(FileStore, FilesThatAreNotAStoreStartAfreshAndSayWhy) {
    // The int row holds 2 to the power of 32, above the int maximum of 2,147,483,647. The float
    // row's 1e300 is far above the float maximum of about 3.4e38. Both are valid JSON, so the
    // range has to be checked when decoding.
    const std::vector<std::pair<std::string, std::string>> files{
        {"truncated", "{\"format\":1,\"values\":{\"a\":{\"int\":"},
        {"another format", "{\"format\":2,\"values\":{}}"},
        {"value without a type", "{\"format\":1,\"values\":{\"a\":{\"colour\":1}}}"},
        {"int out of range", "{\"format\":1,\"values\":{\"a\":{\"int\":4294967296}}}"},
        {"float out of range", "{\"format\":1,\"values\":{\"a\":{\"float\":1e300}}}"},
        {"bad hex", "{\"format\":1,\"values\":{\"a\":{\"bytes\":\"zz\"}}}"},
    };
    for (const auto& [name, text] : files) {
        SCOPED_TRACE(name);
        // A new directory for each row means there is no backup to fall back on, which is why the
        // notice says that nothing could be restored.
        test_support::TempDir dir;
        writeBytes(dir.path() / "store.json", text);
        Opened opened(dir);
        EXPECT_TRUE(opened.store->snapshot().empty());
        EXPECT_FALSE(opened.store->damagedPath().empty());
        auto notices = opened.store->takeNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("could not be restored"), std::string::npos);
        EXPECT_TRUE(opened.log.contains("is damaged (")) << "the log says what was wrong";
    }
}

TEST(FileStore, WritesThatFailStayQueuedAndArriveWhenWritingWorksAgain) {
    test_support::TempDir dir;
    Opened opened(dir);
    FileStore& store = *opened.store;
    // A directory where the file's partial copy goes makes every write fail.
    fs::create_directories(store.path() + ".partial");
    store.setInt("Coins", 10);
    // Many frames rather than one, so that a notice raised on every failed attempt would show up
    // in the count below.
    for (int frame = 0; frame < 20; ++frame) store.endFrame();
    EXPECT_TRUE(store.dirty());
    // The value stays readable from memory even though it has not reached the disk.
    EXPECT_EQ(store.getInt("Coins"), 10);
    EXPECT_EQ(store.takeNotices().size(), 1u) << "the player is told once";
    EXPECT_EQ(opened.persisted, 0);

    fs::remove(store.path() + ".partial");
    // Writes at once, without waiting for a frame to end. The callback count goes from 0 to 1
    // here, so the failed attempts never reported success.
    store.save();
    EXPECT_FALSE(store.dirty());
    EXPECT_EQ(opened.persisted, 1);
    Opened again(dir);
    EXPECT_EQ(again.store->getInt("Coins"), 10);
}

}  // namespace
