#pragma once

// Path texts with "/" as the separator, worked on as strings alone: nothing
// here touches the file system. The rules are those of POSIX shells and of
// the usual path modules of scripting runtimes.

#include <string>
#include <string_view>
#include <vector>

namespace tavrin::bridge::groups::path_text {

bool is_absolute(std::string_view path);

// "." and empty segments dropped, ".." removes the segment before it (never
// above the root of an absolute path; kept at the front of a relative one).
// A trailing "/" stays. "" becomes ".".
std::string normalize(std::string_view path);

// The segments joined with "/", then normalised; empty segments are skipped
// and nothing at all gives ".".
std::string join(const std::vector<std::string>& segments);

// From the right, the segments until one is absolute, resolved against
// `base` (an absolute directory) when none is; normalised, without a
// trailing "/" (except the root).
std::string resolve(const std::vector<std::string>& segments, std::string_view base);

// The path without its last segment: "/a/b" -> "/a", "a" -> ".", "/" -> "/".
std::string dirname(std::string_view path);

// The last segment: "/a/b.txt" -> "b.txt". When `ext` is given and the
// segment ends with it (and is longer), it is cut off.
std::string basename(std::string_view path, std::string_view ext = {});

// The extension of the last segment from its last ".", dot included:
// "b.txt" -> ".txt"; "" for ".bashrc", "b" and "b.".
std::string extname(std::string_view path);

} // namespace tavrin::bridge::groups::path_text
