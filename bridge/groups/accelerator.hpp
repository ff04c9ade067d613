#pragma once

// Keyboard shortcuts as pages write them: modifiers and one key joined by
// "+", e.g. "CmdOrCtrl+Shift+S". Modifiers: Cmd, Command, CmdOrCtrl,
// CommandOrControl, Super, Meta (all Command), Ctrl, Control, Alt, Option,
// Shift; case does not matter. The key is one letter or digit.

#include "base/result.hpp"
#include "menu/menu_model.hpp"

#include <string_view>

namespace tavrin::bridge::groups {

base::Result<menu::Shortcut> parse_accelerator(std::string_view text);

} // namespace tavrin::bridge::groups
