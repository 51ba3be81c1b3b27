/*
 * Encodes an RGBA image as PNG bytes in memory and writes them to a path. encodePng joins the
 * signature and three chunks, IHDR, IDAT and IEND; putChunk frames each with its length and a CRC.
 * An empty result means failure, and writePng turns it into an error before it opens the path, so
 * a file already there is kept.
 */
#include "window/Png.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace window {

namespace {

// PNG numbers have their highest byte first: a width of 640 is written 0, 0, 2, 128.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    putU32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length, so it begins at start.
    putU32(out, pngCrc(out.data() + start, out.size() - start));
}

}  // namespace

uint32_t pngCrc(const uint8_t* bytes, size_t count) {
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(count)));
}

std::vector<uint8_t> encodePng(const engine::Image& image) {
    if (image.empty() || image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) return {};
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

    std::vector<uint8_t> header;
    putU32(header, static_cast<uint32_t>(image.width));
    putU32(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
    putChunk(out, "IHDR", header);

    size_t rowBytes = static_cast<size_t>(image.width) * 4;
    std::vector<uint8_t> raw;
    // Each row has one filter byte before its pixels: 2 by 2 pixels take (8 + 1) * 2 = 18 bytes.
    raw.reserve((rowBytes + 1) * image.height);
    for (int y = image.height - 1; y >= 0; --y) {
        raw.push_back(0);  // filter: none
        const uint8_t* row = image.rgba.data() + rowBytes * y;
        raw.insert(raw.end(), row, row + rowBytes);
    }
    // packedSize goes in as the room there is, enough for the worst case, and comes back as the
    // length used.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
    packed.resize(packedSize);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

bool writePng(const std::string& path, const engine::Image& image, std::string& error) {
    std::vector<uint8_t> bytes = encodePng(image);
    if (bytes.empty()) {
        error = "cannot encode an empty " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                " picture for \"" + path + "\"";
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        error = "cannot write \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a full disk may show here first; the check has to
    // follow it.
    file.close();
    if (!file) {
        error = "writing \"" + path + "\" failed";
        return false;
    }
    return true;
}

}  // namespace window
