#pragma once

// Which navigations a web view lets through.

#include "base/url.hpp"
#include "platform/web_view.hpp"

#include <functional>

namespace tavrin::webview {

// Answers whether every command group lets the navigation to `url` go on
// (asked in registration order; the first no wins).
using GroupNavigationCheck = std::function<bool(const base::Url& url)>;

// Downloads are cancelled. A target that does not parse is allowed. Any
// other target is allowed unless a group refuses it.
platform::NavigationPolicy decide_navigation(const platform::NavigationAction& action,
                                             const GroupNavigationCheck& groups_allow);

} // namespace tavrin::webview
