/*
 * Hosts a WebKitWebView inside a GtkWin and routes engine events to the callbacks in
 * WebViewConfiguration. create registers the configured custom schemes with the shared WebEngine.
 * The constructor then builds the settings, the user content manager and the view on the engine's
 * network session. It installs the message relay and user scripts, connects signals and a file
 * drop target, and adds the view to the window's content box. The view is tagged with a pointer
 * back to its wrapper, so from_native can map a native view to it. Scheme responses go back
 * through the main-thread poster to finish_request, which delivers them only while request and
 * view still exist. Navigation, new windows, responses, file choosers and media permissions are
 * decided here rather than left to engine defaults.
 */
#include "platform/gtk/gtk_web_view.hpp"

#include "platform/gtk/compat.hpp"
#include "platform/gtk/gobject_ptr.hpp"
#include "platform/gtk/gtk_application.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "platform/gtk/page_glue.hpp"
#include "platform/gtk/web_engine.hpp"

#include <cassert>

#include <libsoup/soup.h>

namespace tavrin::platform::gtk {
namespace {

// Key under which the native view stores a pointer to its wrapper; it is set in the constructor
// and cleared in the destructor.
constexpr const char* k_web_view_key = "tavrin-shell-web-view";

std::string text_or_empty(const char* text) {
    return text != nullptr ? text : "";
}

// Reads in 16 KiB chunks until a short or empty read, or an error, and returns what was read so
// far. A 40000-byte body reads as 16384, 16384 and 7232 bytes, then stops at the short read.
std::vector<std::uint8_t> read_all(GInputStream* stream) {
    std::vector<std::uint8_t> out;
    if (stream == nullptr) {
        return out;
    }
    std::uint8_t buffer[16384];
    for (;;) {
        gsize read = 0;
        if (!g_input_stream_read_all(stream, buffer, sizeof buffer, &read, nullptr, nullptr) || read == 0) {
            break;
        }
        out.insert(out.end(), buffer, buffer + read);
        if (read < sizeof buffer) {
            break;
        }
    }
    return out;
}

// Hands a finished response to the engine, on the main thread, unless the
// request or its web view has gone in the meantime (page navigated away,
// window closed): then the answer is dropped without a word.
void finish_request(GWeakPtr<WebKitURISchemeRequest>& request_ref, GWeakPtr<WebKitWebView>& view_ref,
                    SchemeResponse response) {
    // Each lock yields null once its object has been finalised, which is how a closed window or
    // abandoned request is detected.
    auto request = request_ref.lock();
    auto view = view_ref.lock();
    // The request must also still belong to this same view, not to another one.
    if (!request || !view || webkit_uri_scheme_request_get_web_view(request.get()) != view.get()) {
        return;
    }
    GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* answer =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
    webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
        // A handler-supplied length could disagree with the body, so it is dropped and set again
        // from the body size.
        if (g_ascii_strcasecmp(name.c_str(), "content-length") == 0) {
            continue; // set below from the real body size
        }
        // The content type is both set on the response and kept as an ordinary header.
        if (g_ascii_strcasecmp(name.c_str(), "content-type") == 0) {
            webkit_uri_scheme_response_set_content_type(answer, value.c_str());
        }
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    // Replace leaves exactly one content-length equal to the body size: a 512-byte body gives
    // "512".
    soup_message_headers_replace(headers, "content-length", std::to_string(response.body.size()).c_str());
    webkit_uri_scheme_response_set_http_headers(answer, headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request.get(), answer);
    // The local references to the response, stream and bytes are no longer needed once the
    // response has been handed to the request.
    g_object_unref(answer);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// Maps each edit command to WebKit's command name; an enum value outside the switch gives null,
// and perform_edit_command then does nothing.
const char* editing_command(EditCommand command) {
    switch (command) {
    case EditCommand::Undo:
        return WEBKIT_EDITING_COMMAND_UNDO;
    case EditCommand::Redo:
        return WEBKIT_EDITING_COMMAND_REDO;
    case EditCommand::Cut:
        return WEBKIT_EDITING_COMMAND_CUT;
    case EditCommand::Copy:
        return WEBKIT_EDITING_COMMAND_COPY;
    case EditCommand::Paste:
        return WEBKIT_EDITING_COMMAND_PASTE;
    case EditCommand::SelectAll:
        return WEBKIT_EDITING_COMMAND_SELECT_ALL;
    }
    return nullptr;
}

std::vector<std::string> file_paths(const GValue* value) {
    std::vector<std::string> paths;
    // A missing value, or one that is not a file list, gives an empty list.
    if (value == nullptr || !G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) {
        return paths;
    }
    auto* list = static_cast<GdkFileList*>(g_value_get_boxed(value));
    if (list == nullptr) {
        return paths;
    }
    GSList* files = gdk_file_list_get_files(list);
    for (GSList* l = files; l != nullptr; l = l->next) {
        // A file with no local path, where g_file_get_path returns null, is skipped rather than
        // reported as empty.
        if (char* path = g_file_get_path(G_FILE(l->data))) {
            paths.emplace_back(path);
            g_free(path);
        }
    }
    // Frees only the list cells; the GFile objects belong to the GdkFileList.
    g_slist_free(files);
    return paths;
}

} // namespace

// A file drag in progress. Enter waits until the dragged paths are known
// (the drop target preloads them), so the page always gets them with it.
struct GtkWebViewImpl::DragState {
    // A drag is over the content view.
    bool active = false;
    // Enter has been sent to the page for this drag.
    bool entered = false;
    // The last pointer position seen, so a late Enter carries where the drag is now.
    Point position;
};

base::Result<std::unique_ptr<GtkWebViewImpl>>
GtkWebViewImpl::create(GtkApp& app, WebEngine& engine, GtkWin& window, WebViewConfiguration configuration) {
    // The main-thread check comes first, then all schemes are registered before any view exists.
    if (!app.is_main_thread()) {
        return base::Error{"webview", "failed to create webview: not on the main thread"};
    }
    for (const auto& [scheme, handler] : configuration.scheme_handlers) {
        if (auto registered = engine.register_scheme(scheme); !registered) {
            return base::Error{"webview", "failed to create webview: " + registered.error().message};
        }
    }
    auto view = std::make_unique<GtkWebViewImpl>(app, engine, window, std::move(configuration));
    // A null content manager means the constructor could not register the message handler; the
    // view is destroyed when this returns.
    if (view->m_content_manager == nullptr) {
        return base::Error{"webview", "failed to create webview: the message handler \"" +
                                          view->m_configuration.message_handler_name + "\" was refused"};
    }
    return view;
}

GtkWebViewImpl::GtkWebViewImpl(GtkApp& app, WebEngine& engine, GtkWin& window,
                               WebViewConfiguration configuration)
    : m_app(app), m_window(window), m_configuration(std::move(configuration)),
      m_drag(std::make_unique<DragState>()) {
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    webkit_settings_set_enable_tabs_to_links(settings, TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    // No inspector: without developer extras the context menu has no
    // Inspect Element item and the inspector cannot be opened.
    webkit_settings_set_enable_developer_extras(settings, FALSE);

    m_content_manager = webkit_user_content_manager_new();
    WebKitNetworkSession* session =
        engine.session(m_configuration.data_directory, m_configuration.cache_directory);
    // Sinking the floating reference gives the wrapper a strong one that lasts past removal from
    // the box; the destructor drops it.
    m_view = WEBKIT_WEB_VIEW(g_object_ref_sink(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.context(), "network-session", session,
                     "settings", settings, "user-content-manager", m_content_manager, nullptr)));
    // The view holds the settings now, so the local reference is released.
    g_object_unref(settings);
    g_object_set_data(G_OBJECT(m_view), k_web_view_key, this);

    // Scripts and handlers go in before any load can start, and signals are connected before the
    // view is shown.
    install_user_content();
    connect_signals();

    GtkWidget* widget = GTK_WIDGET(m_view);
    gtk_widget_set_hexpand(widget, TRUE);
    gtk_widget_set_vexpand(widget, TRUE);
    gtk_box_append(GTK_BOX(m_window.content()), widget);
    install_drop_target();
    // Keyboard input goes to the page at once.
    gtk_widget_grab_focus(widget);
    // Focus is set both on the widget and as the window's focus widget, so typed keys reach the
    // page.
    gtk_window_set_focus(m_window.native(), widget);
}

GtkWebViewImpl::~GtkWebViewImpl() {
    // Signals are disconnected first so that no callback reaches this wrapper while it is torn
    // down.
    g_signal_handlers_disconnect_by_data(m_view, this);
    if (m_content_manager != nullptr) {
        g_signal_handlers_disconnect_by_data(m_content_manager, this);
        g_object_unref(m_content_manager);
    }
    // The content widget owns the controller, so removing it drops the last reference;
    // m_drop_target is not unreffed here.
    if (m_drop_target != nullptr) {
        g_signal_handlers_disconnect_by_data(m_drop_target, this);
        gtk_widget_remove_controller(m_window.content(), m_drop_target);
    }
    g_object_set_data(G_OBJECT(m_view), k_web_view_key, nullptr);
    GtkWidget* widget = GTK_WIDGET(m_view);
    // The view is removed only while it is still a child of this window's content box.
    if (gtk_widget_get_parent(widget) == m_window.content()) {
        gtk_box_remove(GTK_BOX(m_window.content()), widget);
    }
    g_object_unref(m_view);
}

GtkWebViewImpl* GtkWebViewImpl::from_native(WebKitWebView* view) {
    // Null when the view was never wrapped or its wrapper has been destroyed.
    return static_cast<GtkWebViewImpl*>(g_object_get_data(G_OBJECT(view), k_web_view_key));
}

void GtkWebViewImpl::install_user_content() {
    const std::string& name = m_configuration.message_handler_name;
    // With no handler name, no relay is installed and only the configured user scripts are added.
    if (!name.empty()) {
        // Connect before registering so no message can slip past.
        std::string signal = "script-message-received::" + name;
        g_signal_connect(m_content_manager, signal.c_str(), G_CALLBACK(on_script_message), this);
        std::string world(k_relay_world);
        // On refusal the manager is released and set to null, and the return also skips the user
        // scripts; create then reports the failure.
        if (!webkit_user_content_manager_register_script_message_handler(m_content_manager, name.c_str(),
                                                                         world.c_str())) {
            g_signal_handlers_disconnect_by_data(m_content_manager, this);
            g_object_unref(m_content_manager);
            m_content_manager = nullptr; // create() reports it
            return;
        }
        // The shim runs in the page's own world and the relay in the named isolated world; both
        // are injected into the top frame at document start.
        std::string shim = page_world_shim(name);
        WebKitUserScript* page_side =
            webkit_user_script_new(shim.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(m_content_manager, page_side);
        webkit_user_script_unref(page_side);
        std::string relay = relay_world_script(name);
        WebKitUserScript* relay_side = webkit_user_script_new_for_world(
            relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
            world.c_str(), nullptr, nullptr);
        webkit_user_content_manager_add_script(m_content_manager, relay_side);
        webkit_user_script_unref(relay_side);
    }
    // Each script runs in the page world, in the top frame or in all frames, at document start or
    // document end as configured.
    for (const UserScript& script : m_configuration.user_scripts) {
        WebKitUserScript* user_script =
            webkit_user_script_new(script.source.c_str(),
                                   script.main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                          : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   script.injection_time == ScriptInjectionTime::DocumentStart
                                       ? WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START
                                       : WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END,
                                   nullptr, nullptr);
        webkit_user_content_manager_add_script(m_content_manager, user_script);
        webkit_user_script_unref(user_script);
    }
}

void GtkWebViewImpl::connect_signals() {
    // Every handler receives this wrapper as user data; the destructor disconnects them all by
    // that pointer.
    g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(m_view, "create", G_CALLBACK(on_create), this);
    g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(m_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
    g_signal_connect(m_view, "load-failed", G_CALLBACK(on_load_failed), this);
    g_signal_connect(m_view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), this);
    g_signal_connect(m_view, "permission-request", G_CALLBACK(on_permission_request), this);
}

void GtkWebViewImpl::install_drop_target() {
    // On the content view, in the capture phase: file drags are taken here
    // before the web view's own drop handling could see (or navigate to)
    // them. Drags of anything but files pass through to the page.
    GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
    // Preloading fetches the file list during the drag, so Enter can carry the paths before any
    // drop.
    gtk_drop_target_set_preload(target, TRUE);
    gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(target), GTK_PHASE_CAPTURE);
    m_drop_target = GTK_EVENT_CONTROLLER(target);

    // Static functions give the C signal handlers plain function pointers; each gets the wrapper
    // through its user data.
    struct Handlers {
        static void emit(GtkWebViewImpl* self, DragEventKind kind, std::vector<std::string> paths,
                         Point position) {
            if (self->m_configuration.on_drag) {
                self->m_configuration.on_drag(DragEvent{kind, std::move(paths), position});
            }
        }
        // Sends Enter at most once per drag, and only when the preloaded value is there; otherwise
        // it waits for the next motion or the value notification.
        static void enter_if_ready(GtkWebViewImpl* self, GtkDropTarget* drop) {
            DragState& drag = *self->m_drag;
            if (!drag.active || drag.entered) {
                return;
            }
            const GValue* value = gtk_drop_target_get_value(drop);
            if (value == nullptr) {
                return;
            }
            drag.entered = true;
            emit(self, DragEventKind::Enter, file_paths(value), drag.position);
        }
        static GdkDragAction enter(GtkDropTarget* drop, double x, double y, gpointer data) {
            auto* self = static_cast<GtkWebViewImpl*>(data);
            *self->m_drag = DragState{true, false, Point{x, y}};
            enter_if_ready(self, drop);
            return GDK_ACTION_COPY;
        }
        static GdkDragAction motion(GtkDropTarget* drop, double x, double y, gpointer data) {
            auto* self = static_cast<GtkWebViewImpl*>(data);
            self->m_drag->position = Point{x, y};
            enter_if_ready(self, drop);
            // Over is sent only after Enter. Motions before the value arrives only update the
            // position that Enter will carry.
            if (self->m_drag->entered) {
                emit(self, DragEventKind::Over, {}, Point{x, y});
            }
            return GDK_ACTION_COPY;
        }
        static void value_ready(GObject* drop, GParamSpec*, gpointer data) {
            enter_if_ready(static_cast<GtkWebViewImpl*>(data), GTK_DROP_TARGET(drop));
        }
        static void leave(GtkDropTarget*, gpointer data) {
            auto* self = static_cast<GtkWebViewImpl*>(data);
            // Leave is sent only if Enter was, so the page never sees a Leave without an Enter.
            bool entered = self->m_drag->entered;
            *self->m_drag = DragState{};
            if (entered) {
                emit(self, DragEventKind::Leave, {}, Point{});
            }
        }
        static gboolean drop(GtkDropTarget*, const GValue* value, double x, double y, gpointer data) {
            auto* self = static_cast<GtkWebViewImpl*>(data);
            std::vector<std::string> paths = file_paths(value);
            // When the value arrived only with the drop, Enter is sent first, so the page always
            // sees Enter before Drop. The state is reset before Drop goes out.
            if (!self->m_drag->entered) {
                emit(self, DragEventKind::Enter, paths, Point{x, y});
            }
            *self->m_drag = DragState{};
            emit(self, DragEventKind::Drop, std::move(paths), Point{x, y});
            return TRUE; // taken: never a navigation to the file
        }
    };
    g_signal_connect(target, "enter", G_CALLBACK(Handlers::enter), this);
    g_signal_connect(target, "motion", G_CALLBACK(Handlers::motion), this);
    g_signal_connect(target, "notify::value", G_CALLBACK(Handlers::value_ready), this);
    g_signal_connect(target, "leave", G_CALLBACK(Handlers::leave), this);
    g_signal_connect(target, "drop", G_CALLBACK(Handlers::drop), this);
    // After this call m_drop_target is a borrowed pointer into the content widget.
    gtk_widget_add_controller(m_window.content(), m_drop_target); // takes the reference
}

gboolean GtkWebViewImpl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<GtkWebViewImpl*>(data);
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        NavigationAction navigation;
        navigation.url =
            text_or_empty(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
        // WebKitGTK reports neither the target frame nor a download flag
        // here; downloads are stopped at the session (compat.hpp).
        NavigationPolicy policy = self->m_configuration.on_navigation
                                      ? self->m_configuration.on_navigation(navigation)
                                      : NavigationPolicy::Allow;
        // With no navigation callback every navigation is allowed; any policy other than Allow
        // ignores it.
        if (policy == NavigationPolicy::Allow) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        // target="_blank" and window.open open nothing.
        webkit_policy_decision_ignore(decision);
        return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
        // A response is never downloaded. One the engine can show is used.
        // One it cannot show is dropped: where "use" makes other engines stop
        // the load and keep the page, WebKitGTK would commit an empty
        // document in its place. Dropping it gives the first outcome: the
        // page stays, nothing is saved, no dialog opens.
        if (webkit_response_policy_decision_is_mime_type_supported(
                WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }
    return FALSE;
}

GtkWidget* GtkWebViewImpl::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    // Returning null refuses the new view.
    return nullptr; // no new web view, no window, no external browser
}

void GtkWebViewImpl::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<GtkWebViewImpl*>(data);
    // Only COMMITTED maps to Started and FINISHED to Finished; other load events are not reported.
    if (!self->m_configuration.on_page_load) {
        return;
    }
    if (event == WEBKIT_LOAD_COMMITTED) {
        self->m_configuration.on_page_load(PageLoadEvent::Started,
                                           text_or_empty(webkit_web_view_get_uri(view)));
    } else if (event == WEBKIT_LOAD_FINISHED) {
        self->m_configuration.on_page_load(PageLoadEvent::Finished,
                                           text_or_empty(webkit_web_view_get_uri(view)));
    }
}

gboolean GtkWebViewImpl::on_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError* error, gpointer) {
    // A response the engine cannot show (used, never downloaded) ends its
    // load here; without this the engine would replace the page with an
    // error page of its own, and the page must stay as it was.
    bool not_shown = g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE) ||
                     g_error_matches(error, WEBKIT_POLICY_ERROR,
                                     WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
    // TRUE marks the failure handled, so no error page replaces the current one.
    return not_shown ? TRUE : FALSE; // other failures keep the engine's own error page
}

