// The build-time generator: PNG decoding of every colour type to RGBA, and
// the tool's answers to bad input.

#include "config/generator/emit_source.hpp"
#include "config/generator/png_rgba.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <png.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tavrin::config::generator {
namespace {

namespace fs = std::filesystem;

// A directory of the test's own, removed afterwards.
class TempDir {
public:
    // The process id and the per-process counter keep each directory name distinct across test
    // processes and across TempDirs in one process.
    TempDir()
        : m_path(fs::temp_directory_path() /
                 ("tavrin-embed-test-" + std::to_string(::getpid()) + "-" + std::to_string(s_next++))) {
        fs::create_directories(m_path);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }
    // Creates missing parent directories and writes the bytes unchanged in binary mode, returning
    // the file's path.
    fs::path write(const std::string& name, const std::string& content) const {
        fs::path file = m_path / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

private:
    // Shared by all TempDirs and advanced once per construction.
    static inline int s_next = 0;
    fs::path m_path;
};

// Encodes pixels of the given libpng format as a 2x1 PNG file.
fs::path write_png(const TempDir& dir, const std::string& name, png_uint_32 format, const void* pixels,
                   const void* colormap = nullptr, png_uint_32 colormap_entries = 0) {
    // The zeroed png_image is set to 2x1; pixels must hold two pixels in the layout of format, and
    // the row stride of 0 passed below lets libpng use the natural stride.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = format;
    image.colormap_entries = colormap_entries;
    fs::path file = dir.path() / name;
    // image.message holds libpng's reason when the write fails.
    EXPECT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, pixels, 0, colormap)) << image.message;
    return file;
}

