// Feeds arbitrary request addresses to the local origin's pure request
// handler, over the embedded front-end and over tables of its own (one with
// nested pages, one with no "/index.html" to fall back on, one with an asset
// that does not decompress). The handler reads only the address; method,
// headers and body never reach it, so the address is the whole request.
//
// What must hold, whatever the address:
// - a 200 answer carries exactly the decoded bytes of one asset of the table
//   (never the corrupt one), and the key resolve_asset names for the same
//   path is in the table and holds those bytes;
// - a 500 answer is "asset not found: <name>" as plain text, and only from
//   the table that has no "/index.html";
// - the headers are "access-control-allow-origin" with the web view's
//   origin, then "content-type", and nothing else.
//
// Input layout: the first byte picks the table (low two bits) and whether the
// rest is a raw path appended to "shell://localhost" (bit 2) or a whole
// address.

#include "config/embedded.hpp"
#include "local_origin/request_handler.hpp"

#include <array>
#include <brotli/encode.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tavrin::local_origin;
using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view WindowOrigin = "https://dashboard.example";

[[noreturn]] void fail(const char* what, std::string_view url) {
    std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(url.size()), url.data());
    std::abort();
}

Bytes compress(std::string_view text) {
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size());
    Bytes out(size);
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                               text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                               out.data()))
        std::abort();
    out.resize(size);
    return out;
}

// A table with the bytes every key must serve; keys that do not decompress
// have no entry in `served`.
struct Table {
    AssetTable assets;
    std::map<std::string, Bytes, std::less<>> served;
    std::list<Bytes> storage; // stable addresses for the table's spans

    void add_text(std::string key, std::string_view text) {
        const Bytes& stored = storage.emplace_back(compress(text));
        if (!assets.add(key, {stored, {}, {}}).ok())
            std::abort();
        served[key] = Bytes(text.begin(), text.end());
    }
    void add_corrupt(std::string key) {
        const Bytes& stored = storage.emplace_back(Bytes{0x1b, 0xff, 0x00, 0x42, 0x13});
        if (!assets.add(std::move(key), {stored, {}, {}}).ok())
            std::abort();
    }
};

Table embedded_table() {
    Table table;
    auto built = tavrin::config::embedded_assets();
    if (!built.ok())
        std::abort();
    table.assets = std::move(built).value();
    for (const auto& [key, asset] : table.assets) {
        auto resolved = resolve_asset(table.assets, key);
        if (!resolved.ok() || resolved->key != key)
            std::abort();
        table.served[key] = resolved->bytes;
    }
    return table;
}

std::array<Table, 4>& tables() {
    static std::array<Table, 4> all = [] {
        std::array<Table, 4> made;
        made[0] = embedded_table();
        // Pages in folders, names that look like traversal targets, and a
        // private-looking asset that only its exact key may reach.
        made[1].add_text("/index.html", "<!DOCTYPE html><title>index</title>\n");
        made[1].add_text("/docs/index.html", "<!DOCTYPE html><title>docs</title>\n");
        made[1].add_text("/docs/page.html", "<html><body>page</body></html>");
        made[1].add_text("/app.js", "console.log(1);\n");
        made[1].add_text("/icon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        made[1].add_text("/secret/key.txt", "the only way here is /secret/key.txt");
        made[1].add_text("/\xc3\xa9t\xc3\xa9.txt", "accented name");
        // Nothing to fall back on: unknown names fail.
        made[2].add_text("/app.js", "console.log(2);\n");
        made[2].add_text("/docs/index.html", "<!DOCTYPE html><title>docs only</title>\n");
        // A corrupt asset is skipped as if missing.
        made[3].add_corrupt("/broken.html");
        made[3].add_corrupt("/broken");
        made[3].add_text("/index.html", "<!DOCTYPE html><title>fallback</title>\n");
        return made;
    }();
    return all;
}

bool served_by(const Table& table, const Bytes& body) {
    for (const auto& [key, bytes] : table.served) {
        if (bytes == body)
            return true;
    }
    return false;
}

void check(const Table& table, bool has_index, std::string_view url, std::string_view raw_path) {
    const Response response = answer_request(table.assets, WindowOrigin, url);

    if (response.headers.size() != 2 || response.headers[0].first != "access-control-allow-origin" ||
        response.headers[0].second != WindowOrigin || response.headers[1].first != "content-type")
        fail("unexpected response headers", url);

    const auto resolved = resolve_asset(table.assets, raw_path);
    if (response.status == 200) {
        if (!resolved.ok())
            fail("served a page the resolver refused", url);
        const auto found = table.served.find(resolved->key);
        if (found == table.served.end())
            fail("resolved a key outside the table or one that does not decompress", url);
        if (found->second != resolved->bytes || resolved->bytes != response.body)
            fail("served bytes differ from the table's asset", url);
        if (!served_by(table, response.body))
            fail("served bytes that no asset holds", url);
        if (response.headers[1].second.empty())
            fail("empty content type", url);
        return;
    }
    if (response.status != 500 || has_index)
        fail("unexpected status", url);
    if (resolved.ok())
        fail("a 500 answer for a path that resolves", url);
    const std::string_view body(reinterpret_cast<const char*>(response.body.data()), response.body.size());
    if (response.headers[1].second != "text/plain" || !body.starts_with("asset not found: ") ||
        body != resolved.error().message)
        fail("unexpected error answer", url);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::size_t which = data[0] & 3u;
    const bool as_path = (data[0] & 4u) != 0;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const Table& table = tables()[which];
    const bool has_index = which != 2;

    std::string url;
    if (as_path) {
        url = std::string(kLocalOrigin) + std::string(input);
    } else {
        url = std::string(input);
    }
    // The raw path as the handler sees it: cut at "?" or "#", the rest after
    // the local origin, or empty for any other address.
    std::string_view address = std::string_view(url).substr(0, url.find_first_of("?#"));
    const std::string_view raw_path =
        address.starts_with(kLocalOrigin) ? address.substr(kLocalOrigin.size()) : std::string_view();
    check(table, has_index, url, raw_path);
    return 0;
}
