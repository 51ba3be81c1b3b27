/*
 * Keeps typed values in memory and writes them to store.json as a whole. Opening loads that file
 * or, if it is damaged or missing, the backup beside it. Changes only set a flag; commit, reached
 * from endFrame, save and the destructor, does the writing, paces retries after failures and makes
 * a requested backup once the main file is up to date. Both files are written under a partial name
 * and then renamed, so an interrupted write does not leave a half-written file under the real
 * name.
 */
#include "engine/FileStore.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Written into each file and compared on load; decode refuses any other number.
constexpr int kFormat = 1;

// JSON has no numbers for NaN and the infinities, so they are kept as words that floatFrom turns
// back.
json floatJson(float f) {
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    return static_cast<double>(f);
}

bool floatFrom(const json& j, float& out) {
    if (j.is_number()) {
        double d = j.get<double>();
        // Refuses numbers beyond the range of float, such as 1e39, before the cast, whose result
        // would be undefined for them.
        if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return false;
        out = static_cast<float>(d);
        return true;
    }
    if (!j.is_string()) return false;
    const auto& s = j.get_ref<const std::string&>();
    if (s == "nan")
        out = std::numeric_limits<float>::quiet_NaN();
    else if (s == "inf")
        out = std::numeric_limits<float>::infinity();
    else if (s == "-inf")
        out = -std::numeric_limits<float>::infinity();
    else
        return false;
    return true;
}

// Texts that are not UTF-8 cannot be JSON strings: they are kept as hex digits instead.
bool validUtf8(const std::string& s) {
    // The library's dump throws on invalid UTF-8, so a trial dump serves as the test.
    try {
        (void)json(s).dump();
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

std::string toHex(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Unsigned, because a negative char would shift to a negative index; byte 0xFF becomes "ff".
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The reverse of toHex. An odd length, capital digits or other characters are refused; out may
// then hold the bytes decoded so far.
bool fromHex(const std::string& hex, std::string& out) {
    if (hex.size() % 2) return false;
    auto nibble = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// An empty file counts as read and gives an empty text, which decode then refuses.
bool readText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return !in.bad();
}

}  // namespace

// Wraps each value in an object whose field name tells its type, so the int 1 and the float 1 stay
// distinct when read back.
std::string FileStore::encode(const std::map<std::string, StoreValue>& values) {
    json entries = json::object();
    for (const auto& [key, value] : values) {
        std::string k = validUtf8(key) ? key : "hex:" + toHex(key);
        if (auto* i = std::get_if<int>(&value))
            entries[k] = {{"int", *i}};
        else if (auto* f = std::get_if<float>(&value))
            entries[k] = {{"float", floatJson(*f)}};
        else {
            const auto& s = std::get<std::string>(value);
            if (validUtf8(s))
                entries[k] = {{"string", s}};
            else
                entries[k] = {{"bytes", toHex(s)}};
        }
        // An altered name is only a label; decode takes the real key from this field. The one-byte
        // key 0xFF is stored under "hex:ff" with "key" set to "ff".
        if (k != key) entries[k]["key"] = toHex(key);
    }
    return json{{"format", kFormat}, {"values", entries}}.dump(1) + "\n";
}

// Collects into a map of its own and hands it over only when every entry was good, so a failure
// leaves out untouched and puts the reason in why. One bad entry refuses the whole text.
bool FileStore::decode(const std::string& text, std::map<std::string, StoreValue>& out, std::string& why) {
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        why = "not a JSON object";
        return false;
    }
    if (!j.contains("format") || j["format"] != kFormat) {
        why = "format is not " + std::to_string(kFormat);
        return false;
    }
    if (!j.contains("values") || !j["values"].is_object()) {
        why = "no \"values\" object";
        return false;
    }
    std::map<std::string, StoreValue> values;
    for (const auto& [name, entry] : j["values"].items()) {
        std::string key = name;
        if (entry.is_object() && entry.contains("key") &&
            (!entry["key"].is_string() || !fromHex(entry["key"].get<std::string>(), key))) {
            why = "key \"" + name + "\" has a bad hex name";
            return false;
        }
        float f = 0;
        std::string bytes;
        if (!entry.is_object()) {
            why = "key \"" + name + "\" is not an object";
            return false;
        } else if (entry.contains("int") && entry["int"].is_number_integer() &&
                   entry["int"].get<int64_t>() >= std::numeric_limits<int>::min() &&
                   entry["int"].get<int64_t>() <= std::numeric_limits<int>::max()) {
            // The range was checked in 64 bits, so 3000000000 is refused, not narrowed to a wrong
            // int.
            values[key] = entry["int"].get<int>();
        } else if (entry.contains("float") && floatFrom(entry["float"], f)) {
            values[key] = f;
        } else if (entry.contains("string") && entry["string"].is_string()) {
            values[key] = entry["string"].get<std::string>();
        } else if (entry.contains("bytes") && entry["bytes"].is_string() &&
                   fromHex(entry["bytes"].get<std::string>(), bytes)) {
            values[key] = bytes;
        } else {
            why = "key \"" + name + "\" holds no int, float or string";
            return false;
        }
    }
    out = std::move(values);
    return true;
}

FileStore::FileStore(std::string path, Log* log, std::function<void()> persisted)
    : filePath(std::move(path)), log(log), persisted(std::move(persisted)) {}

// A folder that cannot be created is only reported: the caller still gets a store that works in
// memory, and its writes are retried.
std::unique_ptr<FileStore> FileStore::open(const std::string& dir, Log* log, std::function<void()> persisted) {
    std::unique_ptr<FileStore> store(new FileStore((fs::path(dir) / "store.json").string(), log, std::move(persisted)));
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) store->report(LogLevel::Error, "store: cannot create '" + dir + "' (" + ec.message() + ")");
    store->load();
    return store;
}

