// The persistent key-value store the game keeps its progress and settings in: integers, floats
// and strings, read with a default, with presence test, delete and an explicit save.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

using StoreValue = std::variant<int, float, std::string>;

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    virtual int getInt(const std::string& key, int fallback = 0) const = 0;
    virtual float getFloat(const std::string& key, float fallback = 0.0f) const = 0;
    virtual std::string getString(const std::string& key, const std::string& fallback = "") const = 0;
    virtual void setInt(const std::string& key, int value) = 0;
    virtual void setFloat(const std::string& key, float value) = 0;
    virtual void setString(const std::string& key, const std::string& value) = 0;
    virtual bool hasKey(const std::string& key) const = 0;
    virtual void deleteKey(const std::string& key) = 0;
    virtual void deleteAll() = 0;
    // Makes every write so far durable now, instead of at the end of the frame.
    virtual void save() = 0;
    // Called by the frame loop after each frame; durable stores commit the frame's writes here.
    virtual void endFrame() {}
    // A point worth going back to (a level has ended): durable stores keep a copy of themselves as
    // they are once this frame's writes are in, to fall back on when the main file is damaged.
    virtual void keepBackup() {}
    // What the player should be told about the store since the last call (progress restored from
    // a backup, saving that does not work), one text each, each said once.
    virtual std::vector<std::string> takeNotices() { return {}; }
    // Every key with its typed value, in key order; used by dumps and tests.
    virtual std::map<std::string, StoreValue> snapshot() const = 0;
};

// The part every store here shares: each key is held in memory with its typed value, so a read is
// a map lookup. A read of a key with another type than the stored one returns the fallback, as the
// game expects.
class CachedStore : public KeyValueStore {
public:
    int getInt(const std::string& key, int fallback = 0) const override { return get<int>(key, fallback); }
    float getFloat(const std::string& key, float fallback = 0.0f) const override { return get<float>(key, fallback); }
    std::string getString(const std::string& key, const std::string& fallback = "") const override {
        return get<std::string>(key, fallback);
    }
    bool hasKey(const std::string& key) const override { return values.count(key) != 0; }
    std::vector<std::string> takeNotices() override { return std::exchange(notices, {}); }
    std::map<std::string, StoreValue> snapshot() const override { return values; }

protected:
    // Puts `value` under `key`; false when the key held that value already, so that nothing needs
    // writing (a game that sets the same setting every frame then writes nothing every frame).
    // Floats compare by their bits: a NaN written again is the same value, and -0 is not 0.
    bool remember(const std::string& key, const StoreValue& value) {
        auto it = values.find(key);
        if (it != values.end() && sameValue(it->second, value)) return false;
        values[key] = value;
        return true;
    }
    void notice(std::string text) { notices.push_back(std::move(text)); }

    std::map<std::string, StoreValue> values;

private:
    template <class T>
    T get(const std::string& key, const T& fallback) const {
        auto it = values.find(key);
        if (it == values.end()) return fallback;
        if (auto* v = std::get_if<T>(&it->second)) return *v;
        return fallback;
    }
    static bool sameValue(const StoreValue& a, const StoreValue& b) {
        if (a.index() != b.index()) return false;
        if (auto* fa = std::get_if<float>(&a)) {
            float fb = std::get<float>(b);
            return std::memcmp(fa, &fb, sizeof fb) == 0;
        }
        return a == b;
    }

    std::vector<std::string> notices;
};

// A store that lives only as long as the process: for tests and for runs that must not touch disk.
class MemoryStore : public CachedStore {
public:
    void setInt(const std::string& key, int value) override { values[key] = value; }
    void setFloat(const std::string& key, float value) override { values[key] = value; }
    void setString(const std::string& key, const std::string& value) override { values[key] = value; }
    void deleteKey(const std::string& key) override { values.erase(key); }
    void deleteAll() override { values.clear(); }
    void save() override { ++saves; }

    int saves = 0;
};

}  // namespace engine
