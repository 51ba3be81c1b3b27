// PNG pictures of the screen: the screenshot mode of the window writes what it drew with this
// small encoder (zlib deflate, 8-bit RGBA, no filtering), and tests read them back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Render.h"

namespace window {

// The whole file as bytes. The image's row 0 is its bottom row; PNG starts at the top, so rows are
// written in reverse order. An empty image gives an empty result.
std::vector<uint8_t> encodePng(const engine::Image& image);

// Writes the image to `path`; false with `error` naming the path and the reason on failure.
bool writePng(const std::string& path, const engine::Image& image, std::string& error);

// The CRC-32 PNG chunks carry, over `bytes`.
uint32_t pngCrc(const uint8_t* bytes, size_t count);

}  // namespace window
