// The web view on WebKitGTK against the loopback dashboard: injected scripts,
// the message handler's frame rule, scheme handlers, new windows, downloads,
// content-process crashes, file choosers and file drops.

#include "tests/gtk/backend/harness.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

#include <gtk/gtk.h>

namespace tavrin::gtk_tests {
namespace {

using platform::SchemeRequest;
using platform::SchemeResponder;
using platform::SchemeResponse;

// Builds a script that appends `name` to window.__order and creates the array on its first use, so
// push("first") gives "(window.__order = window.__order || []).push('first');". The name goes in
// between single quotes as it is, so it must not hold a quote.
std::string push(const char* name) {
    return std::string("(window.__order = window.__order || []).push('") + name + "');";
}

// Copies each char of `text` into one byte, which is the form scheme response bodies take.
std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// Compares header names case-insensitively in ASCII, so "Origin" also finds an "origin" entry.
// Returns the first match. A missing header and a header with an empty value both give the empty
// string.
std::string header(const platform::Headers& headers, const std::string& name) {
    for (const auto& [key, value] : headers) {
        if (g_ascii_strcasecmp(key.c_str(), name.c_str()) == 0) {
            return value;
        }
    }
    return {};
}

// Counts the windows of the default application. It casts that application to GtkApplication, so
// it only works where the harness has made one. The new-window test compares this count before and
// after the clicks.
guint application_window_count() {
    GApplication* app = g_application_get_default();
    return g_list_length(gtk_application_get_windows(GTK_APPLICATION(app)));
}

// The /frames page fills window.__frameReport once its cross-origin frame has reported. Waiting
// for that report ensures both documents have run before anything is read.
TEST(GtkWebView, UserScriptsRunInTheTopFrameOnlyBeforeThePageInOrder) {
    auto configuration = default_configuration();
    configuration.message_handler_name = "ipc";
    for (const char* name : {"first", "second", "third"}) {
        configuration.user_scripts.push_back({push(name)});
    }
    auto page = open_page(std::move(configuration));
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->load(dashboard().url("/frames")));
    ASSERT_TRUE(eval_until(page->native(), "window.__frameReport !== null", "true"));

    // The page's own record holds all three names in the order they were pushed into user_scripts,
    // so each script ran before the page read the record.
    EXPECT_EQ(eval_json(page->native(), "window.__pageSaw.order"), R"(["first","second","third"])");
    // The cross-origin frame saw none of them, and no shell names.
    EXPECT_EQ(eval_json(page->native(), "window.__frameReport.pageSaw.order"), "null");
    EXPECT_EQ(eval_json(page->native(), "window.__frameReport.webkit"), R"("undefined")");