void GtkWebViewImpl::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason,
                                               gpointer data) {
    auto* self = static_cast<GtkWebViewImpl*>(data);
    // With no callback, the view reloads itself after the web process ends.
    if (self->m_configuration.on_content_process_terminated) {
        self->m_configuration.on_content_process_terminated();
    } else {
        webkit_web_view_reload(view);
    }
}

gboolean GtkWebViewImpl::on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request,
                                             gpointer data) {
    auto* self = static_cast<GtkWebViewImpl*>(data);
    // The request is retained in a shared holder so the reply may run later. Only the first call
    // answers; the reset then makes any further call do nothing and drops the reference.
    auto held = std::make_shared<GObjectPtr<WebKitFileChooserRequest>>(
        GObjectPtr<WebKitFileChooserRequest>::retain(request));
    FileChooserRequest asked;
    asked.allow_multiple = webkit_file_chooser_request_get_select_multiple(request);
    FileChooserReply reply = [held](std::optional<std::vector<std::string>> chosen) {
        if (!*held) {
            return; // answered already
        }
        if (chosen) {
            // The pointers stay valid while chosen lives; the trailing null ends the list for
            // WebKit.
            std::vector<const char*> paths;
            for (const auto& path : *chosen) {
                paths.push_back(path.c_str());
            }
            paths.push_back(nullptr);
            webkit_file_chooser_request_select_files(held->get(), paths.data());
        } else {
            webkit_file_chooser_request_cancel(held->get());
        }
        held->reset();
    };
    if (self->m_configuration.on_file_chooser) {
        self->m_configuration.on_file_chooser(asked, std::move(reply));
    } else {
        // With no callback of its own, the application's open panel answers through the same
        // reply.
        self->m_app.run_open_panel(OpenPanelOptions{asked.allow_multiple, asked.allow_directories},
                                   std::move(reply));
    }
    return TRUE;
}

