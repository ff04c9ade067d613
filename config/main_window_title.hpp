#pragma once

#include <string_view>

namespace tavrin::config {

// The main window's title. A constant of its own: it is set directly and
// never read from the configuration, even though it equals the product name.
inline constexpr std::string_view kMainWindowTitle = "Tavrin One";

} // namespace tavrin::config
