#pragma once

// Payloads queued by native commands for a page-side channel, and the channel
// group whose "fetch" command hands them to the page.

#include "bridge/command_group.hpp"
#include "bridge/command_request.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace tavrin::bridge {

// Raw bytes or a JSON value.
using ChannelPayload = Arguments;

class ChannelPayloadQueue {
public:
    // Queues the payload under id, replacing one that is still waiting.
    void push(std::uint32_t id, ChannelPayload payload);
    // Removes and returns the payload under id.
    std::optional<ChannelPayload> take(std::uint32_t id);
    std::size_t size() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::uint32_t, ChannelPayload> m_payloads;
};

inline constexpr std::string_view MissingChannelIdText = "missing channel id header";
inline constexpr std::string_view ChannelDataNotFoundText = "data not found";

// Serves "plugin:__channel__|fetch". The bridge lets this one command past the
// permission table for every origin.
class ChannelGroup final : public CommandGroup {
public:
    explicit ChannelGroup(std::shared_ptr<ChannelPayloadQueue> queue) : m_queue(std::move(queue)) {}

    // ^CommandGroup
    std::string_view identifier() const override;
    bool handle(std::string_view command_name, Invocation&& invocation) override;

private:
    std::shared_ptr<ChannelPayloadQueue> m_queue;
};

} // namespace tavrin::bridge