gboolean GtkWebViewImpl::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                               gpointer data) {
    // Only camera and microphone requests are handled; all other kinds get the engine's answer.
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        return FALSE; // the engine's default answer
    }
    auto* self = static_cast<GtkWebViewImpl*>(data);
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    bool audio = webkit_user_media_permission_is_for_audio_device(media);
    bool video = webkit_user_media_permission_is_for_video_device(media);
    // Both devices, only video, or otherwise the microphone, which also covers a request that
    // names neither.
    const char* what = audio && video ? "your camera and microphone"
                       : video        ? "your camera"
                                      : "your microphone";
    GUri* uri = g_uri_parse(text_or_empty(webkit_web_view_get_uri(view)).c_str(), G_URI_FLAGS_NONE, nullptr);
    // Uses the host of the current URI, and "This page" when the URI does not parse or has no
    // host.
    std::string site = uri != nullptr && g_uri_get_host(uri) != nullptr ? g_uri_get_host(uri) : "This page";
    if (uri != nullptr) {
        g_uri_unref(uri);
    }

    // WebKitGTK has no prompt of its own (its default denies), so the user is
    // asked here, per request, as the engine's standard prompt does elsewhere.
    static_assert(compat::k_use_message_dialog, "switch to GtkAlertDialog (see compat.hpp)");
    GtkWidget* dialog = gtk_message_dialog_new(
        self->m_window.native(),
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), GTK_MESSAGE_QUESTION,
        GTK_BUTTONS_NONE, "Allow “%s” to use %s?", site.c_str(), what);
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Don’t Allow", GTK_RESPONSE_REJECT, "Allow",
                           GTK_RESPONSE_ACCEPT, nullptr);
    // The signal data holds its own reference to the request, and the destroy notify releases it
    // when the handler goes with the dialog. Any response other than Allow denies.
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(+[](GtkDialog* shown, int response, gpointer held) {
            auto* asked = WEBKIT_PERMISSION_REQUEST(held);
            if (response == GTK_RESPONSE_ACCEPT) {
                webkit_permission_request_allow(asked);
            } else {
                webkit_permission_request_deny(asked);
            }
            gtk_window_destroy(GTK_WINDOW(shown));
        }),
        g_object_ref(request), +[](gpointer held, GClosure*) { g_object_unref(held); }, G_CONNECT_DEFAULT);
    gtk_window_present(GTK_WINDOW(dialog));
    return TRUE;
}

