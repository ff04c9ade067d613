/*
 * Reads the two packaging metadata formats with small strict readers. The property list goes
 * through parse_xml and is then walked as alternating <key> and value children of a single <dict>.
 * The desktop entry is split into lines by hand and read group by group, and only keys of the
 * [Desktop Entry] group are stored. Each reader stops at the first problem and returns it as a
 * base::Error of kind "plist" or "desktop"; desktop errors carry the 1-based line number.
 */
#include "metadata_readers.hpp"

#include "xml_reader.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace tavrin::packaging {

namespace {

// Every plist message starts with "Property list: "; the tests match the rest of the message by
// substring.
base::Error plist_error(std::string what) {
    return base::make_error("plist", "Property list: " + std::move(what));
}

base::Error desktop_error(std::size_t line, std::string what) {
    return base::make_error("desktop", "Desktop entry line " + std::to_string(line) + ": " + std::move(what));
}

// Empty text counts as blank too, so an element with no text passes.
bool blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

} // namespace

base::Result<std::map<std::string, PlistValue>> read_plist_dictionary(std::string_view document) {
    auto root = parse_xml(document);
    if (!root) {
        return root.error();
    }
    // A missing version attribute fails this check just as a different version does.
    if (root->name != "plist" || root->attribute("version") != "1.0") {
        return plist_error("root is not <plist version=\"1.0\">");
    }
    // root->text must be blank, so stray characters beside the <dict> are refused.
    if (root->children.size() != 1 || root->children[0].name != "dict" || !blank(root->text)) {
        return plist_error("<plist> must hold exactly one <dict>");
    }
    const XmlElement& dict = root->children[0];
    if (!blank(dict.text)) {
        return plist_error("text directly inside <dict>");
    }
    std::map<std::string, PlistValue> entries;
    // Holds the key read last until its value arrives. While it is set, the next child must be a
    // value; while it is empty, the next child must be a <key>.
    std::optional<std::string> pending_key;
    for (const auto& child : dict.children) {
        if (!pending_key) {
            if (child.name != "key") {
                return plist_error("<" + child.name + "> where a <key> belongs");
            }
            if (!child.children.empty()) {
                return plist_error("markup inside <key>");
            }
            // A repeat is caught when the key is read, before its value, so a repeated key fails
            // even if its second value would also fail.
            if (entries.count(child.text) != 0) {
                return plist_error("key " + child.text + " appears twice");
            }
            pending_key = child.text;
            continue;
        }
        PlistValue value;
        if (child.name == "string" && child.children.empty()) {
            // An empty <string> gives the valid value "". A <string> with nested markup falls
            // through to the error branch.
            value = child.text;
        } else if ((child.name == "true" || child.name == "false") && child.children.empty() &&
                   child.text.empty()) {
            // Flags must be empty elements such as <true/>; <true>yes</true> falls through to the
            // error branch.
            value = child.name == "true";
        } else {
            return plist_error("key " + *pending_key + " has an unsupported value <" + child.name + ">");
        }
        entries.emplace(std::move(*pending_key), std::move(value));
        pending_key.reset();
    }
    // A dict that ends on a key, such as <key>A</key> alone, leaves the key pending.
    if (pending_key) {
        return plist_error("key " + *pending_key + " has no value");
    }
    return entries;
}

base::Result<std::map<std::string, std::string>> read_desktop_entry(std::string_view document) {
    std::map<std::string, std::string> entries;
    bool seen_group = false;
    bool in_main_group = false;
    std::size_t line_number = 0;
    // start moves past each newline. A last line without a newline ends at document.size(), and a
    // trailing "\n" yields no extra empty line because the loop ends once start reaches the size.
    for (std::size_t start = 0; start < document.size();) {
        std::size_t end = document.find('\n', start);
        if (end == std::string_view::npos) {
            end = document.size();
        }
        std::string_view line = document.substr(start, end - start);
        start = end + 1;
        ++line_number;
        // Skipped lines are still counted, so error line numbers match the file.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            // line is non-empty here because empty lines were skipped above.
            if (line.back() != ']') {
                return desktop_error(line_number, "unterminated group header");
            }
            std::string_view group = line.substr(1, line.size() - 2);
            if (!seen_group && group != "Desktop Entry") {
                return desktop_error(line_number, "the first group must be [Desktop Entry]");
            }
            if (seen_group && group == "Desktop Entry") {
                return desktop_error(line_number, "[Desktop Entry] appears twice");
            }
            // Only the first group, which must be [Desktop Entry], is the main group. Every later
            // group clears in_main_group, so its keys are parsed and checked but not stored.
            in_main_group = !seen_group;
            seen_group = true;
            continue;
        }
        if (!seen_group) {
            return desktop_error(line_number, "entry before the first group");
        }
        std::size_t equals = line.find('=');
        // equals == 0 refuses an empty key such as "=x".
        if (equals == std::string_view::npos || equals == 0) {
            return desktop_error(line_number, "not a Key=Value line");
        }
        std::string key(line.substr(0, equals));
        // Only trailing spaces of the key and leading spaces of the value are trimmed, so "Name =
        // A" yields key "Name" and value "A".
        while (!key.empty() && key.back() == ' ') {
            key.pop_back();
        }
        std::string_view raw = line.substr(equals + 1);
        // find_first_not_of returns npos for an all-space value; std::min clamps it to the size,
        // so the whole value is removed.
        raw.remove_prefix(std::min(raw.find_first_not_of(' '), raw.size()));
        std::string value;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\\') {
                value += raw[i];
                continue;
            }
            if (i + 1 == raw.size()) {
                return desktop_error(line_number, "value of " + key + " ends in a backslash");
            }
            // raw[++i] consumes the escaped character; the check above guarantees that one exists.
            switch (raw[++i]) {
            case 's':
                value += ' ';
                break;
            case 'n':
                value += '\n';
                break;
            case 't':
                value += '\t';
                break;
            case 'r':
                value += '\r';
                break;
            case '\\':
                value += '\\';
                break;
            default:
                // Other escapes (\; in lists) belong to the value's own syntax.
                value += '\\';
                value += raw[i];
            }
        }
        // Keys outside the main group are still unescaped first, so a trailing backslash there is
        // an error too.
        if (!in_main_group) {
            continue;
        }
        // emplace refuses an existing key, and its false result reports the repeat.
        if (!entries.emplace(key, std::move(value)).second) {
            return desktop_error(line_number, "key " + key + " appears twice");
        }
    }
    // An empty or comment-only document has no group; line_number is then the count of lines read,
    // 0 for an empty document.
    if (!seen_group) {
        return desktop_error(line_number, "no [Desktop Entry] group");
    }
    return entries;
}

} // namespace tavrin::packaging
