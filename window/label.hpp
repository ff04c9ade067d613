#pragma once

// The label rule of windows and web views.

#include <string_view>

namespace tavrin::window {

// True when every character is a Unicode letter or digit or one of `-`, `/`,
// `:` and `_`. Text that is not valid UTF-8 breaks the rule.
bool is_valid_label(std::string_view label);

} // namespace tavrin::window
