#pragma once

// The native web view and the configuration it is created with. All
// callbacks below are invoked by the backend on the main thread; none is
// invoked after the WebView object has been destroyed.

#include "platform/geometry.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrin::platform {

using Headers = std::vector<std::pair<std::string, std::string>>;

// A request to a custom URL scheme (`shell`, `ipc`).
struct SchemeRequest {
    std::string method;
    std::string url;
    Headers headers;
    std::vector<std::uint8_t> body;
};

struct SchemeResponse {
    int status = 200;
    Headers headers;
    std::vector<std::uint8_t> body;
};

// Answers one scheme request. Callable from any thread, at most once: later
// calls are ignored. The backend marshals the answer to the main thread and
// drops it if the web view or the request is gone by then.
class SchemeResponder {
public:
    using Deliver = std::function<void(SchemeResponse)>;

    SchemeResponder() = default;
    explicit SchemeResponder(Deliver deliver) : m_state(std::make_shared<State>(std::move(deliver))) {}

    // Returns false when the request was already answered (or never had a sink).
    bool respond(SchemeResponse response) const {
        if (!m_state || m_state->used.exchange(true))
            return false;
        m_state->deliver(std::move(response));
        return true;
    }

private:
    struct State {
        explicit State(Deliver d) : deliver(std::move(d)) {}
        Deliver deliver;
        std::atomic<bool> used{false};
    };
    std::shared_ptr<State> m_state;
};

using SchemeHandler = std::function<void(SchemeRequest, SchemeResponder)>;

// A text sent by page script to the "ipc" message handler. The backend only
// accepts messages from the top-level frame and drops bodies that are not text.
struct ScriptMessage {
    std::string body;
    std::string frame_url;
};

enum class ScriptInjectionTime { DocumentStart, DocumentEnd };

struct UserScript {
    std::string source;
    ScriptInjectionTime injection_time = ScriptInjectionTime::DocumentStart;
    bool main_frame_only = true;
};

struct NavigationAction {
    std::string url;
    bool is_download = false;
    bool is_main_frame = true;
};

enum class NavigationPolicy { Allow, Cancel };

// Started is reported when the navigation commits; Finished when it is done.
enum class PageLoadEvent { Started, Finished };

enum class DragEventKind { Enter, Over, Drop, Leave };

// A drag of files over the web view, in its coordinates with the origin at
// the top left. `paths` is filled for Enter and Drop only.
struct DragEvent {
    DragEventKind kind = DragEventKind::Enter;
    std::vector<std::string> paths;
    Point position;
};

struct FileChooserRequest {
    bool allow_multiple = false;
    bool allow_directories = false;
};

// Chosen paths, or nullopt when the user cancelled. Callable once.
using FileChooserReply = std::function<void(std::optional<std::vector<std::string>>)>;

enum class EditCommand { Undo, Redo, Cut, Copy, Paste, SelectAll };

struct WebViewConfiguration {
    // The persistent default store: site data survives restarts.
    std::string data_directory;
    std::string cache_directory;

    // Scheme name -> handler. Called on the main thread per request; a scheme
    // the engine refuses makes creation fail with an error naming it.
    std::map<std::string, SchemeHandler> scheme_handlers;

    // Name of the script message handler ("ipc") and its handler.
    std::string message_handler_name;
    std::function<void(const ScriptMessage&)> on_script_message;

    // Injected in this order.
    std::vector<UserScript> user_scripts;

    // Asked synchronously for every navigation in any frame.
    std::function<NavigationPolicy(const NavigationAction&)> on_navigation;
    std::function<void(PageLoadEvent, const std::string& url)> on_page_load;
    // Drags of files are taken by the shell and not passed to the page.
    std::function<void(const DragEvent&)> on_drag;
    // A page asks to choose files. Without a handler the backend answers
    // with its own open panel.
    std::function<void(const FileChooserRequest&, FileChooserReply)> on_file_chooser;
    // The engine's content process ended (crash or memory reclaim).
    std::function<void()> on_content_process_terminated;
};

class WebView {
public:
    virtual ~WebView() = default;

    // Every method: caller is the shell, main thread only.
    virtual void load_url(const std::string& url) = 0;
    virtual void evaluate_script(const std::string& source) = 0;
    virtual void reload() = 0;
    virtual void print() = 0;
    virtual void perform_edit_command(EditCommand command) = 0;
    virtual std::string title() const = 0;
    virtual std::string url() const = 0;
};

} // namespace tavrin::platform
