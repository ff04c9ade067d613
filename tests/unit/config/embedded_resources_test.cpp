// The committed resources and what the build embeds from them.

#include "config/embedded.hpp"
#include "config/generator/png_rgba.hpp"
#include "local_origin/brotli.hpp"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace tavrin::config {
namespace {

// TAVRIN_SOURCE_DIR is a string literal from the build, joined with "/resources" by literal
// concatenation.
const std::string kResources = TAVRIN_SOURCE_DIR "/resources";

// Reads the whole file as bytes; a file that cannot be opened records a failure and yields no
// bytes, so the callers' size checks then fail as well.
std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes 00 00 01 00 give 256.
std::uint32_t big_endian_32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}
// The same bytes 00 00 01 00 give 65536 here.
std::uint32_t little_endian_32(const std::uint8_t* p) {
    return std::uint32_t{p[3]} << 24 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}
std::uint16_t little_endian_16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

// Width and height from a PNG's header, or {0, 0} when it is not a PNG.
std::pair<std::uint32_t, std::uint32_t> png_size(const std::uint8_t* p, std::size_t size) {
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // 24 bytes cover the 8-byte signature, the 4-byte chunk length, the "IHDR" type and the two
    // 4-byte big-endian sizes read below.
    if (size < 24 || std::memcmp(p, kSignature, 8) != 0 || std::memcmp(p + 12, "IHDR", 4) != 0) {
        return {0, 0};
    }
    return {big_endian_32(p + 16), big_endian_32(p + 20)};
}

// Exactly one file is embedded, stored Brotli-compressed under "/index.html"; decompressed it must
// equal the committed splash page, which must also stay self-contained, with no script or link
// tags.
TEST(EmbeddedResources, FrontEndIsTheSplashPageByteForByte) {
    ASSERT_EQ(kEmbeddedFiles.size(), 1u);
    EXPECT_EQ(kEmbeddedFiles[0].key, "/index.html");
    auto page = local_origin::brotli_decompress(kEmbeddedFiles[0].data);
    ASSERT_TRUE(page.has_value());
    const std::vector<std::uint8_t> file = read_file(kResources + "/splash/index.html");
    EXPECT_EQ(*page, file);

    const std::string text(file.begin(), file.end());
    EXPECT_EQ(text.size(), 757u);
    // Exactly one trailing newline after the closing tag.
    EXPECT_TRUE(text.ends_with("</html>\n") && !text.ends_with("\n\n"));
    EXPECT_EQ(text.find("<script"), std::string::npos);
    EXPECT_EQ(text.find("<link"), std::string::npos);
    EXPECT_NE(text.find("<title>Tavrin One</title>"), std::string::npos);
    EXPECT_NE(text.find("<div class=\"sub\">Loading\u2026</div>"), std::string::npos);
    EXPECT_NE(text.find("<div class=\"mark\">tavrin one<span>.</span></div>"), std::string::npos);
}

// The embedded default icon must be the decoded 32x32 PNG: 32 * 32 * 4 = 4096 RGBA bytes.
TEST(EmbeddedResources, DefaultWindowIconIsThe32PixelPngDecoded) {
    auto decoded = generator::decode_png_rgba(kResources + "/icons/32x32.png");
    ASSERT_TRUE(decoded.ok()) << decoded.error().render();
    EXPECT_EQ(decoded->width, 32u);
    EXPECT_EQ(decoded->height, 32u);
    ASSERT_EQ(decoded->pixels.size(), kDefaultWindowIconBytes);
    // The size is asserted first, so std::equal cannot read past the end of the embedded array.
    EXPECT_TRUE(std::equal(decoded->pixels.begin(), decoded->pixels.end(), kDefaultWindowIconRgba.begin()));
}

TEST(EmbeddedResources, PngIconsDecodeAtTheirSizes) {
    struct Row {
        const char* file;
        std::uint32_t size;
    };
    // The @2x file holds the 256-pixel image.
    const Row rows[] = {{"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.file);
        auto decoded = generator::decode_png_rgba(kResources + "/icons/" + row.file);
        ASSERT_TRUE(decoded.ok()) << decoded.error().render();
        EXPECT_EQ(decoded->width, row.size);
        EXPECT_EQ(decoded->height, row.size);
        // Four bytes per pixel, so 128 * 128 * 4 = 65536.
        EXPECT_EQ(decoded->pixels.size(), std::size_t{row.size} * row.size * 4);
    }
}

// An icns file is the 4-byte tag "icns" and a big-endian total length equal to the file size, then
// entries, each a 4-byte type and a big-endian length that counts its own 8-byte header, here
// followed by PNG data.
TEST(EmbeddedResources, IcnsHoldsThe128And256PixelImages) {
    const auto icns = read_file(kResources + "/icons/icon.icns");
    ASSERT_GE(icns.size(), 8u);
    EXPECT_EQ(std::string(icns.begin(), icns.begin() + 4), "icns");
    EXPECT_EQ(big_endian_32(&icns[4]), icns.size());

    std::vector<std::pair<std::string, std::uint32_t>> entries; // type, PNG width
    for (std::size_t at = 8; at < icns.size();) {
        // Each bound is asserted before bytes are read, so a corrupt length stops the loop instead
        // of reading out of range.
        ASSERT_LE(at + 8, icns.size());
        const std::uint32_t length = big_endian_32(&icns[at + 4]);
        ASSERT_GE(length, 8u);
        ASSERT_LE(at + length, icns.size());
        auto [width, height] = png_size(&icns[at + 8], length - 8);
        EXPECT_EQ(width, height);
        entries.emplace_back(std::string(icns.begin() + at, icns.begin() + at + 4), width);
        at += length;
    }
    // Exactly these two entries, in this order.
    const std::vector<std::pair<std::string, std::uint32_t>> expected{{"ic07", 128}, {"ic08", 256}};
    EXPECT_EQ(entries, expected);
}

// An ico file starts with a 6-byte header (reserved 0, type 1, image count) followed by one
// 16-byte directory entry per image.
TEST(EmbeddedResources, IcoHoldsPngImagesItsDirectoryDescribes) {
    const auto ico = read_file(kResources + "/icons/icon.ico");
    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(little_endian_16(&ico[0]), 0);
    EXPECT_EQ(little_endian_16(&ico[2]), 1); // icon, not cursor
    const std::size_t count = little_endian_16(&ico[4]);
    ASSERT_GE(count, 1u);
    ASSERT_GE(ico.size(), 6 + 16 * count);
    bool has_32 = false;
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const std::uint8_t* entry = &ico[6 + 16 * i];
        // A width byte of 0 stands for 256, as one byte cannot hold it.
        const std::uint32_t width = entry[0] == 0 ? 256 : entry[0];
        // Bytes 8 to 11 of an entry give the image's byte size, and bytes 12 to 15 its offset from
        // the start of the file.
        const std::uint32_t size = little_endian_32(entry + 8);
        const std::uint32_t offset = little_endian_32(entry + 12);
        // Widened to std::size_t so offset + size cannot wrap around in 32 bits.
        ASSERT_LE(std::size_t{offset} + size, ico.size());
        EXPECT_EQ(png_size(&ico[offset], size), std::make_pair(width, width));
        has_32 = has_32 || width == 32;
    }
    EXPECT_TRUE(has_32);
}

} // namespace
} // namespace tavrin::config
