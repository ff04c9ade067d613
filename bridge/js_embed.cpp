#include "bridge/js_embed.hpp"

namespace tavrin::bridge {

std::string json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string embed_json(const nlohmann::json& value) {
    const std::string text = json_text(value);
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8. Both, and
        // '<', occur in JSON text only inside strings, where the escapes
        // below keep the string's value.
        if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
            (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
            out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else if (c == '<' && i + 1 < text.size() && text[i + 1] == '/') {
            out += "<\\/";
            i += 1;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace tavrin::bridge
