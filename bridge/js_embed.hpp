#pragma once

// JSON values embedded in script text that the web view evaluates.

#include <nlohmann/json.hpp>
#include <string>

namespace tavrin::bridge {

// The value as a JS expression: its JSON text (invalid UTF-8 replaced by
// U+FFFD) with U+2028 and U+2029 escaped (line terminators inside JS strings
// before ES2019) and every "</" written "<\/" so the text can never close a
// surrounding <script> element.
std::string embed_json(const nlohmann::json& value);

// The value as JSON text for a response body: invalid UTF-8 replaced, so
// serialising never fails.
std::string json_text(const nlohmann::json& value);

} // namespace tavrin::bridge