void GtkWebViewImpl::on_script_message(WebKitUserContentManager*, JSCValue* value, gpointer data) {
    auto* self = static_cast<GtkWebViewImpl*>(data);
    // Messages are dropped when there is no callback or the value is not an object.
    if (!self->m_configuration.on_script_message || !jsc_value_is_object(value)) {
        return;
    }
    // Only the isolated relay can post here, and it sends {href, body}; a
    // body that is not text is ignored.
    JSCValue* body = jsc_value_object_get_property(value, "body");
    JSCValue* href = jsc_value_object_get_property(value, "href");
    if (body != nullptr && href != nullptr && jsc_value_is_string(body) && jsc_value_is_string(href)) {
        char* body_text = jsc_value_to_string(body);
        char* href_text = jsc_value_to_string(href);
        ScriptMessage message{text_or_empty(body_text), text_or_empty(href_text)};
        g_free(body_text);
        g_free(href_text);
        self->m_configuration.on_script_message(message);
    }
    if (body != nullptr) {
        g_object_unref(body);
    }
    if (href != nullptr) {
        g_object_unref(href);
    }
}

// Returns false when no handler is configured for the request's scheme; true means a handler took
// the request, even though its answer may come later.
bool GtkWebViewImpl::handle_scheme_request(WebKitURISchemeRequest* request) {
    const char* scheme = webkit_uri_scheme_request_get_scheme(request);
    auto handler = m_configuration.scheme_handlers.find(text_or_empty(scheme));
    if (handler == m_configuration.scheme_handlers.end()) {
        return false;
    }
    SchemeRequest asked;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // A request without a method is reported as GET.
    asked.method = method != nullptr ? method : "GET";
    asked.url = text_or_empty(webkit_uri_scheme_request_get_uri(request));
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        SoupMessageHeadersIter iter;
        soup_message_headers_iter_init(&iter, headers);
        const char* name = nullptr;
        const char* value = nullptr;
        while (soup_message_headers_iter_next(&iter, &name, &value)) {
            asked.headers.emplace_back(name, value);
        }
    }
    // The body stream is read to the end before the handler runs, so the handler gets the whole
    // body.
    if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
        asked.body = read_all(body);
        g_object_unref(body);
    }

    // Weak references let the responder outlive the request and the view without keeping them
    // alive.
    auto request_ref = std::make_shared<GWeakPtr<WebKitURISchemeRequest>>(request);
    auto view_ref = std::make_shared<GWeakPtr<WebKitWebView>>(m_view);
    // The poster is held weakly: once the application's poster is gone, a late response is
    // dropped.
    std::weak_ptr<MainThreadPoster> poster = m_app.poster();
    SchemeResponder responder([request_ref, view_ref, poster](SchemeResponse response) {
        auto door = poster.lock();
        if (!door) {
            return;
        }
        // The response is moved into a shared pointer so the posted task can hold it and move it
        // out when it runs.
        auto answer = std::make_shared<SchemeResponse>(std::move(response));
        door->run_on_main(
            [request_ref, view_ref, answer] { finish_request(*request_ref, *view_ref, std::move(*answer)); });
    });
    handler->second(std::move(asked), std::move(responder));
    return true;
}

