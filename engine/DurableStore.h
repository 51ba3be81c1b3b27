// The store a game keeps its progress in, whichever build it is: the SQLite file on the desktop,
// a file in the browser's IndexedDB-backed folder in the web build. Each build links one
// definition of openDurableStore.
#pragma once

#include <memory>
#include <string>

#include "engine/Log.h"
#include "engine/Store.h"

namespace engine {

// Opens or creates the store in `dir`. Never returns null; log may be null.
std::unique_ptr<KeyValueStore> openDurableStore(const std::string& dir, Log* log);

}  // namespace engine
