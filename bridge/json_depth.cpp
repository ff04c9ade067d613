/*
 * Checks without parsing whether JSON text nests brackets deeper than a limit. It tracks string
 * state so that brackets inside strings do not count.
 */
#include "bridge/json_depth.hpp"

namespace tavrin::bridge {

bool json_nesting_exceeds(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        switch (c) {
        case '"':
            in_string = true;
            break;
        case '[':
        case '{':
            // Stops at the first opener past the limit: with limit 2, "[[[" returns true at the
            // third bracket.
            if (++depth > limit)
                return true;
            break;
        case ']':
        case '}':
            // Unmatched closers are ignored instead of driving depth below zero; whether the text
            // is valid is left to the parser.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

std::string json_too_deep_text() {
    return "JSON nests deeper than " + std::to_string(MaxJsonDepth) + " levels";
}

} // namespace tavrin::bridge
