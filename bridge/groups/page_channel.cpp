/*
 * Reads channel texts that pages pass to native commands, and delivers messages by running a
 * script that calls the page's registered callback.
 */
#include "bridge/groups/page_channel.hpp"

#include "bridge/groups/shell_access.hpp"
#include "bridge/headers.hpp"
#include "bridge/js_embed.hpp"

namespace tavrin::bridge::groups {

// "__SHELL_CHANNEL__:7" gives 7; any text without the prefix gives nullopt, and parse_u32_decimal
// decides whether the rest is a number.
std::optional<std::uint32_t> parse_channel(std::string_view text) {
    if (!text.starts_with(ChannelPrefix))
        return std::nullopt;
    return parse_u32_decimal(text.substr(ChannelPrefix.size()));
}

base::Result<std::uint32_t> channel_argument(const Arguments& arguments, std::string_view name) {
    auto text = arguments.string(name);
    if (!text)
        return std::move(text).error();
    auto id = parse_channel(text.value());
    if (!id)
        return arguments.invalid(name, "expected a channel (\"" + std::string(ChannelPrefix) + "<id>\")");
    return *id;
}

std::string callback_script(std::uint32_t id, const nlohmann::json& value) {
    return "window.__SHELL_INTERNALS__.runCallback(" + std::to_string(id) + ", " + embed_json(value) + ")";
}

// fetch_add gives each send its own increasing index, 0 first, even across threads, so the page
// can restore the order.
void PageChannel::send(ShellAccess& shell, const nlohmann::json& message) {
    const std::uint64_t index = m_next_index.fetch_add(1);
    shell.run_script(m_web_view, callback_script(m_id, {{"index", index}, {"message", message}}));
}

} // namespace tavrin::bridge::groups
