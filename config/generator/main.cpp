// tavrin-embed: the build-time generator. Decodes the default window icon to
// raw RGBA and compresses every file of the front-end directory, and writes
// both as C++ source, so the program reads nothing at run time.
//
//   tavrin-embed --icon <png> --icon-size <n> --front-end <dir> --output <file.cpp>

#include "config/generator/brotli_compress.hpp"
#include "config/generator/emit_source.hpp"
#include "config/generator/png_rgba.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;
using namespace tavrin;
using namespace tavrin::config::generator;

namespace {

// icon_size is the width and height the icon must have.
struct Options {
    fs::path icon;
    std::uint32_t icon_size = 0;
    fs::path front_end;
    fs::path output;
};

// Arguments are read as name/value pairs from argv[1] on, and a repeated option keeps its last
// value. An odd count fails on the last name: "--icon a.png --icon" reports that --icon needs a
// value.
base::Result<Options> parse_options(int argc, char** argv) {
    std::map<std::string, std::string> values;
    for (int i = 1; i < argc; i += 2) {
        std::string_view name = argv[i];
        if (i + 1 >= argc) {
            return base::make_error("usage", "tavrin-embed: " + std::string(name) + " needs a value");
        }
        if (name != "--icon" && name != "--icon-size" && name != "--front-end" && name != "--output") {
            return base::make_error("usage", "tavrin-embed: unknown option " + std::string(name));
        }
        values[std::string(name)] = argv[i + 1];
    }
    for (const char* required : {"--icon", "--icon-size", "--front-end", "--output"}) {
        if (!values.contains(required)) {
            return base::make_error("usage", std::string("tavrin-embed: missing ") + required);
        }
    }
    Options options{values["--icon"], 0, values["--front-end"], values["--output"]};
    const std::string& size = values["--icon-size"];
    // Four digits at most keeps std::stoul in range, so the largest accepted value is 9999.
    // Leading zeros are allowed ("0032" gives 32), and so is zero.
    if (size.empty() || size.size() > 4 ||
        !std::all_of(size.begin(), size.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return base::make_error("usage",
                                "tavrin-embed: --icon-size wants a number of pixels, not \"" + size + "\"");
    }
    options.icon_size = static_cast<std::uint32_t>(std::stoul(size));
    return options;
}

base::Result<std::vector<std::uint8_t>> read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return base::make_error("io", "tavrin-embed: cannot open " + file.string());
    }
    // Only bad() counts as a read failure, since reaching the end of the file is not one.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return base::make_error("io", "tavrin-embed: cannot read " + file.string());
    }
    return bytes;
}

// Every regular file under the directory, keyed "/" + its relative path with
// "/" separators, in key order so the output does not depend on the order the
// file system lists them in.
base::Result<std::vector<EmbeddedFileData>> collect_front_end(const fs::path& dir) {
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        return base::make_error("io",
                                "tavrin-embed: the front-end directory " + dir.string() + " does not exist");
    }
    std::vector<fs::path> found;
    // The first listing error ends the loop; ec is checked afterwards. An error from
    // is_regular_file also sets ec and fails the run.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) {
            found.push_back(it->path());
        }
    }
    if (ec) {
        return base::make_error("io", "tavrin-embed: cannot list " + dir.string() + ": " + ec.message());
    }
    // An empty directory is an error, not an empty table.
    if (found.empty()) {
        return base::make_error("io",
                                "tavrin-embed: the front-end directory " + dir.string() + " holds no file");
    }

    std::vector<EmbeddedFileData> files;
    for (const fs::path& file : found) {
        // Files are read and compressed one at a time; the first failure stops the whole
        // collection.
        auto bytes = read_file(file);
        if (!bytes) {
            return std::move(bytes).error();
        }
        auto compressed = brotli_compress(*bytes);
        if (!compressed) {
            return base::make_error("brotli",
                                    std::move(compressed).error().message + " (" + file.string() + ")");
        }
        files.push_back(
            {"/" + fs::relative(file, dir).generic_string(), std::move(*compressed), bytes->size()});
    }
    // Sorting after compression makes the output independent of the listing order.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    return files;
}

base::Result<void> run(int argc, char** argv) {
    auto options = parse_options(argc, argv);
    if (!options) {
        return std::move(options).error();
    }
    auto icon = decode_png_rgba(options->icon);
    if (!icon) {
        return std::move(icon).error();
    }
    // The icon must match the requested size exactly in both directions.
    if (icon->width != options->icon_size || icon->height != options->icon_size) {
        return base::make_error(
            "png", "tavrin-embed: " + options->icon.string() + " is " + std::to_string(icon->width) + "x" +
                       std::to_string(icon->height) + ", the default window icon must be " +
                       std::to_string(options->icon_size) + "x" + std::to_string(options->icon_size));
    }
    auto files = collect_front_end(options->front_end);
    if (!files) {
        return std::move(files).error();
    }

    std::string source = emit_source(icon->pixels, *files);
    // Written beside the target and renamed, so an interrupted run never
    // leaves a half-written source for the next build to compile.
    fs::path partial = options->output;
    partial += ".partial";
    {
        // trunc replaces any partial file left by an earlier run.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << source;
        // A failed flush is reported; otherwise the stream closes at the end of this block, before
        // the rename.
        if (!out.flush()) {
            return base::make_error("io", "tavrin-embed: cannot write " + partial.string());
        }
    }
    std::error_code ec;
    // The rename replaces any existing output.
    fs::rename(partial, options->output, ec);
    if (ec) {
        return base::make_error("io", "tavrin-embed: cannot write " + options->output.string() + ": " +
                                          ec.message());
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (auto result = run(argc, argv); !result) {
            // Each message already names where it came from, so it is printed as it is.
            std::fprintf(stderr, "%s\n", result.error().message.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        // Exceptions, such as those from std::filesystem calls made without an error_code, get the
        // tool prefix and exit status 1.
        std::fprintf(stderr, "tavrin-embed: %s\n", e.what());
        return 1;
    }
    return 0;
}
