/*
 * Creates the in-memory platform objects and lets tests inject faults. Each factory checks its
 * failure option before building anything, and window and web view creation also refuse calls off
 * the main thread. The lookups read the application's live window list.
 */
#include "platform/headless/headless_platform.hpp"

namespace tavrin::platform::headless {

// m_options is declared before m_application, so its screen and name have already been moved in
// when the application is built from them.
HeadlessPlatform::HeadlessPlatform(HeadlessOptions options)
    : m_options(std::move(options)), m_application(std::make_unique<HeadlessApplication>(
                                         m_options.screen, m_options.running_application_name)) {}

HeadlessPlatform::~HeadlessPlatform() = default;

base::Result<std::unique_ptr<Window>> HeadlessPlatform::create_window(const WindowAttributes& attributes) {
    // The thread check comes before the injected fault, so an off-thread call reports the thread
    // error even when failure is enabled.
    if (!m_application->is_main_thread())
        return base::Error{"window", "Headless: windows can only be created on the main thread"};
    if (m_options.fail_window_creation)
        return base::Error{"window", "failed to create window"};
    return std::unique_ptr<Window>(std::make_unique<HeadlessWindow>(*m_application, attributes));
}

base::Result<std::unique_ptr<WebView>> HeadlessPlatform::create_web_view(Window& window,
                                                                         WebViewConfiguration configuration) {
    if (!m_application->is_main_thread())
        return base::Error{"webview", "web views can only be created on the main thread"};
    if (m_options.fail_web_view_creation)
        return base::Error{"webview", "the engine created no web view"};
    // A single refused scheme among the handlers fails the whole creation, before the window's
    // type is even checked.
    for (const auto& [scheme, handler] : configuration.scheme_handlers) {
        if (m_options.refused_schemes.contains(scheme))
            return base::Error{"webview", "the engine refused to register the URL scheme `" + scheme + "`"};
    }
    // Only a HeadlessWindow can host the web view, because the web view attaches itself to that
    // window.
    auto* headless_window = dynamic_cast<HeadlessWindow*>(&window);
    if (!headless_window)
        return base::Error{"webview", "the window was not made by this backend"};
    return std::unique_ptr<WebView>(
        std::make_unique<HeadlessWebView>(*m_application, *headless_window, std::move(configuration)));
}

base::Result<std::shared_ptr<Menu>> HeadlessPlatform::create_menu(const std::string& title) {
    // The menu factories have no main-thread check; only the injected fault can make them fail.
    if (m_options.fail_menu_creation)
        return base::Error{"menu", "failed to create menu `" + title + "`"};
    return std::shared_ptr<Menu>(std::make_shared<HeadlessMenu>(title));
}

base::Result<std::shared_ptr<MenuItem>> HeadlessPlatform::create_menu_item(MenuItemAttributes attributes) {
    if (m_options.fail_menu_creation)
        return base::Error{"menu", "failed to create menu item `" + attributes.title + "`"};
    return std::shared_ptr<MenuItem>(std::make_shared<HeadlessMenuItem>(std::move(attributes)));
}

base::Result<std::shared_ptr<MenuItem>> HeadlessPlatform::create_separator_item() {
    if (m_options.fail_menu_creation)
        return base::Error{"menu", "failed to create a separator item"};
    return std::shared_ptr<MenuItem>(HeadlessMenuItem::make_separator());
}

std::vector<HeadlessWebView*> HeadlessPlatform::web_views() const {
    std::vector<HeadlessWebView*> result;
    // Windows without a web view are skipped, and the About panel is never listed because
    // windows() leaves it out.
    for (auto* window : m_application->windows()) {
        if (window->web_view())
            result.push_back(window->web_view());
    }
    return result;
}

HeadlessWindow* HeadlessPlatform::window_titled(const std::string& title) const {
    for (auto* window : m_application->windows()) {
        // A window that is still listed but already closed is passed over, so a later window with
        // the same title can match.
        if (window->title() == title && !window->is_closed())
            return window;
    }
    return nullptr;
}

} // namespace tavrin::platform::headless
