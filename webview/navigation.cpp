/*
 * Decides whether a web view follows a navigation: downloads are cancelled, unparseable targets
 * pass, and parsed ones go to the group check.
 */
#include "webview/navigation.hpp"

namespace tavrin::webview {

platform::NavigationPolicy decide_navigation(const platform::NavigationAction& action,
                                             const GroupNavigationCheck& groups_allow) {
    if (action.is_download)
        return platform::NavigationPolicy::Cancel;
    auto url = base::Url::parse(action.url);
    if (!url)
        return platform::NavigationPolicy::Allow;
    // An empty check function lets every parsed target through.
    if (groups_allow && !groups_allow(url.value()))
        return platform::NavigationPolicy::Cancel;
    return platform::NavigationPolicy::Allow;
}

} // namespace tavrin::webview