    // Every document the top frame loads gets them again.
    ASSERT_TRUE(page->load(dashboard().url("/dashboard")));
    EXPECT_EQ(eval_json(page->native(), "window.__pageSaw.order"), R"(["first","second","third"])");
}

TEST(GtkWebView, OnlyTheTopFrameReachesTheMessageHandler) {
    // The callback lives inside the configuration that moves into the page. A shared vector lets
    // the test read the messages after that move.
    auto received = std::make_shared<std::vector<platform::ScriptMessage>>();
    auto configuration = default_configuration();
    configuration.message_handler_name = "ipc";
    configuration.on_script_message = [received](const platform::ScriptMessage& m) {
        received->push_back(m);
    };
    // Posted at document start, before the relay may be ready: it waits.
    configuration.user_scripts.push_back({"window.webkit.messageHandlers.ipc.postMessage('early');"});
    auto page = open_page(std::move(configuration));
    ASSERT_TRUE(page);

    const std::string url = dashboard().url("/frames?msg=from-the-frame");
    ASSERT_TRUE(page->load(url));
    ASSERT_TRUE(eval_until(page->native(), "window.__frameReport !== null", "true"));
    // One post has an object body and one a string. Only "early" and "late" may arrive, so a
    // non-text body never reaches on_script_message. The trailing "1" gives the script a result
    // that eval_json can return, which ASSERT_TRUE needs. The same trick is used throughout.
    ASSERT_TRUE(eval_json(page->native(), "window.webkit.messageHandlers.ipc.postMessage({not: 'text'});"
                                          "window.webkit.messageHandlers.ipc.postMessage('late'); 1"));
    // The wait stops at two messages. The exact count checked next catches any third message that
    // was already in by then, such as one from the frame.
    spin_until([&] { return received->size() >= 2; });

    ASSERT_EQ(received->size(), 2u);
    EXPECT_EQ((*received)[0].body, "early");
    EXPECT_EQ((*received)[1].body, "late");
    for (const auto& message : *received) {
        // Every message, including the one posted at document start, names the top document's full
        // URL with its query as its frame.
        EXPECT_EQ(message.frame_url, url);
        EXPECT_NE(message.body, "from-the-frame");
    }
    // What the frame met on each way it tried.
    EXPECT_EQ(eval_json(page->native(), "window.__frameReport.tries.messageHandlers"), R"("TypeError")");
    EXPECT_EQ(eval_json(page->native(), "window.__frameReport.tries.parentDocument"), R"("SecurityError")");
}

// Answers scheme requests on a thread of its own, as the task runtime does.
class ThreadedResponder {
public:
    // Joining here waits for every answer still in flight. The handlers hold the responder through
    // a shared_ptr, so this runs after the last handler copy and the test's own pointer are gone.
    ~ThreadedResponder() {
        for (auto& thread : m_threads) {
            thread.join();
        }
    }
    // Each answer gets a fresh thread. The mutex guards only the thread list. The lambda is
    // mutable so the copied response can be moved into respond().
    void answer(SchemeResponder responder, SchemeResponse response) {
        std::lock_guard lock(m_mutex);
        m_threads.emplace_back([responder, response]() mutable { responder.respond(std::move(response)); });
    }

private:
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
};

TEST(GtkWebView, SchemeRequestsAreAnsweredFromAnotherThread) {
    auto seen = std::make_shared<std::vector<SchemeRequest>>();
    auto responder = std::make_shared<ThreadedResponder>();
    const std::string splash =
        "<!doctype html><title>Splash</title><body style=\"background:#1E1310\">x</body>";
    auto configuration = default_configuration();
    configuration.scheme_handlers["shell"] = [responder, splash](SchemeRequest, SchemeResponder reply) {
        responder->answer(std::move(reply),
                          SchemeResponse{200, {{"content-type", "text/html"}}, bytes(splash)});
    };
    // Records every request, preflights included. The permissive CORS headers let the https
    // dashboard page read a reply from another origin. A preflight OPTIONS request, which the
    // custom X-Probe header causes, gets an empty 200.
    configuration.scheme_handlers["ipc"] = [responder, seen](SchemeRequest request, SchemeResponder reply) {
        seen->push_back(request);
        SchemeResponse response{200,
                                {{"access-control-allow-origin", "*"},
                                 {"access-control-allow-headers", "*"},
                                 {"access-control-allow-methods", "POST, OPTIONS"}},
                                {}};
        // Only a POST gets a body. It wraps the raw request body, so a body of {"a":1} comes back
        // as {"echo":{"a":1}}.
        if (request.method == "POST") {
            response.headers.emplace_back("content-type", "application/json");
            response.body =
                bytes(R"({"echo":)" + std::string(request.body.begin(), request.body.end()) + "}");
        }
        responder->answer(std::move(reply), std::move(response));
    };
    auto page = open_page(std::move(configuration));
    ASSERT_TRUE(page);

    // The local origin renders, and its answers carry their real length.
    ASSERT_TRUE(page->load("shell://localhost/"));
    EXPECT_TRUE(wait_for_title(*page->web_view, "Splash"));
    ASSERT_TRUE(eval_json(page->native(),
                          "fetch('shell://localhost/other').then(r => { window.__length = "
                          "r.headers.get('content-length'); window.__all = [...r.headers].join(';'); }); 1"));
    // The header value is read as a JSON string, so the expected length is quoted too, for example
    // "\"77\"" for a 77-byte page. On failure the message shows every header the page saw.
    EXPECT_TRUE(eval_until(page->native(), "window.__length", '"' + std::to_string(splash.size()) + '"'))
        << eval_json(page->native(), "window.__all").value_or("");

    // A cross-origin POST from the https dashboard reaches the ipc handler
    // with its method, headers and body, and the page reads the answer.
    ASSERT_TRUE(page->load(dashboard().url("/dashboard")));
    ASSERT_TRUE(
        eval_json(page->native(),
                  "fetch('ipc://localhost/plugin%3Awindow%7Ctitle', {method: 'POST', headers: "
                  "{'Content-Type': 'application/json', 'X-Probe': 'on'}, body: '{\"a\":1}'})"
                  ".then(r => r.text()).then(t => window.__ipc = t, e => window.__ipc = 'error ' + e); 1"));
    ASSERT_TRUE(eval_until(page->native(), "window.__ipc", R"("{\"echo\":{\"a\":1}}")"));

    // Keeps the last POST it finds, so the OPTIONS preflights in the list are passed over.
    const SchemeRequest* post = nullptr;
    for (const auto& request : *seen) {
        if (request.method == "POST") {
            post = &request;
        }
    }
    ASSERT_NE(post, nullptr);
    EXPECT_EQ(post->url, "ipc://localhost/plugin%3Awindow%7Ctitle");
    EXPECT_EQ(std::string(post->body.begin(), post->body.end()), R"({"a":1})");
    // The Origin equals the dashboard's origin, which shows the handler met a genuine cross-origin
    // request from the https page.
    EXPECT_EQ(header(post->headers, "Origin"), dashboard().origin());
    EXPECT_EQ(header(post->headers, "X-Probe"), "on");
}

TEST(GtkWebView, AnswerToAGoneWebViewIsDropped) {
    auto pending = std::make_shared<std::vector<SchemeResponder>>();
    auto configuration = default_configuration();
    // The handler never answers. It parks the responder, so the request stays open while the view
    // is destroyed.
    configuration.scheme_handlers["shell"] = [pending](SchemeRequest, SchemeResponder reply) {
        pending->push_back(std::move(reply));
    };
    auto page = open_page(std::move(configuration));
    ASSERT_TRUE(page);
    page->web_view->load_url("shell://localhost/");
    // The test must not destroy the page until a responder exists for the load.
    ASSERT_TRUE(spin_until([&] { return !pending->empty(); }));
    page.reset();

    // The reply arrives from another thread after the view is gone.
    std::thread late([pending] {
        // The test expects respond() to report true even though its view is gone.
        EXPECT_TRUE(
            pending->front().respond(SchemeResponse{200, {{"content-type", "text/html"}}, bytes("late")}));
    });
    late.join();
    // A new page that still loads the dashboard shows the engine kept working after the late
    // answer.
    auto other = open_page(default_configuration());
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->load(dashboard().url("/dashboard")));
}

TEST(GtkWebView, NewWindowRequestsOpenNothing) {
    auto page = open_page(default_configuration());
    ASSERT_TRUE(page);
    const std::string url = dashboard().url("/links");
    ASSERT_TRUE(page->load(url));
    // The window count and the /dashboard request count are taken after the load, so only the
    // clicks can change them.
    const guint windows = application_window_count();
    const auto asked_before = dashboard().request_count("/dashboard");

    ASSERT_TRUE(eval_json(page->native(), "document.getElementById('blank').click(); "
                                          "document.getElementById('open').click(); 1"));
    settle(page->native());
    // The page records the value window.open returned as text, and here it is the string "null".
    EXPECT_EQ(eval_json(page->native(), "window.__openResult"), R"("null")");
    EXPECT_EQ(application_window_count(), windows);
    // No new request for /dashboard means neither click loaded that address anywhere.
    EXPECT_EQ(dashboard().request_count("/dashboard"), asked_before);
    EXPECT_EQ(page->web_view->url(), url);
}

// The error_code overloads keep a missing or unreadable root from throwing. The constructor then
// yields the end iterator, so the result is empty. A file counts when its full path contains
// "payload" anywhere, including in a directory name.
std::vector<std::string> files_under(const std::string& root) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file() && it->path().string().find("payload") != std::string::npos) {
            found.push_back(it->path().string());
        }
    }
    return found;
}

