/*
 * Checks sniff_mime_type, which maps the leading bytes of a resource to a MIME type string. Rows
 * of name, bytes and expected type are grouped by family: HTML markup, XML and PDF, byte-order
 * marks, images, audio and video, fonts and archives, and the text-or-binary fallback. run_rows
 * feeds each row through an exactly sized heap copy, while sniff wraps a string in place for the
 * header-length test. Byte strings written with the s suffix keep embedded NUL bytes, which a
 * std::string built from a plain literal would stop at.
 */
#include "base/mime_sniff.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tavrin::base {
namespace {

using namespace std::string_literals;

// Views the string's bytes as a span of uint8_t without copying; it is used for inputs built
// inside the test body.
std::string sniff(const std::string& bytes) {
    return sniff_mime_type(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// bytes is a std::string rather than a C string so that rows can hold NUL bytes.
struct SniffRow {
    const char* name;
    std::string bytes;
    const char* type;
};

void run_rows(const std::vector<SniffRow>& rows) {
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A copy on the heap of exactly the row's size lets ASan catch a read
        // past the end of the input.
        const std::vector<std::uint8_t> exact(row.bytes.begin(), row.bytes.end());
        EXPECT_EQ(sniff_mime_type(exact), row.type);
    }
}

// An accepted tag name must be followed by a space or '>'. Tags match in upper, lower or mixed
// case, and they may follow leading space, tab, CR, LF or form feed.
TEST(MimeSniff, RecognisesHtmlByLeadingMarkup) {
    run_rows({
        // name                          bytes                                     type
        {"doctype", "<!DOCTYPE html><html><body>hi</body></html>", "text/html"},
        {"doctype upper", "<!DOCTYPE HTML>", "text/html"},
        {"doctype mixed case", "<!dOcTyPe HtMl>", "text/html"},
        {"doctype with space", "<!doctype html lang=en>", "text/html"},
        {"leading whitespace", " \t\r\n\x0C<html>", "text/html"},
        {"html space", "<html lang=\"en\">", "text/html"},
        {"head", "<HEAD>", "text/html"},
        {"script", "<script>alert(1)</script>", "text/html"},
        {"iframe", "<iframe src=x>", "text/html"},
        {"h1", "<h1>Title</h1>", "text/html"},
        {"div", "<div>", "text/html"},
        {"font", "<font >", "text/html"},
        {"table", "<TABLE>", "text/html"},
        {"a", "<a href=x>", "text/html"},
        {"style", "<style>", "text/html"},
        {"title", "<title>", "text/html"},
        {"b", "<b>bold</b>", "text/html"},
        {"body", "<body>", "text/html"},
        {"br", "<br>", "text/html"},
        {"p", "<p>", "text/html"},
        {"comment", "<!-- note -->", "text/html"},
        {"comment closed at once", "<!-->", "text/html"},
        {"splash page shape", "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\">",
         "text/html"},
    });
}

// A tag name followed by a newline, by more letters, by '/', or by the end of input leaves the
// input as plain text. A vertical tab is not skipped as whitespace and also counts as a binary
// byte, so that row falls through to application/octet-stream.
TEST(MimeSniff, RequiresATagTerminatingByte) {
    run_rows({
        {"htmlx", "<htmlx>", "text/plain"},
        {"html at end of input", "<html", "text/plain"},
        {"html then newline", "<html\n>", "text/plain"},
        {"h2 is not listed", "<h2>", "text/plain"},
        {"bold prefix", "<bx>", "text/plain"},
        {"pre is not p", "<pre>", "text/plain"},
        {"doctype without html", "<!DOCTYPE>", "text/plain"},
        {"doctype then slash", "<!DOCTYPE html/>", "text/plain"},
        {"comment without terminator", "<!--x", "text/plain"},
        {"text before tag", "x<html>", "text/plain"},
        {"vertical tab is not whitespace", "\x0B<html>", "application/octet-stream"},
        {"nbsp is not whitespace", "\xA0<html>", "text/plain"},
        {"only whitespace", "   \n", "text/plain"},
    });
}

// The XML prolog is matched case-sensitively but may follow whitespace, while PDF must start at
// byte 0. SVG with no prolog is plain text.
TEST(MimeSniff, RecognisesXmlAndPdf) {
    run_rows({
        {"xml", "<?xml version=\"1.0\"?><svg/>", "text/xml"},
        {"xml after whitespace", "\n\n<?xml version=\"1.0\"?>", "text/xml"},
        {"xml is case-sensitive", "<?XML version=\"1.0\"?>", "text/plain"},
        {"svg without prolog", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "text/plain"},
        {"pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", "application/pdf"},
        {"pdf not after whitespace", " %PDF-1.7", "text/plain"},
        {"postscript", "%!PS-Adobe-3.0\n", "application/postscript"},
    });
}

// With a byte-order mark the result is text/plain, even when HTML follows. The last row is three
// bytes long, one short of the four-byte pattern, and its NUL then makes it binary.
TEST(MimeSniff, TreatsByteOrderMarksAsText) {
    run_rows({
        {"utf-8 bom", "\xEF\xBB\xBFhello", "text/plain"},
        {"utf-8 bom before html", "\xEF\xBB\xBF<html>", "text/plain"},
        {"utf-16be bom", "\xFE\xFF\x00h\x00i"s, "text/plain"},
        {"utf-16le bom", "\xFF\xFEh\x00i\x00"s, "text/plain"},
        // The patterns are four bytes long, so a bare BOM is too short to match.
        {"bare utf-16le bom", "\xFF\xFE", "text/plain"},
        {"bare utf-16be bom with nul", "\xFE\xFF\x00"s, "application/octet-stream"},
    });
}

// A signature cut short, as in the truncated PNG row, does not match. "GIF90a" falls back to plain
// text because only the 87a and 89a versions are recognised.
TEST(MimeSniff, RecognisesImages) {
    run_rows({
        {"ico", "\x00\x00\x01\x00\x01\x00\x10\x10"s, "image/x-icon"},
        {"cursor", "\x00\x00\x02\x00\x01\x00"s, "image/x-icon"},
        {"bmp", "BM\x36\x00\x0C\x00"s, "image/bmp"},
        {"gif87a", "GIF87a\x01\x00\x01\x00"s, "image/gif"},
        {"gif89a", "GIF89a\x01\x00\x01\x00"s, "image/gif"},
        {"gif90a is not gif", "GIF90a", "text/plain"},
        {"webp", "RIFF\x24\x00\x00\x00WEBPVP8 "s, "image/webp"},
        {"png", "\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR"s, "image/png"},
        {"png truncated", "\x89PNG\r\n\x1A", "application/octet-stream"},
        {"jpeg", "\xFF\xD8\xFF\xE0\x00\x10JFIF"s, "image/jpeg"},
    });
}

// An 'ftyp' box of `size` bytes: major brand, minor version, then brands.
std::string ftyp_box(const std::string& major, const std::vector<std::string>& compatible) {
    // Worked size: ftyp_box("mp42", {"isom"}) builds a 16-byte body (the type, the major brand,
    // the minor version and one brand), so the size field is 20.
    std::string body = "ftyp" + major + "\x00\x00\x02\x00"s;
    for (const auto& brand : compatible)
        body += brand;
    // The declared size includes the four size bytes themselves, so 4 is added to the body length.
    const auto size = static_cast<std::uint32_t>(body.size() + 4);
    // Written big-endian, high byte first; each cast keeps only the low eight bits of the shifted
    // value.
    std::string box = {static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                       static_cast<char>(size >> 8), static_cast<char>(size)};
    return box + body;
}

// An ftyp box matches on the major brand at bytes 8 to 11 or on a compatible brand after the minor
// version. The box is rejected when its declared size runs past the input or is not a multiple of
// 4.
TEST(MimeSniff, RecognisesAudioAndVideo) {
    // Shared prefix for the webm and matroska rows, each of which appends a DocType element after
    // it.
    const std::string ebml = "\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\xF7\x81\x01"s;
    // Worked offsets for the two-frame rows: 4 header bytes plus 413 zeros put the second header
    // at 417, the frame length. With 412 zeros it lands at 416 and the match fails, while the
    // padded header needs 414 zeros to land at 418. In the webm window rows, the 4-byte magic plus
    // 33 filler bytes puts the DocType id at offset 37, inside the 38-byte window; 34 filler bytes
    // put it at 38, outside.
    run_rows({
        {"snd", ".snd\x00\x00\x00\x18"s, "audio/basic"},
        {"aiff",
         "FORM\x00\x00\x10\x00"
         "AIFFCOMM"s,
         "audio/aiff"},
        {"mp3 with id3", "ID3\x03\x00\x00\x00\x00\x00\x00"s, "audio/mpeg"},
        {"ogg", "OggS\x00\x02\x00\x00"s, "application/ogg"},
        {"midi", "MThd\x00\x00\x00\x06\x00\x01"s, "audio/midi"},
        {"avi",
         "RIFF\x00\x10\x00\x00"
         "AVI LIST"s,
         "video/avi"},
        {"wave", "RIFF\x24\x08\x00\x00WAVEfmt "s, "audio/wave"},
        {"riff of another kind", "RIFF\x24\x08\x00\x00XXXXfmt "s, "application/octet-stream"},
        {"mp4 major brand", ftyp_box("mp42", {"isom"}), "video/mp4"},
        {"mp4 compatible brand", ftyp_box("isom", {"iso2", "avc1", "mp41"}), "video/mp4"},
        {"ftyp without mp4 brand", ftyp_box("qt  ", {"qt  "}), "application/octet-stream"},
        // Bytes 12..15 are the minor version, not a brand.
        {"mp4 only as minor version",
         "\x00\x00\x00\x10"
         "ftypisommp42"s,
         "application/octet-stream"},
        {"ftyp box larger than input",
         "\x00\x00\x01\x04"
         "ftypmp42"s,
         "application/octet-stream"},
        {"ftyp size not multiple of 4",
         "\x00\x00\x00\x0D"
         "ftypmp42\x00\x00\x00\x00\x00"s,
         "application/octet-stream"},
        {"webm", ebml + "\x42\x82\x84webm\x42\x87\x81\x02"s, "video/webm"},
        {"webm two-byte size", ebml + "\x42\x82\x40\x04webm"s, "video/webm"},
        {"webm zero-padded", ebml + "\x42\x82\x86\x00\x00webm"s, "video/webm"},
        // The DocType element is only looked for in the first 38 bytes.
        {"webm doctype too late", "\x1A\x45\xDF\xA3"s + std::string(34, '\x01') + "\x42\x82\x84webm"s,
         "application/octet-stream"},
        {"webm doctype at the last place",
         "\x1A\x45\xDF\xA3"s + std::string(33, '\x01') + "\x42\x82\x84webm"s, "video/webm"},
        {"matroska", ebml + "\x42\x82\x88matroska"s, "application/octet-stream"},
        {"ebml truncated after doctype id", "\x1A\x45\xDF\xA3\x42\x82"s, "application/octet-stream"},
        // MPEG-1 layer III, 128 kbit/s, 44.1 kHz: 417-byte frames.
        {"mp3 two frames", "\xFF\xFB\x90\x00"s + std::string(413, '\0') + "\xFF\xFB\x90\x00"s, "audio/mpeg"},
        // MPEG-2 layer III, 80 kbit/s, 22.05 kHz: 261-byte frames.
        {"mpeg-2 mp3 two frames", "\xFF\xF3\x90\x00"s + std::string(257, '\0') + "\xFF\xF3\x90\x00"s,
         "audio/mpeg"},
        {"mp3 second frame misplaced", "\xFF\xFB\x90\x00"s + std::string(412, '\0') + "\xFF\xFB\x90\x00"s,
         "application/octet-stream"},
        // The padding bit adds one byte to the frame.
        {"mp3 padded frame", "\xFF\xFB\x92\x00"s + std::string(414, '\0') + "\xFF\xFB\x90\x00"s,
         "audio/mpeg"},
        {"mp3 one frame only", "\xFF\xFB\x90\x00"s + std::string(413, '\0'), "application/octet-stream"},
        {"mp3 free bitrate", "\xFF\xFB\x00\x00\xFF\xFB\x00\x00"s, "application/octet-stream"},
    });
}

// The embedded OpenType row needs four bytes at offset 34. 33 filler bytes plus two more leave the
// input too short, so it is read as text.
TEST(MimeSniff, RecognisesFontsAndArchives) {
    run_rows({
        {"embedded opentype", std::string(34, 'x') + "LP\x00\x00"s, "application/vnd.ms-fontobject"},
        {"embedded opentype short", std::string(33, 'x') + "LP", "text/plain"},
        {"ttf", "\x00\x01\x00\x00\x00\x0E\x00\x80"s, "font/ttf"},
        {"otf", "OTTO\x00\x0B\x00\x80"s, "font/otf"},
        {"ttc", "ttcf\x00\x01\x00\x00"s, "font/collection"},
        {"woff", "wOFF\x00\x01\x00\x00"s, "font/woff"},
        {"woff2", "wOF2\x00\x01\x00\x00"s, "font/woff2"},
        {"gzip", "\x1F\x8B\x08\x00\x00\x00\x00\x00"s, "application/x-gzip"},
        {"zip", "PK\x03\x04\x14\x00"s, "application/zip"},
        {"rar", "Rar \x1A\x07\x00\xCF"s, "application/x-rar-compressed"},
    });
}

// Empty input is text/plain. Escape, form feed and delete count as text, while NUL, bell, vertical
// tab and unit separator make the input binary.
TEST(MimeSniff, FallsBackToTextOrBinary) {
    run_rows({
        {"empty", "", "text/plain"},
        {"json", "{\"name\": \"Tavrin One\", \"version\": \"0.1.0\"}", "text/plain"},
        {"json array", "[1, 2, 3]\n", "text/plain"},
        {"javascript", "window.ipc = {};\n", "text/plain"},
        {"utf-8 text", "caf\xC3\xA9 \xE2\x80\xA6", "text/plain"},
        {"escape and form feed are text", "\x1B[1m\x0C", "text/plain"},
        {"nul", "abc\x00"s, "application/octet-stream"},
        {"bell", "abc\x07", "application/octet-stream"},
        {"vertical tab", "a\x0B", "application/octet-stream"},
        {"unit separator", "a\x1F", "application/octet-stream"},
        {"delete is text", "a\x7F", "text/plain"},
    });
}

TEST(MimeSniff, LooksOnlyAtTheResourceHeader) {
    // A binary byte past the first 1445 bytes does not count.
    std::string text(1445, 'a');
    // The NUL is byte 1445, the first byte past the window, so it is never examined.
    EXPECT_EQ(sniff(text + "\x00"s), "text/plain");
    // Byte 1444 is the last byte inside the window, so a binary byte there does change the result.
    text[1444] = '\x01';
    EXPECT_EQ(sniff(text), "application/octet-stream");
    // Whitespace filling the whole header leaves no room for the tag.
    EXPECT_EQ(sniff(std::string(1445, ' ') + "<html>"), "text/plain");
    // 1438 spaces put the whole "<html>" tag, '>' included, at bytes 1438 to 1443, inside the
    // window.
    EXPECT_EQ(sniff(std::string(1438, ' ') + "<html>"), "text/html");
}

} // namespace
} // namespace tavrin::base