void FileStore::load() {
    std::error_code ec;
    if (!fs::exists(filePath, ec)) {
        // A crash between the copy and the rename can leave only the backup behind.
        if (!fs::exists(backupPath(), ec)) return;
    } else {
        // The preset reason stands when reading fails, as decode is then not called.
        std::string text, why = "cannot be read";
        if (readText(filePath, text) && decode(text, values, why)) {
            report(LogLevel::Debug, "store: opened '" + filePath + "' with " + std::to_string(values.size()) + " keys");
            return;
        }
        // Moves the damaged file to the first free number, such as store.json.damaged-1, so that
        // the next write does not replace it. The rename is tried once; if it fails, setAside
        // stays empty and the message leaves out the new name.
        for (int n = 1; n < 1000 && setAside.empty(); ++n) {
            std::string to = filePath + ".damaged-" + std::to_string(n);
            if (fs::exists(to, ec)) continue;
            fs::rename(filePath, to, ec);
            if (!ec) setAside = to;
            break;
        }
        report(LogLevel::Error, "store: '" + filePath + "' is damaged (" + why + ")" +
                                    (setAside.empty() ? std::string() : "; moved to '" + setAside + "'"));
    }
    std::string text, why = "cannot be read";
    if (fs::exists(backupPath(), ec) && readText(backupPath(), text) && decode(text, values, why)) {
        restored = true;
        changed = true;  // the restored progress becomes the main file at the end of the first frame
        report(LogLevel::Warning, "store: progress restored from '" + backupPath() + "'");
        notice(kProgressRestoredNotice);
        return;
    }
    // No usable file was found. changed is not set, so no new file is written until something
    // changes.
    values.clear();
    notice(kProgressLostNotice);
}

FileStore::~FileStore() {
    // Writes pending changes without waiting for the retry pace; a backup request alone does not
    // cause a write here.
    if (changed) commit(true);
}

void FileStore::deleteKey(const std::string& key) {
    // erase gives the number of keys removed, so deleting an unknown key causes no write.
    if (values.erase(key)) changed = true;
}

void FileStore::deleteAll() {
    if (values.empty()) return;
    values.clear();
    changed = true;
}

void FileStore::save() { commit(true); }

void FileStore::endFrame() { commit(false); }

// Only a request: the copy is made by the next commit that gets past its write, and so includes
// changes made until then.
void FileStore::keepBackup() { backupWanted = true; }

bool FileStore::write(std::string& why) {
    std::string partial = filePath + ".partial";
    {
        // The inner block closes the stream before the rename, which some systems refuse for an
        // open file. Flushing first lets the check see errors of buffered data.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << encode(values);
        out.flush();
        if (!out) {
            why = "cannot write '" + partial + "'";
            return false;
        }
    }
    std::error_code ec;
    fs::rename(partial, filePath, ec);
    if (ec) {
        why = "cannot rename '" + partial + "' (" + ec.message() + ")";
        return false;
    }
    return true;
}

// Writes the values if they changed, then copies the backup if one is wanted. With now set, the
// retry pause is skipped and not counted down.
void FileStore::commit(bool now) {
    if (!changed && !backupWanted) return;
    if (!now && retries.waiting()) return;
    std::string why;
    if (changed && !write(why)) {
        // Asked before failed() raises the count, so only the first failure in a row is reported.
        if (!retries.failing()) {
            report(LogLevel::Error, "store: " + why + "; retried on later frames");
            notice("Your progress cannot be saved right now. The game keeps trying.");
        }
        retries.failed();
        // Both flags stay set, so the write and any requested backup are tried again.
        return;
    }
    if (retries.failing()) report(LogLevel::Warning, "store: writes to '" + filePath + "' work again");
    retries.succeeded();
    changed = false;
    if (backupWanted) {
        // Copied under another name first, so a crash in the middle leaves the previous backup whole.
        std::error_code ec;
        std::string partial = backupPath() + ".partial";
        // Copies the main file after its write succeeded, so the backup holds the current values.
        fs::copy_file(filePath, partial, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::rename(partial, backupPath(), ec);
        if (ec) report(LogLevel::Warning, "store: cannot keep a backup of '" + filePath + "' (" + ec.message() + ")");
        // Cleared even if the copy failed: a backup is not retried until keepBackup is called
        // again.
        backupWanted = false;
    }
    // Called after a commit that wrote or only made a backup, but not after a failed write.
    if (persisted) persisted();
}

}  // namespace engine