TEST(GtkWebView, DownloadsAndUndisplayableFilesLeaveThePageAndTheDiskAlone) {
    struct Row {
        const char* link;
        const char* served_path;
    };
    const Row rows[] = {
        {"download", "/payload.bin"},
        {"undisplayable", "/archive.tar"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.link);
        auto page = open_page(default_configuration());
        ASSERT_TRUE(page);
        const std::string url = dashboard().url("/links");
        ASSERT_TRUE(page->load(url));
        // The count is taken after the load, so any further request for /links would mean the page
        // reloaded.
        const auto page_loads = dashboard().request_count("/links");
        ASSERT_TRUE(eval_json(page->native(), "window.__stay = 'here'; document.getElementById('" +
                                                  std::string(row.link) + "').click(); 1"));
        // Wait for the engine to fetch it and to decide what to do.
        spin_until([&] { return dashboard().request_count(row.served_path) > 0; }, 10);
        settle(page->native());
        settle(page->native());
        // The same URL, a __stay value that survived and no new /links request together mean the
        // page neither navigated nor reloaded.
        EXPECT_EQ(page->web_view->url(), url);
        EXPECT_EQ(eval_json(page->native(), "window.__stay"), R"("here")");
        EXPECT_EQ(dashboard().request_count("/links"), page_loads);
    }
    // files_under matches "payload", so these checks look for the download row's file on disk. The
    // tar row is covered by the checks inside the loop.
    const char* home = g_get_home_dir();
    EXPECT_EQ(files_under(home), std::vector<std::string>{});
    EXPECT_EQ(files_under(data_directory()), std::vector<std::string>{});
}

