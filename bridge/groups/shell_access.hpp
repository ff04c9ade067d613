#pragma once

// What the built-in command groups may see of the running shell. The
// application object implements it; the groups never see more of it. Every
// call is on the main thread unless it says otherwise.

#include "bridge/channel.hpp"
#include "bridge/resource_table.hpp"
#include "platform/platform.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::bridge::groups {

// The application's identity as the app group answers it.
struct ShellIdentity {
    std::string name;
    std::string version;
    std::string identifier;
};

class ShellAccess {
public:
    virtual ~ShellAccess() = default;

    virtual platform::Platform& platform() = 0;
    virtual ShellIdentity identity() const = 0;
    // The user's home directory: HOME, or the password database's entry.
    virtual std::string home() const = 0;

    virtual platform::Window* find_window(const std::string& label) const = 0;
    virtual std::vector<std::string> window_labels() const = 0;
    // Every live web view as (label, window label).
    virtual std::vector<std::pair<std::string, std::string>> web_view_labels() const = 0;
    virtual bool web_view_alive(const std::string& label) const = 0;

    // The resource tables: the application's, a window's and a web view's
    // (null when there is no such window or web view).
    virtual ResourceTable& app_resources() = 0;
    virtual ResourceTable* window_resources(const std::string& label) = 0;
    virtual ResourceTable* web_view_resources(const std::string& label) = 0;

    // Any thread. Evaluates the script in the web view on the main thread,
    // or drops it when the web view is gone by then. Scripts sent before the
    // page's first commit wait for it.
    virtual void run_script(const std::string& web_view_label, std::string script) = 0;

    // Payloads a page fetches through the channel group.
    virtual std::shared_ptr<ChannelPayloadQueue> channel_queue() = 0;
};

} // namespace tavrin::bridge::groups
