#pragma once

// The answer channel of one native command call.

#include "bridge/command_request.hpp"

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace tavrin::bridge {

// What a command answers: a JSON result, raw bytes, or an error value (the
// page's pending call fails with it).
struct CommandResponse {
    enum class Kind { Json, Raw, Error };

    Kind kind = Kind::Json;
    nlohmann::json value; // Json and Error
    Bytes bytes;          // Raw

    static CommandResponse json(nlohmann::json value) { return {Kind::Json, std::move(value), {}}; }
    static CommandResponse raw(Bytes bytes) { return {Kind::Raw, nullptr, std::move(bytes)}; }
    static CommandResponse error(nlohmann::json value) { return {Kind::Error, std::move(value), {}}; }

    bool is_error() const { return kind == Kind::Error; }
};

// Text sent when a Reply is destroyed without having answered, so the page's
// pending call fails instead of waiting forever.
inline constexpr std::string_view NoReplyText = "command produced no reply";

// Answers one call exactly once. Move-only: whoever holds it owns the duty to
// answer. Send through an rvalue (std::move(reply).ok(...)) so a second use
// reads as a use-after-move. Destroying a Reply that has not answered sends
// the error NoReplyText.
//
// A Reply may be sent from any thread. The sink is the transport's: the
// platform layer's sinks marshal the response to the main thread, where the
// web view lives, and drop it if the web view or request is gone.
class Reply {
public:
    using Sink = std::function<void(CommandResponse)>;

    Reply() = default; // answers nothing; only a moved-from or placeholder state
    explicit Reply(Sink sink) : m_sink(std::move(sink)) {}
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    Reply(Reply&& other) noexcept;
    Reply& operator=(Reply&& other) noexcept;
    ~Reply();

    // Asserts in debug builds when the reply has already answered.
    void send(CommandResponse response) &&;
    void ok(nlohmann::json value) && { std::move(*this).send(CommandResponse::json(std::move(value))); }
    void raw(Bytes data) && { std::move(*this).send(CommandResponse::raw(std::move(data))); }
    void error(nlohmann::json value) && { std::move(*this).send(CommandResponse::error(std::move(value))); }

    // Drops the reply without answering. Only for a call that must get no
    // answer at all (a request carrying a wrong bridge key).
    void abandon() && { m_sink = nullptr; }

    // True while the reply still has to answer.
    bool pending() const { return static_cast<bool>(m_sink); }

private:
    void send_no_reply();

    Sink m_sink;
};

} // namespace tavrin::bridge