TEST(GtkWebView, ContentProcessCrashReloadsWithScriptsRunAgain) {
    // The callback is made before the page exists. The view pointer is filled in after open_page,
    // and the callback needs it to reload.
    struct Shared {
        platform::WebView* web_view = nullptr;
        int terminated = 0;
    };
    auto shared = std::make_shared<Shared>();
    auto configuration = default_configuration();
    configuration.user_scripts.push_back({push("injected")});
    configuration.on_content_process_terminated = [shared] {
        ++shared->terminated;
        shared->web_view->reload(); // the shell's rule, on the seam
    };
    auto page = open_page(std::move(configuration));
    ASSERT_TRUE(page);
    shared->web_view = page->web_view.get();
    ASSERT_TRUE(page->load(dashboard().url("/dashboard")));
    // The marker lives only in the current document. After the reload it must be undefined, which
    // shows a fresh document was loaded.
    ASSERT_TRUE(eval_json(page->native(), "window.__beforeCrash = true; 1"));
    const auto loads_before = dashboard().request_count("/dashboard");

    webkit_web_view_terminate_web_process(page->native());
    ASSERT_TRUE(spin_until([&] { return shared->terminated == 1; }));
    // A new /dashboard request from the server's point of view shows that the reload really
    // happened.
    ASSERT_TRUE(spin_until([&] { return dashboard().request_count("/dashboard") > loads_before; }));
    // Exactly one "injected" entry in the fresh document shows the user script ran again, once,
    // after the crash.
    EXPECT_TRUE(eval_until(page->native(), "[window.__beforeCrash === undefined, window.__pageSaw.order]",
                           R"([true,["injected"]])"));
}

