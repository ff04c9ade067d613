// Asset resolution over tables of the tests' own: which key a path finds,
// the MIME decision, fallbacks past missing or corrupt assets, and the
// error when nothing is left.

#include "compress.hpp"
#include "local_origin/request_handler.hpp"

#include <gtest/gtest.h>
#include <list>
#include <string>

namespace tavrin::local_origin {
namespace {

using testing::bytes_of;
using testing::compress;
using testing::text_of;

constexpr std::string_view kIndexPage = "<!DOCTYPE html><title>index</title>\n";
constexpr std::string_view kPngHeader = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";

// Owns the compressed bytes the table's entries refer to.
class TableBuilder {
public:
    TableBuilder& text(std::string key, std::string_view content) {
        return raw(std::move(key), compress(content));
    }
    TableBuilder& raw(std::string key, std::vector<std::uint8_t> data) {
        const auto& stored = m_data.emplace_back(std::move(data));
        EXPECT_TRUE(m_table.add(std::move(key), {stored, {}, {}}).ok());
        return *this;
    }
    const AssetTable& table() const { return m_table; }

private:
    std::list<std::vector<std::uint8_t>> m_data; // stable addresses
    AssetTable m_table;
};

TEST(ResolveAsset, FindsKeysInFallbackOrderAndDecidesTheType) {
    TableBuilder assets;
    assets.text("/index.html", kIndexPage)
        .text("/about.html", "<!DOCTYPE html><title>about</title>")
        .text("/about", "plain about") // the exact name wins over name + ".html"
        .text("/docs/index.html", "<html><body>docs</body></html>")
        .text("/app.js", "console.log('ready');\n")
        .text("/style.css", "body{margin:0}")
        .text("/icon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>")
        .text("/logo.png", kPngHeader)
        .text("/notes.txt", "just some words\n")
        .raw("/data.bin", compress(std::string_view("\x01\x02\x03\x04\xfe\xff", 6)))
        .raw("/blob", compress(std::string_view("\x01\x02\x03\x04\xfe\xff", 6)))
        .text("/page.svg.json", "{\"a\":1}")
        .text("/Case.txt", "upper");

    struct Row {
        const char* raw_path;
        const char* key;  // the key found
        const char* mime; // the type decided
    };
    const Row rows[] = {
        {"", "/index.html", "text/html"},
        {"/", "/index.html", "text/html"},
        {"/about", "/about", "text/html"}, // plain text, no extension: the table's default
        {"/about.html", "/about.html", "text/html"},
        {"/docs", "/docs/index.html", "text/html"},
        {"/docs/", "/docs/index.html", "text/html"},
        {"/docs/index.html", "/docs/index.html", "text/html"},
        // Exactly one trailing "/" is removed.
        {"/docs//", "/index.html", "text/html"},
        // A leading "//" keeps one "/" in the name, which is its own key.
        {"//app.js", "/app.js", "text/javascript"},
        // The sniffer finds no pattern in script or style text (text/plain),
        // so the extension decides.
        {"/app.js", "/app.js", "text/javascript"},
        {"/style.css", "/style.css", "text/css"},
        {"/notes.txt", "/notes.txt", "text/plain"},
        // Binary bytes no pattern matches (the sniffer's octet-stream) also
        // leave the choice to the extension, or to the default without one.
        {"/data.bin", "/data.bin", "application/octet-stream"},
        {"/blob", "/blob", "text/html"},
        // A recognised signature wins over the extension.
        {"/logo.png", "/logo.png", "image/png"},
        // ".svg" takes the table before any sniffing...
        {"/icon.svg", "/icon.svg", "image/svg+xml"},
        // ...and it is the requested name that counts, not the key found.
        {"/missing.svg", "/index.html", "image/svg+xml"},
        {"/page.svg.json", "/page.svg.json", "application/json"},
        // Keys compare case-sensitively.
        {"/APP.JS", "/index.html", "text/html"},
        {"/Case.txt", "/Case.txt", "text/plain"},
        {"/case.txt", "/index.html", "text/html"},
        // Percent-decoding happens before the lookup.
        {"/app%2Ejs", "/app.js", "text/javascript"},
        {"/docs%2Findex.html", "/docs/index.html", "text/html"},
        {"/%61bout", "/about", "text/html"},
        // Dot segments are never resolved: they name nothing.
        {"/docs/../app.js", "/index.html", "text/html"},
        {"/./app.js", "/index.html", "text/html"},
        {"/%2e%2e/%2e%2e/etc/passwd", "/index.html", "text/html"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.raw_path);
        auto resolved = resolve_asset(assets.table(), row.raw_path);
        ASSERT_TRUE(resolved.ok()) << resolved.error().render();
        EXPECT_EQ(resolved->key, row.key);
        EXPECT_EQ(resolved->mime_type, row.mime);
    }
}

TEST(ResolveAsset, AssetsThatDoNotDecompressCountAsMissing) {
    auto good = compress("<!DOCTYPE html><title>page</title>");
    auto truncated = std::vector<std::uint8_t>(good.begin(), good.end() - 2);

    TableBuilder assets;
    assets.text("/index.html", kIndexPage)
        .raw("/page", bytes_of("not brotli at all"))
        .raw("/page.html", truncated)
        .text("/page/index.html", "<!DOCTYPE html><title>page index</title>")
        .raw("/broken.html", {})
        .raw("/only.html", bytes_of("\xff\xff\xff\xff"));

    struct Row {
        const char* raw_path;
        const char* key;
    };
    const Row rows[] = {
        {"/page", "/page/index.html"}, // past two corrupt candidates
        {"/broken", "/index.html"},
        {"/only.html", "/index.html"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.raw_path);
        auto resolved = resolve_asset(assets.table(), row.raw_path);
        ASSERT_TRUE(resolved.ok()) << resolved.error().render();
        EXPECT_EQ(resolved->key, row.key);
    }
}

TEST(AnswerRequest, WithoutAnIndexPageUnknownNamesFailWithPlainText) {
    TableBuilder assets;
    assets.text("/app.js", "let x = 1;").raw("/index.html", bytes_of("corrupt index"));

    struct Row {
        const char* url;
        const char* body; // "asset not found: " + the name as resolved
    };
    const Row rows[] = {
        {"shell://localhost", "asset not found: index.html"},
        {"shell://localhost/", "asset not found: index.html"},
        {"shell://localhost/missing?q=1#f", "asset not found: missing"},
        {"shell://localhost/a/b/", "asset not found: a/b"},
        {"shell://localhost/%2e%2e/secret", "asset not found: ../secret"},
        {"shell://localhost/%ff", "asset not found: \xEF\xBF\xBD"},
        {"shell://localhost//x", "asset not found: /x"},
        {"shell://elsewhere/app.js", "asset not found: index.html"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        Response response = answer_request(assets.table(), "https://app.example.com", row.url);
        EXPECT_EQ(response.status, 500);
        const decltype(response.headers) expected_headers{
            {"access-control-allow-origin", "https://app.example.com"}, {"content-type", "text/plain"}};
        EXPECT_EQ(response.headers, expected_headers);
        EXPECT_EQ(text_of(response.body), row.body);
    }
    // The one asset that is present is still served.
    Response script = answer_request(assets.table(), "null", "shell://localhost/app.js");
    EXPECT_EQ(script.status, 200);
    EXPECT_EQ(text_of(script.body), "let x = 1;");
}

TEST(AnswerRequest, PagesWithInvalidUtf8AreServedAsRepairedText) {
    TableBuilder assets;
    assets.text("/index.html", std::string_view("<!DOCTYPE html><p>caf\xE9 \xC3\xA9</p>"))
        .text("/raw.bin", std::string_view("\xE9\x01"));

    Response page = answer_request(assets.table(), "null", "shell://localhost/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(text_of(page.body), "<!DOCTYPE html><p>caf\xEF\xBF\xBD \xC3\xA9</p>");
    // Only ".html" keys are treated as text; other bytes pass unchanged.
    Response raw = answer_request(assets.table(), "null", "shell://localhost/raw.bin");
    EXPECT_EQ(text_of(raw.body), std::string_view("\xE9\x01"));
}

TEST(AssetTable, KeysBeginWithASlashAndAreUnique) {
    const std::vector<std::uint8_t> data = compress("x");
    AssetTable table;
    EXPECT_TRUE(table.add("/a", {data, {}, {}}).ok());
    EXPECT_FALSE(table.add("/a", {data, {}, {}}).ok());
    EXPECT_FALSE(table.add("a", {data, {}, {}}).ok());
    EXPECT_FALSE(table.add("", {data, {}, {}}).ok());
    EXPECT_EQ(table.size(), 1u);
    EXPECT_NE(table.find("/a"), nullptr);
    EXPECT_EQ(table.find("/A"), nullptr);
    EXPECT_EQ(table.find("/a/"), nullptr);
}

} // namespace
} // namespace tavrin::local_origin
