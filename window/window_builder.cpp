/*
 * Collects window attributes and program scripts through chained setters. build then checks
 * labels, makes the window, fills it with a web view and hands both to the host. The host's tables
 * are only read until both objects exist and are written after that. Once the window is attached,
 * a web view failure detaches and closes it.
 */
#include "window/window_builder.hpp"

#include "window/label.hpp"

#include <algorithm>

namespace tavrin::window {

namespace {

base::Error build_error(std::string text) {
    return base::Error{"window", std::move(text)};
}

constexpr const char* kLabelRule =
    "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.";

} // namespace

base::Result<platform::WindowIcon> convert_icon(const IconPixels& icon) {
    // Widened to size_t before multiplying, so large dimensions do not wrap in 32 bits; a 2 by 3
    // icon must supply exactly 24 bytes.
    const std::size_t expected = std::size_t{icon.width} * icon.height * 4;
    if (!icon.rgba || icon.width == 0 || icon.height == 0)
        return build_error("invalid icon: the icon has no pixels");
    if (icon.size != expected)
        return build_error("invalid icon: the icon's " + std::to_string(icon.size) + " bytes do not make a " +
                           std::to_string(icon.width) + " by " + std::to_string(icon.height) + " RGBA image");
    return platform::WindowIcon{std::vector<std::uint8_t>(icon.rgba, icon.rgba + icon.size), icon.width,
                                icon.height};
}

WindowBuilder::WindowBuilder(WindowHost& host, std::string label, std::string url)
    : m_host(host), m_label(std::move(label)), m_url(std::move(url)) {
    // This is the content size used when inner_size is never called.
    m_attributes.content_size = {800, 600};
}

WindowBuilder& WindowBuilder::title(std::string title) {
    m_attributes.title = std::move(title);
    return *this;
}

WindowBuilder& WindowBuilder::inner_size(platform::Size size) {
    m_attributes.content_size = size;
    return *this;
}

WindowBuilder& WindowBuilder::min_inner_size(platform::Size size) {
    m_attributes.min_content_size = size;
    return *this;
}

WindowBuilder& WindowBuilder::max_inner_size(platform::Size size) {
    m_attributes.max_content_size = size;
    return *this;
}

WindowBuilder& WindowBuilder::style_mask(std::uint64_t mask) {
    m_attributes.style_mask = mask;
    return *this;
}

WindowBuilder& WindowBuilder::focusable(bool focusable) {
    m_attributes.focusable = focusable;
    return *this;
}

WindowBuilder& WindowBuilder::initialization_script(std::string source) {
    m_scripts.push_back({std::move(source), platform::ScriptInjectionTime::DocumentStart, true});
    return *this;
}

base::Result<BuiltWindow> WindowBuilder::build() {
    // 1. The web view description; its label must be new.
    if (m_host.has_web_view(m_label))
        return build_error("a webview with label `" + m_label + "` already exists");
    // The label serves as both window label and web view label. The builder's scripts replace the
    // description's program scripts.
    webview::WebViewDescription description = m_host.describe_web_view(m_label, m_label, m_url);
    description.program_scripts = m_scripts;

    // 2. The label rule, a new window label, the default icon.
    if (!is_valid_label(m_label))
        return build_error(std::string("runtime error: ") + kLabelRule);
    if (m_host.has_window(m_label))
        return build_error("a window with label `" + m_label + "` already exists");
    platform::WindowAttributes attributes = m_attributes;
    // An icon already set is kept. Without one, a missing default icon leaves the window without
    // an icon, while a malformed one fails the build.
    if (!attributes.icon) {
        if (auto pixels = m_host.default_window_icon()) {
            auto icon = convert_icon(*pixels);
            if (!icon)
                return std::move(icon).error();
            attributes.icon = std::move(icon).value();
        }
    }

    // 3-4. The window (sharing the application's menu bar): created hidden,
    // centred, given its minimum size and delegate, then shown as key.
    auto& platform = m_host.platform();
    // Content size is raised to the minimum on each axis: the default 800 by 600 with a 960 by 600
    // minimum becomes 960 by 600.
    if (attributes.min_content_size) {
        attributes.content_size.width =
            std::max(attributes.content_size.width, attributes.min_content_size->width);
        attributes.content_size.height =
            std::max(attributes.content_size.height, attributes.min_content_size->height);
    }
    auto created = platform.create_window(attributes);
    if (!created)
        return build_error("runtime error: failed to create window");
    std::unique_ptr<platform::Window> window = std::move(created).value();
    window->center();
    window->set_min_content_size(attributes.min_content_size);
    m_host.attach_window(*window, m_label);
    window->make_key_and_order_front();

    // 5. The web view filling the window; then the application comes forward.
    auto web_view = webview::WebViewController::create(platform, *window, std::move(description),
                                                       m_host.web_view_hooks(m_label, m_label, m_url));
    if (!web_view) {
        // A failed build leaves no window behind.
        m_host.detach_window(*window);
        window->set_delegate(nullptr);
        window->close();
        return build_error("runtime error: failed to create webview: " + web_view.error().message);
    }
    platform.application().activate_ignoring_other_apps();

    // 6. Tables, then the announcements: web view first, then window.
    BuiltWindow built{window.get(), web_view.value().get()};
    m_host.register_window(m_label, std::move(window), std::move(web_view).value());
    // Announcements come only after registration, web view first, so listeners are told only once
    // both objects are recorded.
    m_host.announce_created("webview", m_label);
    m_host.announce_created("window", m_label);
    return built;
}

} // namespace tavrin::window
