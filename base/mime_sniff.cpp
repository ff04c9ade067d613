/*
 * Guesses a MIME type from the first bytes of a resource by running a fixed sequence of detectors
 * and returning the first type any of them reports. Most detectors are tables of PatternRow
 * entries checked by matches_row in table order; MP4, WebM and MP3 without a tag need small
 * structural parsers instead. sniff_mime_type cuts the input to the header length once, and every
 * helper then checks its own reads against that cut span. When no detector answers, the absence of
 * binary control bytes decides between plain text and an opaque byte stream.
 */
#include "base/mime_sniff.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

namespace tavrin::base {

namespace {

using Bytes = std::span<const std::uint8_t>;

// sniff_mime_type cuts the input to this many bytes, so a structure such as an MP4 box or a second
// MP3 frame header that lies beyond it is never seen.
constexpr std::size_t kResourceHeaderLength = 1445;

bool is_whitespace_byte(std::uint8_t b) {
    return b == 0x09 || b == 0x0A || b == 0x0C || b == 0x0D || b == 0x20;
}

bool is_tag_terminating_byte(std::uint8_t b) {
    return b == 0x20 || b == 0x3E;
}

// Control bytes count as binary except tab, LF, FF, CR and 0x1B, so a header that holds only
// printable bytes and those five falls back to text/plain.
bool is_binary_data_byte(std::uint8_t b) {
    return b <= 0x08 || b == 0x0B || (b >= 0x0E && b <= 0x1A) || (b >= 0x1C && b <= 0x1F);
}

// Keep anchors a pattern at byte 0; SkipWhitespace lets any run of whitespace bytes come first.
// ByTag asks for one tag-terminating byte right after the pattern.
enum class Leading { Keep, SkipWhitespace };
enum class Terminated { No, ByTag };

// One row of a pattern table. `pattern` and `mask` have the same length; a
// mask byte of 0xDF folds ASCII case, 0x00 makes the byte a wildcard.
struct PatternRow {
    std::string_view pattern;
    std::string_view mask; // empty: all 0xFF
    Leading leading;
    Terminated terminated;
    std::string_view type;
};

// The pattern matching algorithm, plus the tag-terminating byte some HTML
// rows require after the pattern. Every read is bounds-checked: skipping
// whitespace can leave fewer bytes than the pattern needs.
bool matches_row(Bytes input, const PatternRow& row) {
    // This runs before whitespace is skipped, and wildcard bytes count toward the length, so a row
    // never matches input shorter than its pattern.
    if (input.size() < row.pattern.size())
        return false;
    std::size_t s = 0;
    if (row.leading == Leading::SkipWhitespace) {
        while (s < input.size() && is_whitespace_byte(input[s]))
            ++s;
    }
    // p walks the pattern and s the input in step; after the skip, s may start past 0.
    for (std::size_t p = 0; p < row.pattern.size(); ++p, ++s) {
        if (s >= input.size())
            return false;
        // An empty mask means an exact compare. With 0xDF, 'h' (0x68) becomes 0x48 and matches the
        // 'H' in the pattern, while '<' uses 0xFF and must match exactly.
        const auto mask = row.mask.empty() ? std::uint8_t{0xFF} : static_cast<std::uint8_t>(row.mask[p]);
        if ((input[s] & mask) != static_cast<std::uint8_t>(row.pattern[p]))
            return false;
    }
    // The byte after the pattern must exist. This is what stops "<B" from matching "<BODY>": the
    // byte after "<B" is 'O', so that row fails and the "<BODY" row matches later.
    if (row.terminated == Terminated::ByTag)
        return s < input.size() && is_tag_terminating_byte(input[s]);
    return true;
}

// Returns the type of the first matching row in table order, or an empty view when none match;
// callers test the result with empty().
template <std::size_t N>
std::string_view match_table(Bytes input, const std::array<PatternRow, N>& table) {
    for (const auto& row : table) {
        if (matches_row(input, row))
            return row.type;
    }
    return {};
}

using namespace std::string_view_literals;

// Case-insensitive tags are written in upper case with a 0xDF mask on the
// letters; the tag-terminating byte is checked separately.
constexpr std::array<PatternRow, 19> kScriptableTable{{
    {"<!DOCTYPE HTML"sv, "\xFF\xFF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xFF\xDF\xDF\xDF\xDF"sv,
     Leading::SkipWhitespace, Terminated::ByTag, "text/html"sv},
    {"<HTML"sv, "\xFF\xDF\xDF\xDF\xDF"sv, Leading::SkipWhitespace, Terminated::ByTag, "text/html"sv},
    {"<HEAD"sv, "\xFF\xDF\xDF\xDF\xDF"sv, Leading::SkipWhitespace, Terminated::ByTag, "text/html"sv},
    {"<SCRIPT"sv, "\xFF\xDF\xDF\xDF\xDF\xDF\xDF"sv, Leading::SkipWhitespace, Terminated::ByTag,
     "text/html"sv},
    {"<IFRAME"sv, "\xFF\xDF\xDF\xDF\xDF\xDF\xDF"sv, Leading::SkipWhitespace, Terminated::ByTag,
     "text/html"sv},
    {"<H1"sv, "\xFF\xDF\xFF"sv, Leading::SkipWhitespace, Terminated::ByTag, "text/html"sv},
    {"<DIV"sv, "\xFF\xDF\xDF\xDF"sv, Leading::SkipWhitespace, Terminated::ByTag, "text/html"sv},
    {"<FONT"sv, "\xFF\xDF\xDF\xDF\xDF"sv, Leading::SkipWhitespace, Terminated::ByTag, "text/html"sv},
    {"<TABLE"sv, "\xFF\xDF\xDF\xDF\xDF\xDF"sv, Leading::SkipWhitespace, Terminated::ByTag, "text/html"sv},
    {"<A"sv, "\xFF\xDF"sv, Leading::SkipWhitespace, Terminated::ByTag, "text/html"sv},
    {"<STYLE"sv, "\xFF\xDF\xDF\xDF\xDF\xDF"sv, Leading::SkipWhitespace, Terminated::ByTag, "text/html"sv},
    {"<TITLE"sv, "\xFF\xDF\xDF\xDF\xDF\xDF"sv, Leading::SkipWhitespace, Terminated::ByTag, "text/html"sv},
    {"<B"sv, "\xFF\xDF"sv, Leading::SkipWhitespace, Terminated::ByTag, "text/html"sv},
    {"<BODY"sv, "\xFF\xDF\xDF\xDF\xDF"sv, Leading::SkipWhitespace, Terminated::ByTag, "text/html"sv},
    {"<BR"sv, "\xFF\xDF\xDF"sv, Leading::SkipWhitespace, Terminated::ByTag, "text/html"sv},
    {"<P"sv, "\xFF\xDF"sv, Leading::SkipWhitespace, Terminated::ByTag, "text/html"sv},
    {"<!--"sv, ""sv, Leading::SkipWhitespace, Terminated::ByTag, "text/html"sv},
    {"<?xml"sv, ""sv, Leading::SkipWhitespace, Terminated::No, "text/xml"sv},
    {"%PDF-"sv, ""sv, Leading::Keep, Terminated::No, "application/pdf"sv},
}};

// Each byte-order-mark row ends in bytes with a zero mask. Those bytes match any value, but the
// input must still be at least four bytes long.
constexpr std::array<PatternRow, 4> kTextTable{{
    {"%!PS-Adobe-"sv, ""sv, Leading::Keep, Terminated::No, "application/postscript"sv},
    {"\xFE\xFF\x00\x00"sv, "\xFF\xFF\x00\x00"sv, Leading::Keep, Terminated::No, "text/plain"sv},
    {"\xFF\xFE\x00\x00"sv, "\xFF\xFF\x00\x00"sv, Leading::Keep, Terminated::No, "text/plain"sv},
    {"\xEF\xBB\xBF\x00"sv, "\xFF\xFF\xFF\x00"sv, Leading::Keep, Terminated::No, "text/plain"sv},
}};

// The image table runs before the audio/video table, so a RIFF header with the WEBPVP form is
// reported as an image before any RIFF row there is tried.
constexpr std::array<PatternRow, 8> kImageTable{{
    {"\x00\x00\x01\x00"sv, ""sv, Leading::Keep, Terminated::No, "image/x-icon"sv},
    {"\x00\x00\x02\x00"sv, ""sv, Leading::Keep, Terminated::No, "image/x-icon"sv},
    {"BM"sv, ""sv, Leading::Keep, Terminated::No, "image/bmp"sv},
    {"GIF87a"sv, ""sv, Leading::Keep, Terminated::No, "image/gif"sv},
    {"GIF89a"sv, ""sv, Leading::Keep, Terminated::No, "image/gif"sv},
    {"RIFF\x00\x00\x00\x00WEBPVP"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"sv,
     Leading::Keep, Terminated::No, "image/webp"sv},
    {"\x89PNG\r\n\x1A\n"sv, ""sv, Leading::Keep, Terminated::No, "image/png"sv},
    {"\xFF\xD8\xFF"sv, ""sv, Leading::Keep, Terminated::No, "image/jpeg"sv},
}};

// The three RIFF rows and the FORM row mask out bytes 4..7 and compare only the tag at 0..3 and
// the form type at 8..11.
constexpr std::array<PatternRow, 7> kAudioVideoTable{{
    {".snd"sv, ""sv, Leading::Keep, Terminated::No, "audio/basic"sv},
    {"FORM\x00\x00\x00\x00"
     "AIFF"sv,
     "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, Leading::Keep, Terminated::No, "audio/aiff"sv},
    {"ID3"sv, ""sv, Leading::Keep, Terminated::No, "audio/mpeg"sv},
    {"OggS\x00"sv, ""sv, Leading::Keep, Terminated::No, "application/ogg"sv},
    {"MThd\x00\x00\x00\x06"sv, ""sv, Leading::Keep, Terminated::No, "audio/midi"sv},
    {"RIFF\x00\x00\x00\x00"
     "AVI "sv,
     "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, Leading::Keep, Terminated::No, "video/avi"sv},
    {"RIFF\x00\x00\x00\x00WAVE"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, Leading::Keep,
     Terminated::No, "audio/wave"sv},
}};

// The zero bytes of the first pattern sit under zero mask bytes, so their value is irrelevant;
// only the final two bytes are compared.
constexpr std::array<PatternRow, 6> kFontTable{{
    // 34 bytes of anything, then "LP".
    {"\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
     "\x00\x00"
     "\x00\x00\x00\x00\x00\x00\x00LP"sv,
     "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
     "\x00\x00"
     "\x00\x00\x00\x00\x00\x00\x00\xFF\xFF"sv,
     Leading::Keep, Terminated::No, "application/vnd.ms-fontobject"sv},
    {"\x00\x01\x00\x00"sv, ""sv, Leading::Keep, Terminated::No, "font/ttf"sv},
    {"OTTO"sv, ""sv, Leading::Keep, Terminated::No, "font/otf"sv},
    {"ttcf"sv, ""sv, Leading::Keep, Terminated::No, "font/collection"sv},
    {"wOFF"sv, ""sv, Leading::Keep, Terminated::No, "font/woff"sv},
    {"wOF2"sv, ""sv, Leading::Keep, Terminated::No, "font/woff2"sv},
}};

constexpr std::array<PatternRow, 3> kArchiveTable{{
    {"\x1F\x8B\x08"sv, ""sv, Leading::Keep, Terminated::No, "application/x-gzip"sv},
    {"PK\x03\x04"sv, ""sv, Leading::Keep, Terminated::No, "application/zip"sv},
    {"Rar \x1A\x07\x00"sv, ""sv, Leading::Keep, Terminated::No, "application/x-rar-compressed"sv},
}};

// Checked at compile time because matches_row indexes mask[p] for every pattern position; a
// shorter mask would be read out of range.
template <std::size_t N>
constexpr bool masks_fit(const std::array<PatternRow, N>& table) {
    for (const auto& row : table) {
        if (!row.mask.empty() && row.mask.size() != row.pattern.size())
            return false;
    }
    return true;
}
static_assert(masks_fit(kScriptableTable) && masks_fit(kTextTable) && masks_fit(kImageTable) &&
              masks_fit(kAudioVideoTable) && masks_fit(kFontTable) && masks_fit(kArchiveTable));
static_assert(kFontTable[0].pattern.size() == 36, "34 wildcard bytes, then \"LP\"");

// Testing offset > size first keeps size - offset from wrapping around. An offset equal to size
// still passes with an empty expected string.
bool bytes_equal(Bytes input, std::size_t offset, std::string_view expected) {
    if (offset > input.size() || input.size() - offset < expected.size())
        return false;
    return std::equal(expected.begin(), expected.end(), input.begin() + static_cast<std::ptrdiff_t>(offset),
                      [](char e, std::uint8_t b) { return static_cast<std::uint8_t>(e) == b; });
}

// MP4: an 'ftyp' box whose major brand or one of whose compatible brands
// starts with "mp4".
bool is_mp4(Bytes input) {
    // Twelve bytes cover the box size, the "ftyp" tag and the major brand read below.
    if (input.size() < 12)
        return false;
    // Big-endian 32-bit box size from bytes 0..3.
    const std::size_t box_size = (std::size_t{input[0]} << 24) | (std::size_t{input[1]} << 16) |
                                 (std::size_t{input[2]} << 8) | std::size_t{input[3]};
    // The whole box must lie inside the header. A size that is a multiple of 4 keeps every brand
    // read starting at a multiple of 4, so each read ends before box_size. A size of 0 passes this
    // check but makes the brand loop empty.
    if (input.size() < box_size || box_size % 4 != 0)
        return false;
    if (!bytes_equal(input, 4, "ftyp"))
        return false;
    // Only three bytes are compared, so any major brand starting with "mp4" matches.
    if (bytes_equal(input, 8, "mp4"))
        return true;
    // Bytes 12..15 are the minor version; compatible brands follow.
    for (std::size_t read = 16; read < box_size; read += 4) {
        // The loop bound keeps read + 3 below box_size, and bytes_equal checks the header bounds
        // again.
        if (bytes_equal(input, read, "mp4"))
            return true;
    }
    return false;
}

// Length of an EBML variable-size integer, from the leading zero bits of its
// first byte (at most 8).
std::size_t vint_length(std::uint8_t first) {
    // Examples: 0x81 gives 1, 0x40 gives 2, 0x01 gives 8, and 0x00 also gives 8 because the loop
    // stops at length 8.
    std::size_t length = 1;
    for (std::uint8_t mask = 0x80; length < 8 && (first & mask) == 0; mask >>= 1)
        ++length;
    return length;
}

// "webm", possibly preceded by 0x00 padding, at `offset`.
bool matches_padded_webm(Bytes input, std::size_t offset) {
    // The padding skip may run to the end of input; bytes_equal then fails instead of reading past
    // it.
    while (offset < input.size() && input[offset] == 0x00)
        ++offset;
    return bytes_equal(input, offset, "webm");
}

// WebM: an EBML header whose DocType element (id 0x4282), found within the
// first 38 bytes, holds "webm".
bool is_webm(Bytes input) {
    // The first four bytes must be the EBML header id; nothing else is examined without it.
    if (!bytes_equal(input, 0, "\x1A\x45\xDF\xA3"))
        return false;
    // Candidate id positions are 4..37. The iter + 1 < size test keeps the second id byte inside
    // the input.
    for (std::size_t iter = 4; iter + 1 < input.size() && iter < 38; ++iter) {
        if (input[iter] != 0x42 || input[iter + 1] != 0x82)
            continue;
        // data first points at the element's size vint. Skipping the vint's length lands on the
        // contents: for 42 82 84 'w'..., 0x84 has length 1, so data lands on 'w'.
        std::size_t data = iter + 2;
        if (data >= input.size())
            return false;
        data += vint_length(input[data]);
        if (data >= input.size())
            return false;
        if (matches_padded_webm(input, data))
            return true;
    }
    return false;
}

// MP3 without an ID3 tag: an MPEG audio layer III frame header at offset 0
// and another one where the frame it announces ends. The frame length uses
// the real layer III tables: MPEG-1 (version bits 11) frames hold 1152
// samples (144 * bitrate / rate bytes), MPEG-2 (10) and MPEG-2.5 (00) frames
// 576 (72 * bitrate / rate). Version 01 is reserved, bitrate index 0 ("free")
// announces no length and 15 is invalid, so none of those match.
struct Mp3Frame {
    // Distance in bytes from the start of one frame header to where the next one must begin.
    std::size_t length;
};

std::optional<Mp3Frame> read_mp3_header(Bytes input, std::size_t s) {
    // The same guard order as bytes_equal: no wraparound, and all four header bytes are present.
    if (s > input.size() || input.size() - s < 4)
        return std::nullopt;
    // The frame sync: 0xFF, then the top three bits of the next byte set.
    if (input[s] != 0xFF || (input[s + 1] & 0xE0) != 0xE0)
        return std::nullopt;
    // Example: a second byte of 0xFB gives version 3 (MPEG-1) and layer 1. A third byte of 0x90
    // gives bitrate index 9, sample-rate index 0 and pad 0.
    const unsigned version = (input[s + 1] & 0x18u) >> 3;
    const unsigned layer = (input[s + 1] & 0x06u) >> 1;
    const unsigned bitrate_index = (input[s + 2] & 0xF0u) >> 4;
    const unsigned samplerate_index = (input[s + 2] & 0x0Cu) >> 2;
    const unsigned pad = (input[s + 2] & 0x02u) >> 1;
    if (version == 1 || layer != 1 || bitrate_index == 0 || bitrate_index == 15 || samplerate_index == 3)
        return std::nullopt;

    // Entry 0 is never read, because bitrate index 0 was rejected above; index 15 would be out of
    // range and is rejected too.
    static constexpr std::uint32_t kMpeg1Rates[15] = {0,      32000,  40000,  48000,  56000,
                                                      64000,  80000,  96000,  112000, 128000,
                                                      160000, 192000, 224000, 256000, 320000};
    static constexpr std::uint32_t kMpeg2Rates[15] = {0,     8000,   16000,  24000,  32000,
                                                      40000, 48000,  56000,  64000,  80000,
                                                      96000, 112000, 128000, 144000, 160000};
    static constexpr std::uint32_t kMpeg1SampleRates[3] = {44100, 48000, 32000};

    const bool mpeg1 = version == 3;
    const std::uint32_t bitrate = mpeg1 ? kMpeg1Rates[bitrate_index] : kMpeg2Rates[bitrate_index];
    // MPEG-2 halves the MPEG-1 sample rates, MPEG-2.5 quarters them.
    const std::uint32_t samplerate = kMpeg1SampleRates[samplerate_index] >> (mpeg1          ? 0
                                                                             : version == 2 ? 1
                                                                                            : 2);
    // Worked example: MPEG-1 with 128000 bit/s at 44100 Hz and pad 0 gives 144 * 128000 / 44100 =
    // 417 after integer division, so the next header must start at byte 417.
    const std::uint32_t scale = mpeg1 ? 144 : 72;
    return Mp3Frame{std::size_t{scale} * bitrate / samplerate + pad};
}

bool is_mp3_without_id3(Bytes input) {
    // The second header is read at first->length and needs four bytes there inside the cut header,
    // so frames that end past it never match.
    const auto first = read_mp3_header(input, 0);
    return first && read_mp3_header(input, first->length).has_value();
}

// An MP3 with an ID3 tag is caught by the table row. The structural checks run only when no table
// row matches, with MP4 first, then WebM, then bare MP3.
std::string_view sniff_audio_video(Bytes input) {
    if (auto type = match_table(input, kAudioVideoTable); !type.empty())
        return type;
    if (is_mp4(input))
        return "video/mp4";
    if (is_webm(input))
        return "video/webm";
    if (is_mp3_without_id3(input))
        return "audio/mpeg";
    return {};
}

} // namespace

std::string sniff_mime_type(std::span<const std::uint8_t> bytes) {
    // The span is cut once here, so every detector sees the same bounded view; first() copies
    // nothing.
    const Bytes header = bytes.first(std::min(bytes.size(), kResourceHeaderLength));

    // In the standard's order; the first family that recognises the bytes wins.
    using Sniffer = std::string_view (*)(Bytes);
    // Capture-less lambdas convert to plain function pointers, so the whole list can be a static
    // constexpr array. The order is significant: "%PDF-" sits in the scriptable table, so it is
    // found before any later family runs.
    static constexpr Sniffer kSniffers[] = {
        [](Bytes in) { return match_table(in, kScriptableTable); },
        [](Bytes in) { return match_table(in, kTextTable); },
        [](Bytes in) { return match_table(in, kImageTable); },
        sniff_audio_video,
        [](Bytes in) { return match_table(in, kFontTable); },
        [](Bytes in) { return match_table(in, kArchiveTable); },
    };
    for (const Sniffer sniffer : kSniffers) {
        if (const auto type = sniffer(header); !type.empty())
            return std::string(type);
    }
    // For empty input, none_of on an empty range is true, so zero bytes yield "text/plain".
    if (std::none_of(header.begin(), header.end(), is_binary_data_byte))
        return "text/plain";
    return "application/octet-stream";
}

} // namespace tavrin::base
