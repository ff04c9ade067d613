/*
 * Ties the platform's windows and web views to the command bridge and keeps them in tables keyed
 * by label. Each web view gets its scripts, data paths and hooks from here. Page requests arrive
 * either through the "ipc" custom scheme or as script messages. The bridge layer parses them, and
 * the answer goes back through a platform responder or as a script posted back to the page. The
 * callbacks handed out capture a weak pointer to m_self and, where one is given, the web view's
 * weak token, so work that finishes after the application or that web view is gone is dropped. The
 * event loop calls back through the LoopClient methods for readiness, run events, close vetoes and
 * the final release of resources.
 */
#include "app/application.hpp"

#include "app/app_directories.hpp"
#include "app/fatal_error.hpp"
#include "app/test_hooks.hpp"
#include "bridge/channel.hpp"
#include "bridge/scheme_transport.hpp"
#include "bridge/script_message_transport.hpp"
#include "local_origin/window_origin.hpp"
#include "webview/scripts/page_scripts.hpp"

namespace tavrin::app {

namespace {

// Copies the platform header pairs one by one into the bridge's header type, in their original
// order.
bridge::Headers to_bridge_headers(const platform::Headers& headers) {
    bridge::Headers result;
    for (const auto& [name, value] : headers)
        result.append(name, value);
    return result;
}

// Converts a bridge answer into the platform's response shape by copying the status, each header
// entry and the body.
platform::SchemeResponse to_platform_response(const bridge::HttpResponse& response) {
    platform::SchemeResponse result;
    result.status = response.status;
    for (const auto& header : response.headers.entries())
        result.headers.emplace_back(header.name, header.value);
    result.body = response.body;
    return result;
}

// Takes the local-origin response by value so its headers and body can be moved instead of copied.
platform::SchemeResponse to_platform_response(local_origin::Response response) {
    return platform::SchemeResponse{response.status, std::move(response.headers), std::move(response.body)};
}

// The path of a custom-scheme URL, still percent-encoded; "" if it does not parse.
std::string request_path(const std::string& url) {
    auto parsed = base::Url::parse(url);
    return parsed ? parsed->pathname() : std::string();
}

} // namespace

// m_bridge is built from m_groups and m_bridge_key, which the header declares before it, so that
// member order must be kept; the loop holds this object as its client from construction on.
Application::Application(platform::Platform& platform, const BuildSettings& settings, ShellContext context,
                         std::string bridge_key, std::string bridge_transport_script, SetupHook setup_hook)
    : m_platform(platform), m_settings(settings), m_context(std::move(context)),
      m_bridge_key(std::move(bridge_key)), m_bridge_transport_script(std::move(bridge_transport_script)),
      m_setup_hook(std::move(setup_hook)), m_bridge(m_context.permissions, m_groups, m_bridge_key),
      m_loop(platform.application()) {
    m_loop.set_client(this);
}

// Clearing *m_self first makes every queued callback that captured the weak self see null and
// return, even while the shared pointer itself is still alive.
Application::~Application() {
    *m_self = nullptr;
    // Unhooking the client stops run events from reaching an object that is being torn down.
    m_loop.set_client(nullptr);
    // Web views go before their windows; the runtime's queued answers find
    // their tokens expired.
    m_web_views.clear();
    // Each remaining window is detached from the loop, which clears its delegate, before the
    // window object is destroyed.
    for (auto& [label, entry] : m_windows) {
        if (entry.window) {
            m_loop.detach_window(*entry.window);
        }
    }
    m_windows.clear();
    // The task runtime is shut down only after the web views and windows are gone.
    m_runtime.shutdown();
}

// A bar whose id is already registered replaces the earlier one.
void Application::register_menu(std::shared_ptr<menu::MenuBar> bar) {
    m_menus[bar->id] = std::move(bar);
}

// Null for an unknown id, so current_menu stays null until set_current_menu names a registered
// bar.
std::shared_ptr<menu::MenuBar> Application::find_menu(const std::string& id) const {
    auto found = m_menus.find(id);
    return found == m_menus.end() ? nullptr : found->second;
}

platform::Window* Application::window(const std::string& label) const {
    auto found = m_windows.find(label);
    return found == m_windows.end() ? nullptr : found->second.window.get();
}

webview::WebViewController* Application::web_view(const std::string& label) const {
    auto found = m_web_views.find(label);
    return found == m_web_views.end() ? nullptr : found->second.web_view.get();
}

std::vector<std::string> Application::window_labels() const {
    std::vector<std::string> labels;
    for (const auto& [label, entry] : m_windows)
        labels.push_back(label);
    return labels;
}

bridge::ResourceTable* Application::window_resources(const std::string& label) {
    auto found = m_windows.find(label);
    return found == m_windows.end() ? nullptr : found->second.resources.get();
}

bridge::ResourceTable* Application::web_view_resources(const std::string& label) {
    auto found = m_web_views.find(label);
    // An entry can exist without a controller, because web_view_hooks creates it before the view
    // is registered; such an entry counts as no web view.
    return found == m_web_views.end() || !found->second.web_view ? nullptr : found->second.resources.get();
}

bool Application::has_window(const std::string& label) const {
    return m_windows.contains(label);
}

bool Application::has_web_view(const std::string& label) const {
    // Goes through web_view, so an entry made by web_view_hooks but not yet registered is not
    // counted.
    return web_view(label) != nullptr;
}

std::optional<window::IconPixels> Application::default_window_icon() const {
    if (!m_context.default_window_icon)
        return std::nullopt;
    const auto& icon = *m_context.default_window_icon;
    // The pixel pointer refers to the context's icon storage, so it is valid only while this
    // application's context lives.
    return window::IconPixels{icon.pixels.data(), icon.pixels.size(), icon.width, icon.height};
}

webview::WebViewDescription Application::describe_web_view(const std::string& window_label,
                                                           const std::string& label, std::string url) {
    webview::WebViewDescription description;
    description.window_label = window_label;
    description.label = label;
    description.url = std::move(url);
    // The shell scripts are injected in this order: IPC entry, shell marker, bridge transport, the
    // optional per-view metadata, bridge core, then each group's page scripts.
    description.shell_scripts.emplace_back(webview::IpcEntryScript);
    description.shell_scripts.emplace_back(webview::ShellMarkerScript);
    description.shell_scripts.push_back(m_bridge_transport_script);
    if (auto metadata = webview::render_metadata_script(window_label, label))
        description.shell_scripts.push_back(std::move(metadata).value());
    description.shell_scripts.emplace_back(webview::BridgeCoreScript);
    for (auto& script : m_groups.page_scripts())
        description.shell_scripts.push_back(std::move(script));
    // All web views of the application share one data and one cache directory derived from the
    // identifier, e.g. identifier "x" gives <home>/.local/share/x and <home>/.cache/x.
    description.data_directory = data_directory(m_settings.identifier);
    description.cache_directory = cache_directory(m_settings.identifier);
    return description;
}

webview::WebViewHooks Application::web_view_hooks(const std::string& window_label, const std::string& label,
                                                  const std::string& url) {
    // The entry exists before the view so its token can travel with requests.
    auto& entry = m_web_views[label];
    // The callbacks hold only weak references: the token expires when the entry is erased, and
    // self turns null once the destructor runs.
    std::weak_ptr<int> token = entry.token;
    std::weak_ptr<Application*> self = m_self;

    webview::WebViewHooks hooks;
    // If the application is gone, the request is dropped without any response.
    hooks.scheme_handlers["ipc"] = [self, window_label, label, token](platform::SchemeRequest request,
                                                                      platform::SchemeResponder responder) {
        if (auto alive = self.lock(); alive && *alive)
            (*alive)->handle_scheme_ipc(window_label, label, token, std::move(request), std::move(responder));
    };

    // The handler serves the context's assets for this view's origin, and a URL with no derivable
    // origin gets the literal origin "null".
    auto origin = local_origin::window_origin(url);
    auto handler = std::make_shared<local_origin::SchemeHandler>(
        m_context.assets, origin ? origin.value() : std::string("null"));
    hooks.scheme_handlers[std::string(local_origin::kScheme)] =
        [self, handler, token](platform::SchemeRequest request, platform::SchemeResponder responder) {
            auto alive = self.lock();
            if (!alive || !*alive)
                return;
            // The asset answer is first queued on the task runtime, tied to the token; if it
            // cannot be queued, the response is produced synchronously on this thread.
            const bool queued = handler->respond_async((*alive)->task_runtime(), request.url, token,
                                                       [responder](local_origin::Response response) {
                                                           responder.respond(to_platform_response(response));
                                                       });
            if (!queued)
                responder.respond(to_platform_response(handler->respond(request.url)));
        };

    hooks.on_ipc_message = [self, window_label, label, token](const platform::ScriptMessage& message) {
        if (auto alive = self.lock(); alive && *alive)
            (*alive)->handle_ipc_message(window_label, label, token, message);
    };
    // Navigation is allowed once the application is gone, because the lambda returns true whenever
    // self cannot be locked or is null.
    hooks.groups_allow_navigation = [self](const base::Url& target) {
        auto alive = self.lock();
        return !alive || !*alive || (*alive)->groups_allow_navigation(target);
    };
    // A commit starts a new document with a new callback registry: the old
    // document's listeners and channels go. File drags become page events.
    hooks.on_page_load = [self, label](platform::PageLoadEvent event, const std::string&) {
        auto alive = self.lock();
        // Only the Started event counts as a commit, and only when the event group is installed.
        if (alive && *alive && event == platform::PageLoadEvent::Started && (*alive)->m_builtin.event)
            (*alive)->m_builtin.page_committed(label);
    };
    hooks.on_drag = [self, label](const platform::DragEvent& event) {
        auto alive = self.lock();
        if (alive && *alive && (*alive)->m_builtin.event)
            (*alive)->m_builtin.event->on_drag(label, event);
    };
    return hooks;
}

void Application::handle_scheme_ipc(const std::string& window_label, const std::string& label,
                                    const std::weak_ptr<int>& token, platform::SchemeRequest request,
                                    platform::SchemeResponder responder) {
    // The path keeps its percent-encoding, and the body is moved into the bridge request.
    bridge::SchemeRequest bridge_request{request.method, request_path(request.url),
                                         to_bridge_headers(request.headers), std::move(request.body)};
    // The reader yields either a ready HTTP answer, which is sent back at once, or a command
    // request.
    auto reading = bridge::read_scheme_request(std::move(bridge_request), window_label, label);
    if (auto* answer = std::get_if<bridge::HttpResponse>(&reading)) {
        responder.respond(to_platform_response(*answer));
        return;
    }
    // A command for a web view that is gone, or whose entry was erased so the captured token
    // expired, gets the webview-gone response and never reaches the bridge.
    if (token.expired() || !web_view(label)) {
        responder.respond(to_platform_response(bridge::webview_gone_response()));
        return;
    }
    // The reply captures a copy of the responder and converts the bridge's HTTP answer back into
    // the platform type.
    auto reply = bridge::make_scheme_reply(
        [responder](bridge::HttpResponse response) { responder.respond(to_platform_response(response)); });
    // The HttpResponse case has already returned, so the reading is taken as the command request.
    m_bridge.handle_command_request(std::get<bridge::CommandRequest>(std::move(reading)), std::move(reply));
}

void Application::handle_ipc_message(const std::string& window_label, const std::string& label,
                                     const std::weak_ptr<int>& token,
                                     const platform::ScriptMessage& message) {
    // A message that cannot be read is reported in the page's console and gets no command answer.
    auto reading = bridge::read_script_message(message.body, message.frame_url, window_label, label);
    if (auto* fault = std::get_if<bridge::ScriptMessageError>(&reading)) {
        run_script_in(label, token, bridge::console_error_script(fault->message));
        return;
    }
    auto request = std::get<bridge::CommandRequest>(std::move(reading));
    std::weak_ptr<Application*> self = m_self;
    // The reply is built from the request's callback and error fields, and its scripts go through
    // run_script_in so they reach only the same web view.
    auto reply = bridge::make_script_message_reply(
        request.callback, request.error, [self, label, token](std::string script) {
            auto alive = self.lock();
            if (alive && *alive)
                (*alive)->run_script_in(label, token, std::move(script));
        });
    m_bridge.handle_command_request(std::move(request), std::move(reply));
}

void Application::run_script_in(const std::string& label, const std::weak_ptr<int>& token,
                                std::string script) {
    std::weak_ptr<Application*> self = m_self;
    // The token is checked on the main thread when the task runs, so a web view erased after the
    // script was queued does not receive it.
    m_loop.post([self, label, token, script = std::move(script)]() mutable {
        auto alive = self.lock();
        if (!alive || !*alive || token.expired())
            return;
        if (auto* view = (*alive)->web_view(label))
            view->run_script(std::move(script));
    });
}

bool Application::groups_allow_navigation(const base::Url& url) const {
    // Every group is asked in order; none of this build's groups refuses.
    static_cast<void>(url);
    return true;
}

void Application::attach_window(platform::Window& window, const std::string& label) {
    m_loop.attach_window(window, label);
}

void Application::detach_window(platform::Window& window) {
    m_loop.detach_window(window);
}

void Application::register_window(const std::string& label, std::unique_ptr<platform::Window> window,
                                  std::unique_ptr<webview::WebViewController> web_view) {
    // Assigning replaces any window already held under the label but keeps that entry's resource
    // table.
    m_windows[label].window = std::move(window);
    if (web_view) {
        // The web view's window label is recorded so remove_window can find it; assigning into an
        // existing entry keeps the token that web_view_hooks already handed to the view's
        // callbacks.
        m_web_view_window[web_view->label()] = label;
        m_web_views[web_view->label()].web_view = std::move(web_view);
    }
}

void Application::fatal_error(const std::string& message, base::SourceLocation where) {
    fatal_abort(message, where);
}

void Application::announce_created(const std::string& kind, const std::string& label) {
    // Each announcement is recorded even before an event group exists, so announcements() keeps
    // the full history; the event group is told only if it is installed.
    m_announcements.emplace_back(kind, label);
    if (m_builtin.event)
        m_builtin.event->on_created(kind, label);
}

bridge::groups::ShellIdentity Application::identity() const {
    return {m_context.package.name, m_context.package.version.to_string(), m_settings.identifier};
}

std::string Application::home() const {
    return home_directory();
}

std::vector<std::pair<std::string, std::string>> Application::web_view_labels() const {
    std::vector<std::pair<std::string, std::string>> labels;
    for (const auto& [label, entry] : m_web_views) {
        if (!entry.web_view)
            continue;
        const auto window = m_web_view_window.find(label);
        labels.emplace_back(label, window == m_web_view_window.end() ? std::string() : window->second);
    }
    return labels;
}

void Application::run_script(const std::string& web_view_label, std::string script) {
    // The tables are the main thread's: look the web view up there.
    std::weak_ptr<Application*> self = m_self;
    // Unlike run_script_in, no token is checked here, so the script goes to whatever web view
    // holds the label when the task runs.
    m_loop.post([self, web_view_label, script = std::move(script)]() mutable {
        auto alive = self.lock();
        if (!alive || !*alive)
            return;
        if (auto* view = (*alive)->web_view(web_view_label))
            view->run_script(std::move(script));
    });
}

std::shared_ptr<bridge::ChannelPayloadQueue> Application::channel_queue() {
    // Null until some code stores a ChannelPayloadQueue in the state table with put_state.
    return state<bridge::ChannelPayloadQueue>();
}

void Application::on_ready() {
    // The configuration declares no window; then the one-shot setup hook,
    // taken out first so it can never run twice.
    auto hook = std::move(m_setup_hook);
    // A moved-from optional is still engaged, so the reset is needed for setup_hook_taken to
    // report true.
    m_setup_hook.reset();
    // An absent optional and an empty function both count as no hook, and neither counts as a run.
    if (!hook || !*hook)
        return;
    ++m_setup_hook_runs;
    auto result = (*hook)(*this);
    // A failed hook ends the process, with the hook's error message appended to a fixed prefix.
    if (!result)
        fatal_abort("Failed to setup app: error encountered during setup hook: " + result.error().message);
}

void Application::dispatch(const RunEvent& event) {
    // The tables are cleaned before the groups see a Destroyed event, so groups that look up that
    // window already find it gone.
    if (event.kind == RunEvent::Kind::WindowEvent &&
        event.window_event == RunEvent::WindowEventKind::Destroyed)
        remove_window(event.window_label);
    m_groups.dispatch_event(event);
    // The run callback, empty in the product.
    if (m_settings.test_hooks && m_settings.test_hooks->observe_event)
        m_settings.test_hooks->observe_event(event);
}

bool Application::window_listeners_prevent_close(const std::string& label) {
    // Only a page of the window subscribed to its close-requested event holds
    // the close back; the event group then hands the request to the page.
    return m_builtin.event && m_builtin.event->window_has_close_listener(label);
}

void Application::remove_window(const std::string& label) {
    // Each web view recorded under the window loses its entry, which expires its token, and its
    // mapping; erase returns the next iterator, so the loop stays valid.
    for (auto it = m_web_view_window.begin(); it != m_web_view_window.end();) {
        if (it->second == label) {
            m_web_views.erase(it->first);
            it = m_web_view_window.erase(it);
        } else {
            ++it;
        }
    }
    m_windows.erase(label);
}

// The per-window and per-web-view tables are gathered in map order and passed with the
// application's table to clear_all_in_order, which decides the clearing order.
void Application::release_page_resources() {
    std::vector<bridge::ResourceTable*> windows;
    for (auto& [label, entry] : m_windows)
        windows.push_back(entry.resources.get());
    std::vector<bridge::ResourceTable*> web_views;
    for (auto& [label, entry] : m_web_views)
        web_views.push_back(entry.resources.get());
    bridge::clear_all_in_order(m_resources, windows, web_views);
}

} // namespace tavrin::app
