/*
 * Turns an accelerator into a menu shortcut by splitting on "+": every part before the last must
 * name a modifier, whose bits are OR-ed together, and the last part is the key, stored lower case.
 * "CmdOrCtrl+Shift+S" gives Command|Shift with key 's'.
 */
#include "bridge/groups/accelerator.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace tavrin::bridge::groups {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Every Cmd-style name, CmdOrCtrl included, maps to kCommand; repeating a modifier just sets the
// same bit again.
std::optional<std::uint32_t> modifier(std::string_view token) {
    const std::string name = lower(token);
    for (const char* command : {"cmd", "command", "cmdorctrl", "commandorcontrol", "super", "meta"}) {
        if (name == command)
            return menu::kCommand;
    }
    if (name == "ctrl" || name == "control")
        return menu::kControl;
    if (name == "alt" || name == "option")
        return menu::kOption;
    if (name == "shift")
        return menu::kShift;
    return std::nullopt;
}

} // namespace

base::Result<menu::Shortcut> parse_accelerator(std::string_view text) {
    menu::Shortcut shortcut;
    std::size_t start = 0;
    for (;;) {
        const auto plus = text.find('+', start);
        const auto token = text.substr(start, plus == std::string_view::npos ? text.npos : plus - start);
        // An empty part comes from empty text, a leading or trailing "+", or "++", so "+" itself
        // can never be the key.
        if (token.empty())
            return base::Error{"menu", "empty part in accelerator `" + std::string(text) + "`"};
        if (plus == std::string_view::npos) {
            // token is non-empty here, so token[0] is in range; isalnum gets it as unsigned char
            // so bytes above 127 stay defined.
            const unsigned char key = static_cast<unsigned char>(token[0]);
            if (token.size() != 1 || !std::isalnum(key))
                return base::Error{"menu", "unsupported key `" + std::string(token) + "` in accelerator `" +
                                               std::string(text) + "`: use one letter or digit"};
            shortcut.key = static_cast<char>(std::tolower(key));
            return shortcut;
        }
        const auto bit = modifier(token);
        if (!bit)
            return base::Error{"menu", "unknown modifier `" + std::string(token) + "` in accelerator `" +
                                           std::string(text) + "`"};
        shortcut.modifiers |= *bit;
        start = plus + 1;
    }
}

} // namespace tavrin::bridge::groups
