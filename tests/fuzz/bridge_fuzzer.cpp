// Feeds arbitrary bytes to the bridge as custom-scheme requests and as script
// messages, through the real permission table and dispatch, with groups that
// echo their arguments so replies of any shape get serialised.
//
// Input layout: the first byte picks the transport (even: custom scheme, odd:
// script message). Custom scheme: method, path, header block and body,
// separated by NUL bytes; header lines are "Name: value" separated by "\n".
// Script message: the frame URL, a NUL, then the message text.

#include "bridge/bridge.hpp"
#include "bridge/channel.hpp"
#include "bridge/scheme_transport.hpp"
#include "bridge/script_message_transport.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace tavrin::bridge;

// Passed to the Bridge as its key argument; the same constant serves every run.
constexpr const char* Key = "0123456789abcdefghij";

// Claims every command except an empty name or one starting with "unknown". It replies with its
// own arguments, bytes as a raw reply and JSON as an ok reply, so the serialisers see payloads of
// any shape.
class EchoGroup final : public CommandGroup {
public:
    explicit EchoGroup(std::string identifier) : m_identifier(std::move(identifier)) {}
    std::string_view identifier() const override { return m_identifier; }
    bool handle(std::string_view command_name, Invocation&& invocation) override {
        if (command_name.empty() || command_name.starts_with("unknown"))
            return false;
        if (auto* bytes = std::get_if<Bytes>(&invocation.arguments))
            std::move(invocation.reply).raw(std::move(*bytes));
        else
            std::move(invocation.reply).ok(std::move(std::get<nlohmann::json>(invocation.arguments)));
        return true;
    }

private:
    std::string m_identifier;
};

// Built once per process, since LLVMFuzzerTestOneInput holds it in a static. Any setup failure
// aborts, because no input can be tested without it.
struct Shell {
    PermissionTable table;
    CommandGroupStore groups;
    std::shared_ptr<ChannelPayloadQueue> queue = std::make_shared<ChannelPayloadQueue>();
    std::unique_ptr<Bridge> bridge;

    Shell() {
        auto built = build_permission_table();
        if (!built.ok())
            std::abort();
        table = std::move(built).value();
        // One echo group per listed identifier, plus the real channel group sharing the queue.
        for (const char* id : {"path", "event", "window", "webview", "app", "resources", "image", "menu"}) {
            if (!groups.register_group(std::make_shared<EchoGroup>(id)).ok())
                std::abort();
        }
        if (!groups.register_group(std::make_shared<ChannelGroup>(queue)).ok())
            std::abort();
        // The string callback discards whatever it receives.
        bridge = std::make_unique<Bridge>(table, groups, Key, [](std::string_view) {});
    }
};

// Returns at most max_parts pieces, and the last keeps the rest with its separators.
// split("a\0b\0c\0d\0e", '\0', 4) gives "a", "b", "c", "d\0e". Empty text gives one empty piece,
// so parts[0] always exists.
std::vector<std::string_view> split(std::string_view text, char separator, std::size_t max_parts) {
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < max_parts) {
        const auto at = text.find(separator);
        if (at == std::string_view::npos)
            break;
        parts.push_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    parts.push_back(text);
    return parts;
}

// Any status other than 200, 405 or 500 counts as a bug and aborts the run.
void check_http(const HttpResponse& response) {
    if (response.status != 200 && response.status != 405 && response.status != 500)
        std::abort();
}

void run_scheme(Shell& shell, std::string_view input) {
    const auto parts = split(input, '\0', 4);
    SchemeRequest request;
    request.method = std::string(parts[0]);
    if (parts.size() > 1)
        request.path = std::string(parts[1]);
    if (parts.size() > 2) {
        // SIZE_MAX means no limit on lines. Lines without a colon are skipped, and one leading
        // space is dropped, so "X: y" becomes name "X" and value "y".
        for (std::string_view line : split(parts[2], '\n', SIZE_MAX)) {
            const auto colon = line.find(':');
            if (colon == std::string_view::npos)
                continue;
            std::string_view value = line.substr(colon + 1);
            if (value.starts_with(' '))
                value.remove_prefix(1);
            request.headers.append(std::string(line.substr(0, colon)), std::string(value));
        }
    }
    if (parts.size() > 3)
        request.body.assign(parts[3].begin(), parts[3].end());

    auto reading = read_scheme_request(std::move(request), "main", "main");
    // A request rejected while reading is answered here and never dispatched.
    if (auto* answer = std::get_if<HttpResponse>(&reading)) {
        check_http(*answer);
        return;
    }
    // A payload is queued on channel 1 before each dispatch so that channel commands have data to
    // return.
    shell.queue->push(1, nlohmann::json{{"queued", true}});
    int replies = 0;
    shell.bridge->handle_command_request(std::move(std::get<CommandRequest>(reading)),
                                         make_scheme_reply([&replies](HttpResponse response) {
                                             ++replies;
                                             check_http(response);
                                         }));
    // More than one reply to a single request aborts.
    if (replies > 1)
        std::abort();
}

void run_script_message(Shell& shell, std::string_view input) {
    const auto parts = split(input, '\0', 2);
    const std::string_view frame_url = parts[0];
    const std::string_view message = parts.size() > 1 ? parts[1] : std::string_view();
    auto reading = read_script_message(message, frame_url, "main", "main");
    if (auto* error = std::get_if<ScriptMessageError>(&reading)) {
        const std::string script = console_error_script(error->message);
        // The error script must not contain "</" either.
        if (script.find("</") != std::string::npos)
            std::abort();
        return;
    }
    auto& call = std::get<CommandRequest>(reading);
    // Copied out before the request is moved into the bridge.
    const auto callback = call.callback;
    const auto error = call.error;
    int replies = 0;
    shell.bridge->handle_command_request(
        std::move(call), make_script_message_reply(callback, error, [&replies](std::string script) {
            ++replies;
            // The reply must never be able to close a script element.
            if (script.find("</") != std::string::npos)
                std::abort();
        }));
    if (replies > 1)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Shell shell;
    // An empty input has no selector byte, so it is ignored.
    if (size == 0)
        return 0;
    // The first byte only selects the transport; the payload is everything after it.
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0)
        run_scheme(shell, input);
    else
        run_script_message(shell, input);
    return 0;
}
