#include "app/shell.hpp"

#include "app/context_thread.hpp"
#include "app/fatal_error.hpp"
#include "app/test_hooks.hpp"
#include "bridge/bridge_key.hpp"
#include "bridge/channel.hpp"
#include "bridge/groups/builtin_groups.hpp"
#include "menu/default_menu_bar.hpp"
#include "menu/menu_event.hpp"
#include "webview/scripts/page_scripts.hpp"
#include "window/create_main_window.hpp"

#include <cstdio>
#include <optional>

namespace tavrin::app {

namespace {

const TestHooks& hooks_of(const BuildSettings& settings) {
    static const TestHooks none;
    return settings.test_hooks ? *settings.test_hooks : none;
}

// A group whose one-time initialisation fails: a test program's fault.
class FailingGroup final : public bridge::CommandGroup {
public:
    explicit FailingGroup(std::shared_ptr<bridge::CommandGroup> inner) : m_inner(std::move(inner)) {}
    std::string_view identifier() const override { return m_inner->identifier(); }
    base::Result<void> initialize(const nlohmann::json&) override {
        return base::Error{"plugin", "failed to initialize plugin `" + std::string(identifier()) +
                                         "`: its settings were refused"};
    }
    bool handle(std::string_view, bridge::Invocation&&) override { return false; }

private:
    std::shared_ptr<bridge::CommandGroup> m_inner;
};

// Steps 5 to 11 stop here.
[[noreturn]] void startup_failure(const base::Error& error,
                                  base::SourceLocation where = base::SourceLocation::current()) {
    fatal_exit("error while running the Tavrin One desktop app: " + error.render(), where);
}

} // namespace

Shell::~Shell() {
    if (m_menu_target)
        m_menu_target->store(nullptr);
}

std::unique_ptr<Shell> Shell::start(const BuildSettings& settings, platform::Platform& platform) {
    const TestHooks& test = hooks_of(settings);

    // 1. The bridge key, and the bridge script that carries it.
    bridge::EntropySource entropy = bridge::system_entropy();
    if (test.entropy_fails) {
        entropy = [](std::span<std::uint8_t>) -> base::Result<void> {
            return base::Error{"entropy", "getentropy: Function not implemented"};
        };
    }
    auto key = bridge::make_bridge_key(entropy);
    if (!key)
        fatal_exit("the operating system gave no random bytes: " + key.error().render());
    auto transport_script = webview::render_bridge_transport_script(key.value());
    if (!transport_script)
        fatal_exit("the bridge script could not be rendered: " + transport_script.error().render());

    // 2. Builder defaults: no menu chosen, the default bar enabled, the
    //    do-nothing hook replaced by create_main_window.
    SetupHook setup_hook = [url = settings.dashboard_url](Application& application) {
        return window::create_main_window(application, {url, std::string(webview::OfflineBannerScript)});
    };

    // 3. The context, built on its own thread and joined at once.
    auto assets = config::embedded_assets();
    if (!assets)
        fatal_exit("the embedded asset table is malformed: " + assets.error().render());
    std::optional<ShellContext> context;
    auto outcome = run_on_context_thread(
        [&] {
            config::ShellConstants constants;
            if (test.context_build_fails)
                constants.version_text = "0.1";
            auto built = config::build_shell_context(std::move(assets).value(), constants);
            if (!built) {
                write_fatal_report("the application context could not be built: " + built.error().render());
                return false;
            }
            context.emplace(std::move(built).value());
            return true;
        },
        ContextThreadOptions{test.thread_creation_fails});
    if (!outcome)
        fatal_exit(outcome.error().message);
    if (outcome.value() == ThreadOutcome::Failed) {
        std::fputs("error: the application context failed during its creation\n", stderr);
        std::fflush(stderr);
        std::_Exit(kStartupFailureStatus);
    }

    // 4. The default menu bar is the menu to build in step 8.
    // 5. The shared part of the application object.
    std::unique_ptr<Shell> shell(new Shell());
    shell->m_application =
        std::make_unique<Application>(platform, settings, std::move(*context), std::move(key).value(),
                                      std::move(transport_script).value(), std::move(setup_hook));
    Application& application = *shell->m_application;

    // 6. The event loop with the delegate and its launch settings.
    application.loop().install();

    // 7. The menu-event handler posts chosen ids into the loop.
    shell->m_menu_target = std::make_shared<std::atomic<EventLoop*>>(&application.loop());
    menu::set_menu_event_handler(
        [target = std::weak_ptr<std::atomic<EventLoop*>>(shell->m_menu_target)](const std::string& id) {
            RunEvent event;
            event.kind = RunEvent::Kind::Menu;
            event.menu_id = id;
            // Dropped once the loop is gone.
            if (auto slot = target.lock()) {
                if (EventLoop* loop = slot->load())
                    loop->post_event(std::move(event));
            }
        });

    // 8. The menu bar: built, registered, installed, current.
    const auto& package = application.context().package;
    auto bar = menu::build_default_menu_bar({package.name, package.version.to_string()}, platform);
    if (!bar)
        startup_failure(bar.error());
    auto shared_bar = std::make_shared<menu::MenuBar>(std::move(bar).value());
    application.register_menu(shared_bar);
    if (auto installed = menu::install_menu_bar(*shared_bar, platform.application()); !installed)
        startup_failure(installed.error());
    application.set_current_menu(shared_bar->id);

    // 9. The eight built-in groups, in order.
    auto builtin = bridge::groups::make_builtin_groups(application);
    for (auto group : builtin.in_order) {
        if (test.failing_group && *test.failing_group == group->identifier())
            group = std::make_shared<FailingGroup>(group);
        if (auto registered = application.groups().register_group(group); !registered)
            startup_failure(registered.error());
    }
    application.set_builtin_groups(std::move(builtin));

    // 10. The channel queue in the state table. 11. The channel group.
    auto queue = std::make_shared<bridge::ChannelPayloadQueue>();
    application.put_state(queue);
    if (auto registered = application.groups().register_group(std::make_shared<bridge::ChannelGroup>(queue));
        !registered)
        startup_failure(registered.error());
    return shell;
}

void Shell::begin() {
    loop().set_client(m_application.get());
}

void Shell::finish_after_run() {
    loop().finish_after_run();
}

void run(const BuildSettings& settings, platform::Platform& platform) {
    auto shell = Shell::start(settings, platform);
    // 12. Hand the main thread to the loop.
    shell->begin();
    platform.application().run();
    shell->finish_after_run();
}

} // namespace tavrin::app
