#include "bridge/bridge.hpp"

#include "bridge/json_release.hpp"
#include "bridge/wire_names.hpp"

#include <iostream>

namespace tavrin::bridge {

namespace {

constexpr std::string_view PluginPrefix = "plugin:";

constexpr std::string_view WrongKeyLine =
    "bridge: a native command request carried a wrong bridge key; it was dropped unanswered";

struct CommandParts {
    bool is_plugin = false;
    std::string group;
    std::string name;
};

CommandParts split_command(const std::string& command) {
    CommandParts parts;
    if (!command.starts_with(PluginPrefix))
        return parts;
    parts.is_plugin = true;
    const std::string_view rest = std::string_view(command).substr(PluginPrefix.size());
    const auto bar = rest.find('|');
    if (bar == std::string_view::npos) {
        parts.group = std::string(rest);
    } else {
        parts.group = std::string(rest.substr(0, bar));
        parts.name = std::string(rest.substr(bar + 1));
    }
    return parts;
}

// Releases the arguments when the call has been handled. The answer is
// posted, so it reaches the page only after this; a large JSON payload is
// cheaper taken apart here than by its destructor.
struct ReleaseOnExit {
    Arguments& arguments;
    ~ReleaseOnExit() { release_arguments(arguments); }
};

// The application's own command handler. The shell defines no commands of
// its own, so every call it receives is unknown.
void run_app_command(const std::string& command, Reply reply) {
    std::move(reply).error(command_not_found_text(command));
}

} // namespace

std::string plugin_not_found_text(std::string_view group) {
    return "plugin " + std::string(group) + " not found";
}

std::string command_not_found_text(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

std::string command_not_allowed_text(std::string_view command) {
    return "Command " + std::string(command) + " not allowed by ACL";
}

bool constant_time_equals(std::string_view a, std::string_view b) {
    // Every byte of the longer text is visited whatever the contents, so the
    // time taken says nothing about where the texts differ.
    const std::size_t length = a.size() > b.size() ? a.size() : b.size();
    unsigned difference = a.size() == b.size() ? 0u : 1u;
    for (std::size_t i = 0; i < length; ++i) {
        const auto x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0u;
        const auto y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
        difference |= x ^ y;
    }
    return difference == 0;
}

Bridge::Bridge(const PermissionTable& table, const CommandGroupStore& groups, std::string key,
               DiagnosticSink diagnostics)
    : m_table(table), m_groups(groups), m_key(std::move(key)), m_diagnostics(std::move(diagnostics)) {
    if (!m_diagnostics)
        m_diagnostics = [](std::string_view line) { std::cerr << line << std::endl; };
}

void Bridge::handle_command_request(CommandRequest request, Reply reply) const {
    ReleaseOnExit release_request{request.arguments};
    // 1. Classify the origin.
    Origin origin = classify_origin(std::move(request.origin_url));

    // 2. The key. The line names neither key: standard error may be collected.
    if (!constant_time_equals(request.key, m_key)) {
        m_diagnostics(WrongKeyLine);
        std::move(reply).abandon();
        return;
    }

    // 3. The lookup, and nothing else, under the table's lock.
    bool granted = false;
    bool app_table = false;
    {
        std::lock_guard lock(m_table.mutex());
        granted = check_command_access(m_table, request.command, request.window_label, request.webview_label,
                                       origin)
                      .has_value();
        app_table = m_table.app_table;
    }

    // 4. "plugin:<group>|<name>".
    CommandParts parts = split_command(request.command);

    // 5. Decide.
    const bool is_channel_fetch = request.command == wire::ChannelFetchCommand;
    if (is_channel_fetch || granted) {
        if (!parts.is_plugin) {
            run_app_command(request.command, std::move(reply));
            return;
        }
        const auto group = m_groups.find(parts.group);
        if (!group) {
            std::move(reply).error(plugin_not_found_text(parts.group));
            return;
        }
        Invocation invocation{request.command,
                              parts.name,
                              std::move(request.arguments),
                              std::move(request.headers),
                              std::move(request.window_label),
                              std::move(request.webview_label),
                              std::move(origin),
                              std::move(reply)};
        ReleaseOnExit release_invocation{invocation.arguments};
        if (!group->handle(parts.name, std::move(invocation))) {
            // A group that does not know the command leaves the invocation alone.
            if (invocation.reply.pending())
                std::move(invocation.reply).error(command_not_found_text(parts.name));
        }
        return;
    }
    if (!parts.is_plugin && origin.kind == Origin::Kind::Local && !app_table) {
        run_app_command(request.command, std::move(reply));
        return;
    }
    std::move(reply).error(command_not_allowed_text(request.command));
}

} // namespace tavrin::bridge