// Each format writes one PNG colour type; the decoder must return 8-bit RGBA, with grey copied
// into all three channels, a missing alpha set to 255, and 16-bit values scaled so 65535 becomes
// 255.
TEST(DecodePngRgba, EveryColourTypeBecomesRgba8) {
    TempDir dir;
    const std::uint8_t rgba[] = {10, 20, 30, 40, 200, 150, 100, 255};
    const std::uint8_t rgb[] = {10, 20, 30, 200, 150, 100};
    const std::uint8_t grey[] = {0, 128};
    const std::uint8_t grey_alpha[] = {255, 0, 77, 128};
    const std::uint8_t palette_indices[] = {1, 0};
    const std::uint8_t palette_rgba[] = {9, 8, 7, 255, 1, 2, 3, 0};
    const std::uint16_t linear_rgba[] = {0, 0, 0, 65535, 65535, 65535, 65535, 65535};
    const std::uint16_t linear_grey[] = {65535, 0};

    struct Row {
        const char* what;
        fs::path file;
        std::vector<std::uint8_t> expected; // two pixels, RGBA
    };
    // The palette row's indices {1, 0} make the first pixel take entry 1 (1, 2, 3, 0) and the
    // second take entry 0.
    const Row rows[] = {
        {"8-bit RGBA",
         write_png(dir, "rgba.png", PNG_FORMAT_RGBA, rgba),
         {10, 20, 30, 40, 200, 150, 100, 255}},
        {"8-bit RGB: opaque alpha added",
         write_png(dir, "rgb.png", PNG_FORMAT_RGB, rgb),
         {10, 20, 30, 255, 200, 150, 100, 255}},
        {"8-bit grey", write_png(dir, "grey.png", PNG_FORMAT_GRAY, grey), {0, 0, 0, 255, 128, 128, 128, 255}},
        {"8-bit grey with alpha",
         write_png(dir, "ga.png", PNG_FORMAT_GA, grey_alpha),
         {255, 255, 255, 0, 77, 77, 77, 128}},
        {"palette with transparency",
         write_png(dir, "palette.png", PNG_FORMAT_RGBA_COLORMAP, palette_indices, palette_rgba, 2),
         {1, 2, 3, 0, 9, 8, 7, 255}},
        {"16-bit RGBA",
         write_png(dir, "rgba16.png", PNG_FORMAT_LINEAR_RGB_ALPHA, linear_rgba),
         {0, 0, 0, 255, 255, 255, 255, 255}},
        {"16-bit grey",
         write_png(dir, "grey16.png", PNG_FORMAT_LINEAR_Y, linear_grey),
         {255, 255, 255, 255, 0, 0, 0, 255}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto decoded = decode_png_rgba(row.file);
        ASSERT_TRUE(decoded.ok()) << decoded.error().render();
        EXPECT_EQ(decoded->width, 2u);
        EXPECT_EQ(decoded->height, 1u);
        EXPECT_EQ(decoded->pixels, row.expected);
    }
}

// Each bad file must fail, and the error must name the file's path.
TEST(DecodePngRgba, BadFilesAreErrors) {
    TempDir dir;
    // Prefixes of a real PNG give files that start well but end early; the size assertion makes
    // the cuts at 8 and 40 bytes shorter than the file.
    std::ifstream real(TAVRIN_SOURCE_DIR "/resources/icons/32x32.png", std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(real), std::istreambuf_iterator<char>()};
    ASSERT_GT(png.size(), 100u);

    struct Row {
        const char* what;
        fs::path file;
    };
    const Row rows[] = {
        {"missing", dir.path() / "nothing.png"},
        {"a directory", dir.path()},
        {"empty", dir.write("empty.png", "")},
        {"text", dir.write("text.png", "<!doctype html>")},
        {"signature only", dir.write("signature.png", png.substr(0, 8))},
        {"header only", dir.write("header.png", png.substr(0, 40))},
        {"pixels cut short", dir.write("cut.png", png.substr(0, png.size() / 2))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto decoded = decode_png_rgba(row.file);
        ASSERT_FALSE(decoded.ok());
        EXPECT_NE(decoded.error().message.find(row.file.string()), std::string::npos)
            << decoded.error().message;
    }
}

// In every row each byte outside the plain set becomes a three-digit octal escape: quote 042,
// backslash 134, tab 011, and the two UTF-8 bytes 303 and 251; with three digits the escape is
// complete, so the 7 after \001 stays a separate character.
TEST(CppStringLiteral, KeepsEveryByteOfTheKey) {
    struct Row {
        std::string bytes;
        const char* literal;
    };
    const Row rows[] = {
        {"/index.html", R"("/index.html")"},
        {"/a \"b\".html", R"("/a \042b\042.html")"},
        {"/back\\slash", R"("/back\134slash")"},
        // An escape followed by a digit must not take the digit in.
        {std::string("/\x01") + "7", R"("/\0017")"},
        {"/caf\xC3\xA9", R"("/caf\303\251")"},
        {"/tab\there", R"("/tab\011here")"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.literal);
        EXPECT_EQ(cpp_string_literal(row.bytes), row.literal);
    }
}

// status stays -1 when the tool could not be started or did not exit normally.
struct ToolResult {
    int status = -1;
    std::string output;
};

// Runs the embed tool through the shell with each argument in single quotes and stderr merged into
// stdout, collecting all output until end of file.
ToolResult run_tool(const std::vector<std::string>& args) {
    std::string command = "'" TAVRIN_EMBED_TOOL "'";
    for (const auto& arg : args) {
        command += " '" + arg + "'";
    }
    command += " 2>&1";
    ToolResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return result;
    }
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        result.output.append(buffer, n);
    }
    int status = ::pclose(pipe);
    // Only a normal exit gives a status; a signal leaves -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Every row must exit with status 1, print the row's fragment, and leave no output file behind.
TEST(EmbedTool, RefusesBadInputWithAMessage) {
    TempDir dir;
    const std::string icons = TAVRIN_SOURCE_DIR "/resources/icons/";
    const std::string splash = TAVRIN_SOURCE_DIR "/resources/splash";
    const std::string out = (dir.path() / "out.cpp").string();
    fs::create_directories(dir.path() / "empty");
    const std::string empty = (dir.path() / "empty").string();

    struct Row {
        const char* what;
        std::vector<std::string> args;
        const char* message_part;
    };
    const Row rows[] = {
        {"no arguments", {}, "missing --icon"},
        {"option without value", {"--icon"}, "--icon needs a value"},
        {"unknown option", {"--colour", "red"}, "unknown option --colour"},
        {"size not a number",
         {"--icon", icons + "32x32.png", "--icon-size", "3x", "--front-end", splash, "--output", out},
         "--icon-size wants a number"},
        {"icon missing",
         {"--icon", icons + "none.png", "--icon-size", "32", "--front-end", splash, "--output", out},
         "none.png"},
        {"icon not a PNG",
         {"--icon", splash + "/index.html", "--icon-size", "32", "--front-end", splash, "--output", out},
         "index.html"},
        {"icon of another size",
         {"--icon", icons + "128x128.png", "--icon-size", "32", "--front-end", splash, "--output", out},
         "is 128x128, the default window icon must be 32x32"},
        {"front-end missing",
         {"--icon", icons + "32x32.png", "--icon-size", "32", "--front-end", empty + "/gone", "--output",
          out},
         "does not exist"},
        {"front-end empty",
         {"--icon", icons + "32x32.png", "--icon-size", "32", "--front-end", empty, "--output", out},
         "holds no file"},
        {"output directory missing",
         {"--icon", icons + "32x32.png", "--icon-size", "32", "--front-end", splash, "--output",
          empty + "/gone/out.cpp"},
         "cannot write"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ToolResult result = run_tool(row.args);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.output.find(row.message_part), std::string::npos) << result.output;
        // All rows share one output path, so this also shows no earlier row left a file.
        EXPECT_FALSE(fs::exists(out));
    }
}

// Keys are paths relative to the front-end directory with a leading slash, numbered kFile0 to
// kFile2 in byte order of those keys.
TEST(EmbedTool, EmbedsEveryFileUnderItsRelativeKeyInOrder) {
    TempDir dir;
    dir.write("site/index.html", "<!doctype html>");
    dir.write("site/sub/dir/app.js", "1");
    dir.write("site/a \"quoted\".css", "b{}");
    const std::string out = (dir.path() / "out.cpp").string();
    ToolResult result = run_tool({"--icon", TAVRIN_SOURCE_DIR "/resources/icons/32x32.png", "--icon-size",
                                  "32", "--front-end", (dir.path() / "site").string(), "--output", out});
    ASSERT_EQ(result.status, 0) << result.output;

    std::ifstream in(out);
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The quotes in the file name appear as \042 in the generated key.
    const auto quoted = source.find(R"({"/a \042quoted\042.css", kFile0})");
    const auto index = source.find(R"({"/index.html", kFile1})");
    const auto nested = source.find(R"({"/sub/dir/app.js", kFile2})");
    EXPECT_NE(quoted, std::string::npos) << source;
    EXPECT_NE(index, std::string::npos);
    EXPECT_NE(nested, std::string::npos);
    // A successful run leaves no ".partial" file next to the output.
    EXPECT_FALSE(fs::exists(out + ".partial"));
}

} // namespace
} // namespace tavrin::config::generator
