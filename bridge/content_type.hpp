#pragma once

// The Content-Type header of a custom-scheme request.

#include <optional>
#include <string>
#include <string_view>

namespace tavrin::bridge {

struct ContentType {
    std::string type;    // lower case
    std::string subtype; // lower case

    // "type/subtype", the parameters left out.
    std::string essence() const { return type + "/" + subtype; }
};

// type "/" subtype, optionally followed by ";"-separated parameters of the
// form name=token or name="quoted string", with optional spaces around them.
// nullopt when the text does not have that shape.
std::optional<ContentType> parse_content_type(std::string_view text);

} // namespace tavrin::bridge
