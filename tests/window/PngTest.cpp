// The screenshot encoder: files any PNG reader accepts, rows in the right order.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/window/PngRead.h"
#include "window/Png.h"

using namespace engine;
using namespace window;
using namespace window::testing;

namespace {

// Checks the encoder from both ends: the chunk layout and checksums of the file it makes, then the
// pixels read back through decodePng, then the input and paths it turns down. The test picture's
// red grows with the column and its green with the row, so a shifted, mirrored or upside-down
// result differs from what went in.
Image stripes(int w, int h) {
    Image image = Image::filled(w, h, Color::black());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, {x / float(w), y / float(h), 0.5f, 1.0f});
    return image;
}

}  // namespace

TEST(Png, ChunksAreWellFormedAndCarryTheSize) {
    auto file = encodePng(stripes(7, 3));
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 8),
              (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
    auto chunks = pngChunks(file);
    // The encoder puts all the pixel data in one IDAT; the next test relies on this when it
    // inflates chunks[1] alone.
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_EQ(readU32(chunks[0].data.data()), 7u);
    EXPECT_EQ(readU32(chunks[0].data.data() + 4), 3u);
    for (auto& c : chunks) {
        // A chunk's CRC covers its type and data but not its length, so the two are joined before
        // summing.
        std::vector<uint8_t> typed(c.type.begin(), c.type.end());
        typed.insert(typed.end(), c.data.begin(), c.data.end());
        EXPECT_EQ(pngCrc(typed.data(), typed.size()), c.crc) << c.type;
    }
    // The CRC every PNG reader checks against: the standard one of "IEND".
    const uint8_t iend[] = {'I', 'E', 'N', 'D'};
    EXPECT_EQ(pngCrc(iend, 4), 0xAE426082u);
}

TEST(Png, PixelsComeBackWithTheBottomRowLast) {
    Image image = stripes(5, 4);
    image.setPixel(0, 0, {1, 0, 0, 1});  // bottom-left
    image.setPixel(4, 3, {0, 1, 0, 1});  // top-right
    auto file = encodePng(image);
    // The first row stored in the file is the top of the picture.
    auto chunks = pngChunks(file);
    // Four rows of five RGBA pixels, 80 bytes, plus one filter byte a row: 84.
    std::vector<uint8_t> raw(5 * 4 * 4 + 4);
    uLongf size = static_cast<uLongf>(raw.size());
    ASSERT_EQ(uncompress(raw.data(), &size, chunks[1].data.data(), static_cast<uLong>(chunks[1].data.size())), Z_OK);
    // Past the filter byte and four pixels lies the fifth pixel of the first stored row. It must
    // be the green set at (4, 3), so red is 0 and green 255.
    EXPECT_EQ(raw[1 + 4 * 4 + 0], 0);
    EXPECT_EQ(raw[1 + 4 * 4 + 1], 255);

    Image back = decodePng(file);
    EXPECT_EQ(back.width, 5);
    EXPECT_EQ(back.height, 4);
    // PNG loses nothing, so the bytes must match exactly, without a tolerance.
    EXPECT_EQ(back.rgba, image.rgba);
}

TEST(Png, RefusesEmptyPicturesAndUnwritablePaths) {
    std::string error;
    EXPECT_TRUE(encodePng(Image{}).empty());
    EXPECT_FALSE(writePng("/tmp/never.png", Image{}, error));
    EXPECT_NE(error.find("empty"), std::string::npos);

    Image broken = stripes(4, 4);
    // A 4 by 4 picture needs 64 bytes.
    broken.rgba.resize(10);  // fewer bytes than the size says
    EXPECT_TRUE(encodePng(broken).empty());

    // Emptied so that the message checked below can only come from this call.
    error.clear();
    EXPECT_FALSE(writePng("/nonexistent-dir/shot.png", stripes(2, 2), error));
    EXPECT_NE(error.find("/nonexistent-dir/shot.png"), std::string::npos);

    auto path = std::filesystem::temp_directory_path() / "aisle_window_png_test.png";
    ASSERT_TRUE(writePng(path.string(), stripes(3, 2), error)) << error;
    EXPECT_EQ(decodePng(readBytes(path.string())).rgba, stripes(3, 2).rgba);
    std::filesystem::remove(path);
}
