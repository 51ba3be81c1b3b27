// What the fuzz targets share: a scratch directory per process and the content roots they use.
// Each target defines LLVMFuzzerTestOneInput; built with clang's libFuzzer it is fuzzed, built
// with the normal build and ReplayMain.cpp it replays the regression inputs kept in the repository.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// A directory of this process's own, made on first use and removed at exit.
const std::string& scratchDir();
// The game's own content.
std::string gameContent();
// The input as text.
std::string text(const uint8_t* data, size_t size);

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
