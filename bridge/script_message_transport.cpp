/*
 * Parses a JSON message posted by the page into a CommandRequest, or into an error text to log in
 * the page, and builds the script that delivers a command's answer back. read_script_message
 * checks nesting depth, parses, then checks cmd, callback, error, invokeKey, payload and options
 * in that order, stopping at the first fault. The origin comes only from frame_url. Replies are
 * script text calling the page-side runCallback with the success or error id, chosen by the
 * answer's kind.
 */
#include "bridge/script_message_transport.hpp"

#include "bridge/js_embed.hpp"
#include "bridge/json_depth.hpp"
#include "bridge/wire_names.hpp"

#include <limits>

namespace tavrin::bridge {

namespace {

ScriptMessageError invalid(std::string what) {
    return ScriptMessageError{"invalid bridge message: " + std::move(what)};
}

std::string field_name(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

std::optional<std::uint32_t> as_u32(const nlohmann::json& value) {
    if (!value.is_number_unsigned())
        return std::nullopt;
    const auto number = value.get<std::uint64_t>();
    if (number > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

} // namespace

ScriptMessageReading read_script_message(std::string_view message, std::string_view frame_url,
                                         std::string window_label, std::string webview_label) {
    // The depth check runs on the raw text before parsing.
    if (json_nesting_exceeds(message))
        return invalid(json_too_deep_text());
    nlohmann::json object;
    try {
        object = nlohmann::json::parse(message);
    } catch (const nlohmann::json::exception& e) {
        return invalid(e.what());
    }
    if (!object.is_object())
        return invalid("not a JSON object");

    CommandRequest call;
    const auto cmd = object.find(wire::CommandField);
    if (cmd == object.end() || !cmd->is_string())
        return invalid(field_name(wire::CommandField) + " must be a string");
    call.command = cmd->get<std::string>();

    const auto callback = object.find(wire::CallbackField);
    // A missing field and a wrong-typed one give the same message.
    const auto callback_id = callback == object.end() ? std::nullopt : as_u32(*callback);
    if (!callback_id)
        return invalid(field_name(wire::CallbackField) + " must be an unsigned 32-bit integer");
    call.callback = *callback_id;

    const auto error = object.find(wire::ErrorCallbackField);
    const auto error_id = error == object.end() ? std::nullopt : as_u32(*error);
    if (!error_id)
        return invalid(field_name(wire::ErrorCallbackField) + " must be an unsigned 32-bit integer");
    call.error = *error_id;

    const auto key = object.find(wire::KeyField);
    if (key == object.end() || !key->is_string())
        return invalid(field_name(wire::KeyField) + " must be a string");
    call.key = key->get<std::string>();

    // The payload may be any JSON value, null included, but it must be present.
    const auto payload = object.find(wire::PayloadField);
    if (payload == object.end())
        return invalid(field_name(wire::PayloadField) + " is missing");
    // Moving the payload out leaves the other members of object in place for the options lookup
    // below.
    call.arguments = std::move(*payload);

    // JSON.stringify drops an undefined field, so absent means null here.
    const auto options = object.find(wire::OptionsField);
    // Absent and null options, or absent and null headers, are both skipped without error.
    if (options != object.end() && !options->is_null()) {
        if (!options->is_object())
            return invalid(field_name(wire::OptionsField) + " must be an object or null");
        const auto headers = options->find("headers");
        if (headers != options->end() && !headers->is_null()) {
            if (!headers->is_object())
                return invalid("\"options.headers\" must be an object");
            // Headers are appended in the object's iteration order, which is sorted by name for
            // the default nlohmann::json type.
            for (const auto& [name, value] : headers->items()) {
                if (!value.is_string())
                    return invalid("\"options.headers\" values must be strings");
                call.headers.append(name, value.get<std::string>());
            }
        }
    }

    // The origin is the sending frame's URL, never anything the page wrote.
    if (auto url = base::Url::parse(frame_url); url.ok())
        call.origin_url = std::move(url).value();
    // A frame_url that does not parse leaves origin_url at its default, and the call still goes
    // ahead.
    call.window_label = std::move(window_label);
    call.webview_label = std::move(webview_label);
    return call;
}

std::string console_error_script(std::string_view message) {
    // embed_json turns the message into a JS string literal, so quotes in the text cannot end the
    // call early.
    return "console.error(" + embed_json(std::string(message)) + ")";
}

std::string run_callback_script(std::uint32_t id, const nlohmann::json& value) {
    // The id is written in decimal.
    return std::string(wire::RunCallbackFunction) + "(" + std::to_string(id) + ", " + embed_json(value) + ")";
}

std::string script_reply(const CommandResponse& response, std::uint32_t callback, std::uint32_t error) {
    switch (response.kind) {
    case CommandResponse::Kind::Json:
        return run_callback_script(callback, response.value);
    case CommandResponse::Kind::Raw:
        // Bytes become a JSON array of numbers, so {1, 2} is sent as [1,2].
        return run_callback_script(callback, nlohmann::json(response.bytes));
    case CommandResponse::Kind::Error:
        // Breaking out sends the value to the error id through the shared return below; a kind
        // outside the three enumerators also ends up there.
        break;
    }
    return run_callback_script(error, response.value);
}

Reply make_script_message_reply(std::uint32_t callback, std::uint32_t error,
                                std::function<void(std::string script)> evaluate) {
    // The ids are captured by value; each answer is evaluated as one script.
    return Reply([callback, error, evaluate = std::move(evaluate)](CommandResponse response) {
        evaluate(script_reply(response, callback, error));
    });
}

} // namespace tavrin::bridge
