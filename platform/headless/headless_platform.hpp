#pragma once

// The headless backend: an in-memory stand-in for a desktop platform, with no
// display and no JavaScript engine. Tests and the scenario program pass it to
// the shell in place of the GTK backend and drive it with the user's hands.

#include "platform/headless/headless_application.hpp"
#include "platform/headless/headless_menu.hpp"
#include "platform/headless/headless_web_view.hpp"
#include "platform/headless/headless_window.hpp"
#include "platform/platform.hpp"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrin::platform::headless {

struct HeadlessOptions {
    Screen screen;
    // What the system reports as the running application's name; nullopt
    // when it reports none.
    std::optional<std::string> running_application_name = std::string("Tavrin One");
    // Faults the platform itself can produce.
    bool fail_window_creation = false;
    bool fail_web_view_creation = false;
    std::set<std::string> refused_schemes;
    bool fail_menu_creation = false;
};

class HeadlessPlatform final : public Platform {
public:
    // Must be constructed on the thread that will run the loop.
    explicit HeadlessPlatform(HeadlessOptions options = {});
    ~HeadlessPlatform() override;

    // ^Platform
    Application& application() override { return *m_application; }
    base::Result<std::unique_ptr<Window>> create_window(const WindowAttributes& attributes) override;
    base::Result<std::unique_ptr<WebView>> create_web_view(Window& window,
                                                           WebViewConfiguration configuration) override;
    base::Result<std::shared_ptr<Menu>> create_menu(const std::string& title) override;
    base::Result<std::shared_ptr<MenuItem>> create_menu_item(MenuItemAttributes attributes) override;
    base::Result<std::shared_ptr<MenuItem>> create_separator_item() override;

    HeadlessApplication& app() { return *m_application; }
    HeadlessOptions& options() { return m_options; }
    // Live web views in creation order.
    std::vector<HeadlessWebView*> web_views() const;
    // The first live shell window with this title, or null.
    HeadlessWindow* window_titled(const std::string& title) const;

private:
    HeadlessOptions m_options;
    std::unique_ptr<HeadlessApplication> m_application;
};

} // namespace tavrin::platform::headless
