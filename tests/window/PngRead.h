// Reads back the PNG files the window writes (8-bit RGBA, no filtering), for the tests.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/Render.h"

namespace window::testing {

// Takes a PNG apart the way the encoder put it together. readBytes loads the file, pngChunks cuts
// it into chunks, and decodePng takes the size from IHDR, inflates the joined IDAT data and turns
// the rows over. Each chunk keeps the CRC stored in the file, unchecked here, so a test can
// compare it with one it computes. A picture that cannot be decoded comes back as an empty image.
struct PngChunk {
    std::string type;
    std::vector<uint8_t> data;
    uint32_t crc = 0;
};

inline uint32_t readU32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline std::vector<PngChunk> pngChunks(const std::vector<uint8_t>& file) {
    std::vector<PngChunk> out;
    // The walk begins after the eight signature bytes, which are not compared here.
    size_t i = 8;
    // Length, type and CRC take four bytes each, so a chunk without data, such as IEND, is exactly
    // 12 bytes.
    while (i + 12 <= file.size()) {
        uint32_t n = readU32(&file[i]);
        // A length that runs past the end stops the walk; the chunks before it are kept.
        if (i + 12 + n > file.size()) break;
        PngChunk c;
        c.type.assign(file.begin() + static_cast<long>(i) + 4, file.begin() + static_cast<long>(i) + 8);
        c.data.assign(file.begin() + static_cast<long>(i) + 8, file.begin() + static_cast<long>(i + 8 + n));
        c.crc = readU32(&file[i + 8 + n]);
        out.push_back(std::move(c));
        i += 12 + n;
    }
    return out;
}

// The picture with row 0 at the bottom, as engine::Image keeps it; empty when the file is not one
// of ours.
inline engine::Image decodePng(const std::vector<uint8_t>& file) {
    engine::Image image;
    std::vector<uint8_t> packed;
    int w = 0, h = 0;
    for (auto& c : pngChunks(file)) {
        if (c.type == "IHDR" && c.data.size() == 13) {
            w = static_cast<int>(readU32(c.data.data()));
            h = static_cast<int>(readU32(c.data.data() + 4));
            if (c.data[8] != 8 || c.data[9] != 6) return image;
        }
        // PNG may split one zlib stream over several IDAT chunks, so they are joined in file order
        // before inflating.
        if (c.type == "IDAT") packed.insert(packed.end(), c.data.begin(), c.data.end());
    }
    if (w <= 0 || h <= 0) return image;
    // Each stored row has a filter byte before its pixels: a width of 7 gives 29 bytes.
    size_t row = static_cast<size_t>(w) * 4 + 1;
    std::vector<uint8_t> raw(row * h);
    uLongf size = static_cast<uLongf>(raw.size());
    // size goes in as the room available and comes out as the bytes written, so a stream too short
    // for the picture is refused too.
    if (uncompress(raw.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK || size != raw.size())
        return image;
    image.width = w;
    image.height = h;
    image.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        if (raw[row * y] != 0) return {};
        // Stored row 0 is the top of the picture and lands in row h - 1.
        std::copy(raw.begin() + static_cast<long>(row * y + 1), raw.begin() + static_cast<long>(row * (y + 1)),
                  image.rgba.begin() + static_cast<long>(static_cast<size_t>(h - 1 - y) * w * 4));
    }
    return image;
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace window::testing
