#pragma once

// A bound on the nesting of JSON that pages send. Parsing is iterative, but
// serialising a value (a group echoing arguments back, an event payload sent
// on to listeners) recurses once per level, so unbounded nesting from a page
// could overflow the stack of whichever thread answers.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrin::bridge {

inline constexpr std::size_t MaxJsonDepth = 512;

// True when arrays and objects in the text nest deeper than limit. Brackets
// inside strings do not count. Looks only at structure; whether the text is
// valid JSON is left to the parser.
bool json_nesting_exceeds(std::string_view text, std::size_t limit = MaxJsonDepth);

// "JSON nests deeper than 512 levels"
std::string json_too_deep_text();

} // namespace tavrin::bridge
