// The store on any file: the input becomes store.sqlite3 (the first byte also says whether the
// same bytes are its backup), then the store is opened, read, written, committed and closed.
#include <filesystem>
#include <fstream>

#include "engine/Log.h"
#include "engine/SqliteStore.h"
#include "fuzz/FuzzSupport.h"

namespace fs = std::filesystem;
using namespace engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path dir = fs::path(fuzz::scratchDir()) / "store-file";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    bool asBackup = size > 0 && (data[0] & 1);
    std::ofstream(dir / "store.sqlite3", std::ios::binary).write(reinterpret_cast<const char*>(data), size);
    if (asBackup) fs::copy_file(dir / "store.sqlite3", dir / "store.sqlite3.backup", ec);
    Log log;
    bool persistent = false;
    {
        auto store = SqliteStore::open(dir.string(), &log);
        persistent = store->persistent();
        for (const auto& [key, value] : store->snapshot()) {
            store->getInt(key);
            store->getFloat(key);
            store->getString(key);
        }
        store->setInt("LevelNo", 3);
        store->setString("SpecialThemeToPlay", "Indian");
        store->keepBackup();
        store->endFrame();
        store->takeNotices();
    }
    auto reopened = SqliteStore::open(dir.string(), &log);
    if (persistent && reopened->persistent() && reopened->getInt("LevelNo") != 3) std::abort();  // a write was lost
    return 0;
}