void GtkWebViewImpl::load_url(const std::string& url) {
    // assert checks the thread only in builds without NDEBUG.
    assert(m_app.is_main_thread());
    webkit_web_view_load_uri(m_view, url.c_str());
}

void GtkWebViewImpl::evaluate_script(const std::string& source) {
    assert(m_app.is_main_thread());
    // The source is passed with its length and no completion callback, so any result or error is
    // discarded.
    webkit_web_view_evaluate_javascript(m_view, source.c_str(), static_cast<gssize>(source.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

void GtkWebViewImpl::reload() {
    assert(m_app.is_main_thread());
    webkit_web_view_reload(m_view);
}

void GtkWebViewImpl::print() {
    assert(m_app.is_main_thread());
    // The print dialog is parented to this view's window, and the local reference to the operation
    // is released after the call returns.
    WebKitPrintOperation* operation = webkit_print_operation_new(m_view);
    webkit_print_operation_run_dialog(operation, m_window.native());
    g_object_unref(operation);
}

void GtkWebViewImpl::perform_edit_command(EditCommand command) {
    assert(m_app.is_main_thread());
    if (const char* name = editing_command(command)) {
        webkit_web_view_execute_editing_command(m_view, name);
    }
}

std::string GtkWebViewImpl::title() const {
    // An empty string when the page has no title.
    return text_or_empty(webkit_web_view_get_title(m_view));
}
std::string GtkWebViewImpl::url() const {
    return text_or_empty(webkit_web_view_get_uri(m_view));
}

} // namespace tavrin::platform::gtk
