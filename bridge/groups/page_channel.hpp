#pragma once

// A page-side channel as a native command receives it: the text
// "__SHELL_CHANNEL__:<id>", where <id> is the callback id the page's
// Channel registered. Messages reach it as {index, message}, index counting
// from 0, so the page hands them on in the order they were sent.

#include "base/result.hpp"
#include "bridge/groups/arguments.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace tavrin::bridge::groups {

class ShellAccess;

inline constexpr std::string_view ChannelPrefix = "__SHELL_CHANNEL__:";

// The callback id of a channel text, or nullopt when it is not one.
std::optional<std::uint32_t> parse_channel(std::string_view text);
// The channel under `name` in the arguments.
base::Result<std::uint32_t> channel_argument(const Arguments& arguments, std::string_view name);

// The script that hands `value` to the page's callback `id`.
std::string callback_script(std::uint32_t id, const nlohmann::json& value);

class PageChannel {
public:
    PageChannel(std::string web_view_label, std::uint32_t id)
        : m_web_view(std::move(web_view_label)), m_id(id) {}

    const std::string& web_view() const { return m_web_view; }
    std::uint32_t id() const { return m_id; }

    // Any thread. Dropped when the web view is gone.
    void send(ShellAccess& shell, const nlohmann::json& message);

private:
    std::string m_web_view;
    std::uint32_t m_id;
    std::atomic<std::uint64_t> m_next_index{0};
};

} // namespace tavrin::bridge::groups