TEST(GtkWebView, FileInputGetsWhatTheChooserAnswers) {
    struct Row {
        const char* name;
        // A list of paths stands for a choice and nullopt for a cancel.
        std::optional<std::vector<std::string>> answer;
        const char* expected_chosen;
    };
    char* dir = g_dir_make_tmp("tavrin-chooser-XXXXXX", nullptr);
    const std::string picked = std::string(dir) + "/picked.txt";
    g_free(dir);
    // The temporary stream closes at the end of the statement, so the file is complete before any
    // chooser asks for it.
    std::ofstream(picked) << "picked";
    const Row rows[] = {
        {"chosen", std::vector<std::string>{picked}, R"(["picked.txt"])"},
        {"cancelled", std::nullopt, "null"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto asked = std::make_shared<std::vector<platform::FileChooserRequest>>();
        auto configuration = default_configuration();
        auto answer = row.answer;
        configuration.on_file_chooser = [asked, answer](const platform::FileChooserRequest& request,
                                                        platform::FileChooserReply reply) {
            asked->push_back(request);
            // The reply is given at once, from inside the callback.
            reply(answer);
        };
        auto page = open_page(std::move(configuration));
        ASSERT_TRUE(page);
        ASSERT_TRUE(page->load(dashboard().url("/file-input")));
        ASSERT_TRUE(eval_json(page->native(), "document.getElementById('files').click(); 1"));
        ASSERT_TRUE(spin_until([&] { return !asked->empty(); }));
        EXPECT_TRUE(asked->front().allow_multiple);
        settle(page->native());
        // The page lists only file names: ["picked.txt"] for the chosen row, and null when the
        // chooser was cancelled.
        EXPECT_TRUE(eval_until(page->native(), "window.__chosen", row.expected_chosen));
    }
    // Removes the temporary directory together with the picked file.
    std::filesystem::remove_all(std::filesystem::path(picked).parent_path());
}

// Returns the last visible message dialog, or nullptr. gtk_window_get_toplevels gives a model the
// caller does not own, so only the item references taken in the loop are released.
GtkMessageDialog* open_message_dialog() {
    GListModel* toplevels = gtk_window_get_toplevels();
    GtkMessageDialog* found = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
        auto* window = static_cast<GObject*>(g_list_model_get_item(toplevels, i));
        if (GTK_IS_MESSAGE_DIALOG(window) && gtk_widget_get_visible(GTK_WIDGET(window))) {
            found = GTK_MESSAGE_DIALOG(window);
        }
        g_object_unref(window);
    }
    return found;
}

