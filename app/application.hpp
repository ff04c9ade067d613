#pragma once

// The application object: the context, the setup hook, the tables of windows
// and web views by label, the command-group store, the menu registry, the
// state table, the bridge key and scripts. Owned by the main thread; its
// parts are shared by reference with the handlers of the other layers.

#include "app/build_settings.hpp"
#include "app/event_loop.hpp"
#include "app/shell_context.hpp"
#include "base/result.hpp"
#include "base/task_runtime.hpp"
#include "bridge/bridge.hpp"
#include "bridge/command_group_store.hpp"
#include "bridge/groups/builtin_groups.hpp"
#include "bridge/groups/shell_access.hpp"
#include "bridge/resource_table.hpp"
#include "local_origin/scheme_handler.hpp"
#include "menu/menu_model.hpp"
#include "platform/platform.hpp"
#include "window/window_host.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

namespace tavrin::app {

class Application;

using SetupHook = std::function<base::Result<void>(Application&)>;

class Application final : public window::WindowHost, public LoopClient, public bridge::groups::ShellAccess {
public:
    Application(platform::Platform& platform, const BuildSettings& settings, ShellContext context,
                std::string bridge_key, std::string bridge_transport_script, SetupHook setup_hook);
    ~Application() override;

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    const ShellContext& context() const { return m_context; }
    const BuildSettings& settings() const { return m_settings; }
    const std::string& bridge_key() const { return m_bridge_key; }
    bridge::CommandGroupStore& groups() { return m_groups; }
    const bridge::Bridge& bridge() const { return m_bridge; }
    EventLoop& loop() { return m_loop; }
    base::TaskRuntime& task_runtime() { return m_runtime; }

    // The menu registry by id and the current menu.
    void register_menu(std::shared_ptr<menu::MenuBar> bar);
    std::shared_ptr<menu::MenuBar> find_menu(const std::string& id) const;
    void set_current_menu(const std::string& id) { m_current_menu = id; }
    std::shared_ptr<menu::MenuBar> current_menu() const { return find_menu(m_current_menu); }

    // The state table: at most one value per type, put in once.
    template <typename T>
    bool put_state(std::shared_ptr<T> value) {
        return m_state.emplace(std::type_index(typeid(T)), std::move(value)).second;
    }
    template <typename T>
    std::shared_ptr<T> state() const {
        auto found = m_state.find(std::type_index(typeid(T)));
        return found == m_state.end() ? nullptr : std::static_pointer_cast<T>(found->second);
    }

    // Main thread. Window and web view by label, or null.
    platform::Window* window(const std::string& label) const;
    webview::WebViewController* web_view(const std::string& label) const;
    std::vector<std::string> window_labels() const override;
    // The announcements made so far: ("webview" | "window", label).
    const std::vector<std::pair<std::string, std::string>>& announcements() const { return m_announcements; }
    // The resource tables of the application, a window and a web view (null
    // when there is no such window or web view).
    bridge::ResourceTable& resources() { return m_resources; }
    bridge::ResourceTable* window_resources(const std::string& label) override;
    bridge::ResourceTable* web_view_resources(const std::string& label) override;
    // The built-in groups that also hear about pages and windows: page
    // commits, file drags, close requests and created announcements.
    void set_builtin_groups(bridge::groups::BuiltinGroups groups) { m_builtin = std::move(groups); }
    const bridge::groups::BuiltinGroups& builtin_groups() const { return m_builtin; }
    bool setup_hook_taken() const { return !m_setup_hook.has_value(); }
    int setup_hook_runs() const { return m_setup_hook_runs; }

    // ^WindowHost
    platform::Platform& platform() override { return m_platform; }
    bool has_window(const std::string& label) const override;
    bool has_web_view(const std::string& label) const override;
    std::optional<window::IconPixels> default_window_icon() const override;
    webview::WebViewDescription describe_web_view(const std::string& window_label, const std::string& label,
                                                  std::string url) override;
    webview::WebViewHooks web_view_hooks(const std::string& window_label, const std::string& label,
                                         const std::string& url) override;
    void attach_window(platform::Window& window, const std::string& label) override;
    void detach_window(platform::Window& window) override;
    void register_window(const std::string& label, std::unique_ptr<platform::Window> window,
                         std::unique_ptr<webview::WebViewController> web_view) override;
    [[noreturn]] void fatal_error(const std::string& message, base::SourceLocation where) override;
    void announce_created(const std::string& kind, const std::string& label) override;

    // ^ShellAccess
    bridge::groups::ShellIdentity identity() const override;
    std::string home() const override;
    platform::Window* find_window(const std::string& label) const override { return window(label); }
    std::vector<std::pair<std::string, std::string>> web_view_labels() const override;
    bool web_view_alive(const std::string& label) const override { return web_view(label) != nullptr; }
    bridge::ResourceTable& app_resources() override { return m_resources; }
    void run_script(const std::string& web_view_label, std::string script) override;
    std::shared_ptr<bridge::ChannelPayloadQueue> channel_queue() override;

    // ^LoopClient
    void on_ready() override;
    void dispatch(const RunEvent& event) override;
    bool window_listeners_prevent_close(const std::string& label) override;
    void release_page_resources() override;

private:
    struct WindowEntry {
        std::unique_ptr<platform::Window> window;
        std::shared_ptr<bridge::ResourceTable> resources = std::make_shared<bridge::ResourceTable>();
    };
    struct WebViewEntry {
        std::unique_ptr<webview::WebViewController> web_view;
        std::shared_ptr<bridge::ResourceTable> resources = std::make_shared<bridge::ResourceTable>();
        // Stands for the web view in work done elsewhere: answers for a web
        // view whose token has expired are dropped.
        std::shared_ptr<int> token = std::make_shared<int>(0);
    };

    void handle_scheme_ipc(const std::string& window_label, const std::string& label,
                           const std::weak_ptr<int>& token, platform::SchemeRequest request,
                           platform::SchemeResponder responder);
    void handle_ipc_message(const std::string& window_label, const std::string& label,
                            const std::weak_ptr<int>& token, const platform::ScriptMessage& message);
    // From any thread: runs the script in the web view if it is still the same one.
    void run_script_in(const std::string& label, const std::weak_ptr<int>& token, std::string script);
    bool groups_allow_navigation(const base::Url& url) const;
    void remove_window(const std::string& label);

    platform::Platform& m_platform;
    BuildSettings m_settings;
    ShellContext m_context;
    std::string m_bridge_key;
    std::string m_bridge_transport_script;
    std::optional<SetupHook> m_setup_hook;
    int m_setup_hook_runs = 0;

    bridge::CommandGroupStore m_groups;
    bridge::Bridge m_bridge;
    EventLoop m_loop;
    base::TaskRuntime m_runtime;

    std::map<std::string, std::shared_ptr<menu::MenuBar>> m_menus;
    std::string m_current_menu;
    std::map<std::type_index, std::shared_ptr<void>> m_state;

    std::map<std::string, WindowEntry> m_windows;
    std::map<std::string, WebViewEntry> m_web_views;
    std::map<std::string, std::string> m_web_view_window; // web view label -> window label
    bridge::ResourceTable m_resources;
    std::vector<std::pair<std::string, std::string>> m_announcements;
    bridge::groups::BuiltinGroups m_builtin;
    // Answers to pages come back through the main thread and check this.
    std::shared_ptr<Application*> m_self = std::make_shared<Application*>(this);
};

} // namespace tavrin::app
