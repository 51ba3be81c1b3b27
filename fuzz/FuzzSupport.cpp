/*
 * Gives the fuzz targets their paths and input conversion; the scratch directory lives as long as
 * one static object.
 */
#include "fuzz/FuzzSupport.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace fuzz {

namespace {

struct Scratch {
    std::string path;
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "aisle-fuzz-XXXXXX").string();
        // mkdtemp fills in the X's in place, hence the mutable string; on failure path stays empty
        // and the destructor removes nothing.
        if (char* made = mkdtemp(pattern.data())) path = made;
    }
    ~Scratch() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

}  // namespace

const std::string& scratchDir() {
    static Scratch scratch;
    return scratch.path;
}

std::string gameContent() { return AISLE_SOURCE_DIR "/content"; }
std::string text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

}  // namespace fuzz
