// The browser's durable store: the file store in /data, which the page mounts on IndexedDB. After
// each frame that wrote to it, the page copies the folder's changes into IndexedDB in one
// transaction (the page's aislePersist), so a finished frame survives a closed tab or a killed
// browser once that transaction is done; under node the folder is only in memory.
#include <emscripten.h>

#include "engine/DurableStore.h"
#include "engine/FileStore.h"
#include "engine/SqliteStore.h"

EM_JS(void, aisle_persist, (), {
    if (Module.aislePersist) Module.aislePersist();
});

namespace engine {

std::unique_ptr<KeyValueStore> openDurableStore(const std::string& dir, Log* log) {
    return FileStore::open(dir, log, [] { aisle_persist(); });
}

// The folder the page mounts on IndexedDB before the game starts.
std::string defaultDataDir() { return "/data"; }

}  // namespace engine
