/*
 * Implements a mutex-guarded map of payloads keyed by channel id, and the channel group's fetch,
 * which reads the id header, takes that payload out of the map and answers with raw bytes or JSON.
 */
#include "bridge/channel.hpp"

#include "bridge/wire_names.hpp"

namespace tavrin::bridge {

void ChannelPayloadQueue::push(std::uint32_t id, ChannelPayload payload) {
    std::lock_guard lock(m_mutex);
    m_payloads.insert_or_assign(id, std::move(payload));
}

std::optional<ChannelPayload> ChannelPayloadQueue::take(std::uint32_t id) {
    std::lock_guard lock(m_mutex);
    // Extracting removes the entry, so each payload is handed out at most once and a repeated
    // fetch gets "data not found".
    auto node = m_payloads.extract(id);
    if (node.empty())
        return std::nullopt;
    return std::move(node.mapped());
}

std::size_t ChannelPayloadQueue::size() const {
    std::lock_guard lock(m_mutex);
    return m_payloads.size();
}

std::string_view ChannelGroup::identifier() const {
    return wire::ChannelGroupIdentifier;
}

bool ChannelGroup::handle(std::string_view command_name, Invocation&& invocation) {
    // Returning false leaves the invocation untouched, so the bridge answers any other command as
    // not found.
    if (command_name != "fetch")
        return false;
    const std::string* header = invocation.headers.find(wire::ChannelIdHeader);
    // An absent header and one that does not parse as a number both give the missing-id answer.
    const auto id = header ? parse_u32_decimal(*header) : std::nullopt;
    if (!id) {
        std::move(invocation.reply).error(std::string(MissingChannelIdText));
        return true;
    }
    auto payload = m_queue->take(*id);
    if (!payload) {
        std::move(invocation.reply).error(std::string(ChannelDataNotFoundText));
        return true;
    }
    if (auto* bytes = std::get_if<Bytes>(&*payload))
        std::move(invocation.reply).raw(std::move(*bytes));
    else
        std::move(invocation.reply).ok(std::move(std::get<nlohmann::json>(*payload)));
    return true;
}

} // namespace tavrin::bridge
