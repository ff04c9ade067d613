#pragma once

// One web view of the shell: the native view plus the behaviour the shell
// gives it (script queue until the first commit, navigation decision, reload
// after the content process ends). Main thread only, like the native view.

#include "base/result.hpp"
#include "platform/platform.hpp"
#include "webview/navigation.hpp"
#include "webview/script_queue.hpp"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tavrin::webview {

// What a web view is made from.
struct WebViewDescription {
    std::string window_label;
    std::string label;
    // Loaded unchanged once the view exists.
    std::string url;
    // The shell's scripts first, then the program's: all main frame only, at
    // document start.
    std::vector<std::string> shell_scripts;
    std::vector<platform::UserScript> program_scripts;
    std::string data_directory;
    std::string cache_directory;
};

// The application's side of a web view.
struct WebViewHooks {
    // "shell" and "ipc".
    std::map<std::string, platform::SchemeHandler> scheme_handlers;
    // Texts posted to the "ipc" message handler.
    std::function<void(const platform::ScriptMessage&)> on_ipc_message;
    GroupNavigationCheck groups_allow_navigation;
    // Each commit and finish, after the shell's own handling.
    std::function<void(platform::PageLoadEvent, const std::string& url)> on_page_load;
    std::function<void(const platform::DragEvent&)> on_drag;
};

class WebViewController {
public:
    // Must run on the main thread. Builds the native view with the scripts
    // and handlers, then starts loading the URL.
    static base::Result<std::unique_ptr<WebViewController>> create(platform::Platform& platform,
                                                                   platform::Window& window,
                                                                   WebViewDescription description,
                                                                   WebViewHooks hooks);

    ~WebViewController();
    WebViewController(const WebViewController&) = delete;
    WebViewController& operator=(const WebViewController&) = delete;

    const std::string& label() const { return m_label; }
    const std::string& window_label() const { return m_window_label; }
    platform::WebView& native() { return *m_native; }

    // Runs now, or at the first commit if it has not happened yet.
    void run_script(std::string script);
    void load_url(const std::string& url) { m_native->load_url(url); }
    void reload() { m_native->reload(); }
    void print() { m_native->print(); }

private:
    WebViewController(std::string window_label, std::string label);

    std::string m_window_label;
    std::string m_label;
    std::shared_ptr<ScriptQueue> m_queue = std::make_shared<ScriptQueue>();
    std::unique_ptr<platform::WebView> m_native;
};

// The full list of initialisation scripts of a description, in order.
std::vector<platform::UserScript> initialisation_scripts(const WebViewDescription& description);

} // namespace tavrin::webview
