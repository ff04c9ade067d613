/*
 * Builds and drives one web view. create turns a description and the application's hooks into a
 * native view configuration, and wraps the hooks so the shell's own steps run first. It then gives
 * the native view to the controller and starts loading. Scripts from run_script pass through the
 * shared queue, which the page-load callback drains on each Started event.
 */
#include "webview/web_view.hpp"

namespace tavrin::webview {

// Shell sources become document-start, main-frame-only scripts and come first. Program scripts
// follow unchanged and in order, so two shell sources and one program script give three entries
// with the program's last.
std::vector<platform::UserScript> initialisation_scripts(const WebViewDescription& description) {
    std::vector<platform::UserScript> scripts;
    for (const auto& source : description.shell_scripts)
        scripts.push_back({source, platform::ScriptInjectionTime::DocumentStart, true});
    scripts.insert(scripts.end(), description.program_scripts.begin(), description.program_scripts.end());
    return scripts;
}

WebViewController::WebViewController(std::string window_label, std::string label)
    : m_window_label(std::move(window_label)), m_label(std::move(label)) {}

WebViewController::~WebViewController() {
    // The native view goes first, so none of its callbacks can reach a
    // half-destroyed controller.
    m_native.reset();
}

base::Result<std::unique_ptr<WebViewController>> WebViewController::create(platform::Platform& platform,
                                                                           platform::Window& window,
                                                                           WebViewDescription description,
                                                                           WebViewHooks hooks) {
    // The check comes before anything is allocated, so a call off the main thread leaves nothing
    // behind.
    if (!platform.application().is_main_thread())
        return base::Error{"webview", "web views can only be created on the main thread"};

    std::unique_ptr<WebViewController> controller(
        new WebViewController(description.window_label, description.label));

    platform::WebViewConfiguration configuration;
    configuration.data_directory = description.data_directory;
    configuration.cache_directory = description.cache_directory;
    configuration.scheme_handlers = std::move(hooks.scheme_handlers);
    configuration.message_handler_name = "ipc";
    configuration.on_script_message = std::move(hooks.on_ipc_message);
    configuration.user_scripts = initialisation_scripts(description);
    configuration.on_navigation =
        [groups = std::move(hooks.groups_allow_navigation)](const platform::NavigationAction& action) {
            return decide_navigation(action, groups);
        };

    // The native view never calls back after it is destroyed, and the
    // controller destroys it first, so capturing the controller is safe.
    auto* self = controller.get();
    configuration.on_page_load = [self, on_page_load = std::move(hooks.on_page_load)](
                                     platform::PageLoadEvent event, const std::string& url) {
        // On Started the queue is committed and each held script is evaluated in order, before the
        // application's hook sees the event. Other events go straight to the hook.
        if (event == platform::PageLoadEvent::Started) {
            for (auto& script : self->m_queue->commit())
                self->m_native->evaluate_script(script);
        }
        if (on_page_load)
            on_page_load(event, url);
    };
    configuration.on_drag = std::move(hooks.on_drag);
    configuration.on_content_process_terminated = [self] {
        // The page comes back from its current address with every
        // initialisation script; a failed reload is not retried.
        self->m_native->reload();
    };

    auto native = platform.create_web_view(window, std::move(configuration));
    // On failure the controller is dropped unused and the platform's error is passed on.
    if (!native)
        return std::move(native).error();
    controller->m_native = std::move(native).value();
    controller->m_native->load_url(description.url);
    return controller;
}

void WebViewController::run_script(std::string script) {
    // submit hands the script back only when it may run now; otherwise the queue keeps it for the
    // next commit.
    if (auto now = m_queue->submit(std::move(script)))
        m_native->evaluate_script(*now);
}

} // namespace tavrin::webview
