/*
 * Prepares menu label text: apply_mnemonic removes mnemonic markers, and trim_white_space strips
 * Unicode white space, as UTF-8 sequences, from both ends of a text.
 */
#include "menu/label_text.hpp"

#include <array>

namespace tavrin::menu {

namespace {

// The White_Space characters of Unicode, UTF-8 encoded.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

std::size_t leading_space(std::string_view text) {
    for (auto space : kWhiteSpace) {
        if (text.starts_with(space))
            return space.size();
    }
    return 0;
}

std::size_t trailing_space(std::string_view text) {
    for (auto space : kWhiteSpace) {
        if (text.ends_with(space))
            return space.size();
    }
    return 0;
}

} // namespace

std::string apply_mnemonic(std::string_view label) {
    std::string shown;
    shown.reserve(label.size());
    for (std::size_t i = 0; i < label.size(); ++i) {
        // A lone "&" is dropped and "&&" yields one "&": "Save &As" becomes "Save As", "R&&D"
        // becomes "R&D", and a trailing "&" vanishes.
        if (label[i] != '&') {
            shown.push_back(label[i]);
            continue;
        }
        if (i + 1 < label.size() && label[i + 1] == '&') {
            shown.push_back('&');
            ++i;
        }
    }
    return shown;
}

std::string trim_white_space(std::string_view text) {
    // Each pass strips one matching character, so a mixed run at either end goes entirely;
    // all-space text ends empty.
    while (auto n = leading_space(text))
        text.remove_prefix(n);
    while (auto n = trailing_space(text))
        text.remove_suffix(n);
    return std::string(text);
}

std::string label_with_app_name(std::string_view verb, std::string_view app_name) {
    std::string label(verb);
    label += ' ';
    label += app_name;
    // Trimming the joined text drops the separator when app_name is empty: "Quit" and "" give
    // "Quit".
    return trim_white_space(label);
}

} // namespace tavrin::menu
