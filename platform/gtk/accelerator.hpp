#pragma once

// Toolkit-free translations of the menu model into GTK's text forms, kept
// apart from the widgets so they can be tested without a display.

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin::platform::gtk {

// A key equivalent and modifier mask as a GTK accelerator string:
// Command -> <Control>, Option -> <Alt>, Control -> <Super>, Shift -> <Shift>.
// Empty when there is no key; also empty for a key that is not one ASCII
// letter or digit, so a bad key equivalent gives no shortcut rather than one
// GTK cannot parse.
std::string accelerator_for(std::string_view key_equivalent, std::uint64_t modifier_mask);

// A shown menu text as a GMenu label: GMenu reads "_" as a mnemonic marker,
// so each literal underscore is doubled.
std::string menu_label_for(std::string_view title);

} // namespace tavrin::platform::gtk
