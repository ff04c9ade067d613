#include "bridge/reply.hpp"

#include <cassert>

namespace tavrin::bridge {

Reply::Reply(Reply&& other) noexcept : m_sink(std::move(other.m_sink)) {
    other.m_sink = nullptr;
}

Reply& Reply::operator=(Reply&& other) noexcept {
    if (this != &other) {
        // Overwriting an unanswered reply would strand its call.
        send_no_reply();
        m_sink = std::move(other.m_sink);
        other.m_sink = nullptr;
    }
    return *this;
}

Reply::~Reply() {
    send_no_reply();
}

void Reply::send(CommandResponse response) && {
    assert(m_sink && "Reply: answered twice");
    if (!m_sink)
        return;
    // Clear first: the sink may destroy whatever owns this Reply.
    Sink sink = std::move(m_sink);
    m_sink = nullptr;
    sink(std::move(response));
}

void Reply::send_no_reply() {
    if (!m_sink)
        return;
    Sink sink = std::move(m_sink);
    m_sink = nullptr;
    sink(CommandResponse::error(std::string(NoReplyText)));
}

} // namespace tavrin::bridge
