#pragma once

// WebView on WebKitWebView (WebKitGTK 6.0). The view fills its window's
// content view; every callback of the configuration runs on the main thread
// and none runs after this object is gone (all signal handlers are
// disconnected in the destructor, and scheme answers hold weak references).

#include "base/result.hpp"
#include "platform/web_view.hpp"

#include <memory>

#include <webkit/webkit.h>

namespace tavrin::platform::gtk {

class GtkApp;
class GtkWin;
class WebEngine;

class GtkWebViewImpl final : public WebView {
public:
    GtkWebViewImpl(GtkApp& app, WebEngine& engine, GtkWin& window, WebViewConfiguration configuration);
    ~GtkWebViewImpl() override;

    // Builds the view; an error names the refused scheme.
    static base::Result<std::unique_ptr<GtkWebViewImpl>>
    create(GtkApp& app, WebEngine& engine, GtkWin& window, WebViewConfiguration configuration);

    static GtkWebViewImpl* from_native(WebKitWebView* view);

    // ^WebView
    void load_url(const std::string& url) override;
    void evaluate_script(const std::string& source) override;
    void reload() override;
    void print() override;
    void perform_edit_command(EditCommand command) override;
    std::string title() const override;
    std::string url() const override;

    // Caller: the context's scheme callback, main thread. False when this
    // view has no handler for the request's scheme.
    bool handle_scheme_request(WebKitURISchemeRequest* request);

    WebKitWebView* native() const { return m_view; }

private:
    void install_user_content();
    void install_drop_target();
    void connect_signals();

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                     gpointer);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
    static gboolean on_run_file_chooser(WebKitWebView*, WebKitFileChooserRequest*, gpointer);
    static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest*, gpointer);
    static void on_script_message(WebKitUserContentManager*, JSCValue*, gpointer);

    GtkApp& m_app;
    GtkWin& m_window;
    WebViewConfiguration m_configuration;
    WebKitWebView* m_view = nullptr; // one strong reference
    WebKitUserContentManager* m_content_manager = nullptr;
    GtkEventController* m_drop_target = nullptr; // owned by the content view
    struct DragState;
    std::unique_ptr<DragState> m_drag;
};

} // namespace tavrin::platform::gtk
