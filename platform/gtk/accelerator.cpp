/*
 * Builds GTK text forms from the platform-neutral menu data: accelerator strings with modifiers in
 * a fixed order, and GMenu labels with underscores doubled.
 */
#include "platform/gtk/accelerator.hpp"

#include "platform/menu.hpp"

namespace tavrin::platform::gtk {

std::string accelerator_for(std::string_view key_equivalent, std::uint64_t modifier_mask) {
    // Anything but exactly one byte, including an empty key, gives no accelerator.
    if (key_equivalent.size() != 1) {
        return {};
    }
    char key = key_equivalent[0];
    if (key >= 'A' && key <= 'Z') {
        key = static_cast<char>(key - 'A' + 'a');
    }
    bool letter = key >= 'a' && key <= 'z';
    bool digit = key >= '0' && key <= '9';
    if (!letter && !digit) {
        return {};
    }
    std::string out;
    // The order is Shift, Control, Alt, Super; e.g. Command+Shift with "z" gives
    // "<Shift><Control>z".
    if (modifier_mask & kModifierShift) {
        out += "<Shift>";
    }
    if (modifier_mask & kModifierCommand) {
        out += "<Control>";
    }
    if (modifier_mask & kModifierOption) {
        out += "<Alt>";
    }
    if (modifier_mask & kModifierControl) {
        out += "<Super>";
    }
    out += key;
    return out;
}

std::string menu_label_for(std::string_view title) {
    std::string out;
    out.reserve(title.size());
    for (char c : title) {
        out += c;
        // e.g. "a_b" becomes "a__b".
        if (c == '_') {
            out += '_';
        }
    }
    return out;
}

} // namespace tavrin::platform::gtk
