#pragma once

// Readers for the two metadata formats the packaging generates besides
// AppStream: a macOS property list and a freedesktop desktop entry.

#include "base/result.hpp"

#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace tavrin::packaging {

// The bundle's Info.plist holds only texts and flags.
using PlistValue = std::variant<std::string, bool>;

// The top-level dictionary of an XML property list. Keys must be unique and
// every key must have a value; other value types are refused.
base::Result<std::map<std::string, PlistValue>> read_plist_dictionary(std::string_view document);

// The keys of the [Desktop Entry] group, values unescaped as far as the
// entries here need (\s \n \t \r \\).
base::Result<std::map<std::string, std::string>> read_desktop_entry(std::string_view document);

} // namespace tavrin::packaging
