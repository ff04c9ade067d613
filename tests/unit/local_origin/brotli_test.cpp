/*
 * Tests brotli_decompress against the helper's encoder. Texts from empty up to 4 MiB must
 * round-trip exactly. Any input that is not exactly one complete stream must give no value,
 * whether it is cut, followed by extra bytes, or not Brotli at all.
 */
#include "compress.hpp"
#include "local_origin/brotli.hpp"

#include <gtest/gtest.h>
#include <string>

namespace tavrin::local_origin {
namespace {

using testing::bytes_of;
using testing::compress;
using testing::text_of;

TEST(BrotliDecompress, RoundTrips) {
    struct Row {
        const char* what;
        std::string text;
    };
    const Row rows[] = {
        {"empty", ""},
        {"one byte", "x"},
        {"page", "<!doctype html><title>t</title>\n"},
        // Compresses to a few bytes but expands far past the first buffer,
        // so the output buffer has to grow many times.
        {"highly repetitive, 4 MiB", std::string(4 << 20, 'a')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto out = brotli_decompress(compress(row.text));
        // ASSERT rather than EXPECT, because the next line dereferences the optional.
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(text_of(*out), row.text);
    }
}

TEST(BrotliDecompress, RefusesDataThatIsNotOneWholeStream) {
    const std::vector<std::uint8_t> good = compress("<!doctype html><p>hello, hello, hello</p>\n");
    // cut keeps the first n bytes of a valid stream, and with_tail appends text after the whole
    // stream.
    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + n); };
    auto with_tail = [&](std::string_view tail) {
        auto bytes = good;
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };

    struct Row {
        const char* what;
        std::vector<std::uint8_t> data;
    };
    const Row rows[] = {
        {"no bytes at all", {}},
        {"cut after one byte", cut(1)},
        {"last byte missing", cut(good.size() - 1)},
        {"stray bytes after the stream", with_tail("junk")},
        {"plain text, not Brotli", bytes_of("<!doctype html>")},
        {"all ones", std::vector<std::uint8_t>(64, 0xff)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(brotli_decompress(row.data).has_value());
    }
}

} // namespace
} // namespace tavrin::local_origin