TEST(GtkWebView, CameraRequestsAskTheUser) {
    struct Row {
        const char* name;
        int response;
        const char* outcome;
    };
    const Row rows[] = {
        {"allowed", GTK_RESPONSE_ACCEPT, R"("granted")"},
        {"refused", GTK_RESPONSE_REJECT, R"("NotAllowedError")"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto page = open_page(default_configuration());
        ASSERT_TRUE(page);
        // Xvfb has no camera; the engine's stand-in devices make the request real.
        webkit_settings_set_enable_mock_capture_devices(webkit_web_view_get_settings(page->native()), TRUE);
        ASSERT_TRUE(page->load(dashboard().url("/dashboard")));
        ASSERT_TRUE(eval_json(
            page->native(),
            "navigator.mediaDevices.getUserMedia({video: true}).then(s => { window.__media = "
            "'granted'; s.getTracks().forEach(t => t.stop()); }, e => window.__media = e.name); 1"));
        GtkMessageDialog* dialog = nullptr;
        // The assignment inside the predicate keeps the dialog that ended the wait.
        ASSERT_TRUE(spin_until([&] { return (dialog = open_message_dialog()) != nullptr; }));
        char* text = nullptr;
        // g_object_get hands back a copy of the string property, which is freed after the check.
        g_object_get(dialog, "text", &text, nullptr);
        // The dialog names the loopback host the dashboard is served from.
        EXPECT_STREQ(text, "Allow “127.0.0.1” to use your camera?");
        g_free(text);
        gtk_dialog_response(GTK_DIALOG(dialog), row.response);
        EXPECT_TRUE(eval_until(page->native(), "window.__media", row.outcome));
        // After the response no visible message dialog is left.
        EXPECT_EQ(open_message_dialog(), nullptr);
    }
}

// Returns the last drop target among the widget's controllers. gtk_widget_observe_controllers
// returns a model the caller owns, so it is released here along with each item. The widget keeps
// its own reference to the controller.
GtkDropTarget* drop_target_of(GtkWidget* widget) {
    GListModel* controllers = gtk_widget_observe_controllers(widget);
    GtkDropTarget* found = nullptr;
    for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
        auto* controller = static_cast<GObject*>(g_list_model_get_item(controllers, i));
        if (GTK_IS_DROP_TARGET(controller)) {
            found = GTK_DROP_TARGET(controller);
        }
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    return found;
}

TEST(GtkWebView, FileDropsBecomeDragEventsInsteadOfNavigations) {
    auto events = std::make_shared<std::vector<platform::DragEvent>>();
    auto configuration = default_configuration();
    configuration.on_drag = [events](const platform::DragEvent& event) { events->push_back(event); };
    auto page = open_page(std::move(configuration));
    ASSERT_TRUE(page);
    const std::string url = dashboard().url("/dashboard");
    ASSERT_TRUE(page->load(url));

    // The capture-phase file target on the content view, driven as GTK would.
    GtkDropTarget* target = drop_target_of(page->gtk_window().content());
    ASSERT_NE(target, nullptr);
    // The enter signal returns the action it accepts, written into `action`.
    GdkDragAction action = static_cast<GdkDragAction>(0);
    g_signal_emit_by_name(target, "enter", 10.0, 20.0, &action);
    EXPECT_EQ(action, GDK_ACTION_COPY);
    g_signal_emit_by_name(target, "motion", 30.0, 40.0, &action);
    EXPECT_TRUE(events->empty()); // enter waits for the paths

    // Builds the file list a real drop would carry. g_value_take_boxed hands `files` to the
    // GValue, which g_value_unset frees. The test then releases its own list and file.
    GFile* file = g_file_new_for_path("/tmp/dropped.txt");
    GSList* list = g_slist_append(nullptr, file);
    GdkFileList* files = gdk_file_list_new_from_list(list);
    GValue value = G_VALUE_INIT;
    g_value_init(&value, GDK_TYPE_FILE_LIST);
    g_value_take_boxed(&value, files);
    gboolean taken = FALSE;
    // `taken` is the drop handler's return value and must be true.
    g_signal_emit_by_name(target, "drop", &value, 50.0, 60.0, &taken);
    g_value_unset(&value);
    g_slist_free(list);
    g_object_unref(file);

    EXPECT_TRUE(taken);
    // Both events come from the drop, Enter and then Drop, each with the dropped path, since enter
    // waited for the paths. The Drop event's position is the drop's coordinates, 50 and 60.
    ASSERT_EQ(events->size(), 2u);
    EXPECT_EQ((*events)[0].kind, platform::DragEventKind::Enter);
    EXPECT_EQ((*events)[0].paths, std::vector<std::string>{"/tmp/dropped.txt"});
    EXPECT_EQ((*events)[1].kind, platform::DragEventKind::Drop);
    EXPECT_EQ((*events)[1].paths, std::vector<std::string>{"/tmp/dropped.txt"});
    EXPECT_EQ((*events)[1].position, (platform::Point{50, 60}));
    settle(page->native());
    // The page's URL is unchanged, so the dropped file was not opened as a navigation.
    EXPECT_EQ(page->web_view->url(), url);
}

} // namespace
} // namespace tavrin::gtk_tests
