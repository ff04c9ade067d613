#pragma once

// How stored menu texts become the texts shown.

#include <string>
#include <string_view>

namespace tavrin::menu {

// The mnemonic rule: "&&" shows as one "&", every other "&" is dropped.
std::string apply_mnemonic(std::string_view label);

// Leading and trailing Unicode white space removed (UTF-8 in, UTF-8 out).
std::string trim_white_space(std::string_view text);

// "About", "Hide", "Quit" followed by one space and the app name, trimmed:
// with no name the label is the verb alone.
std::string label_with_app_name(std::string_view verb, std::string_view app_name);

} // namespace tavrin::menu
