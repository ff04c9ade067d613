/*
 * Implements the web view without an engine: shell calls are recorded, and the engine side driven
 * by tests routes its events to the configuration's callbacks. Scheme answers travel back through
 * the application's task queue, guarded by a shared liveness flag, so an answer that arrives after
 * the view is destroyed is counted as dropped rather than delivered.
 */
#include "platform/headless/headless_web_view.hpp"

#include "platform/headless/headless_application.hpp"
#include "platform/headless/headless_window.hpp"

namespace tavrin::platform::headless {

HeadlessWebView::HeadlessWebView(HeadlessApplication& application, HeadlessWindow& window,
                                 WebViewConfiguration configuration)
    : m_application(application), m_window(&window), m_configuration(std::move(configuration)) {
    // The window learns of its web view here, and the destructor undoes it.
    window.attach_web_view(this);
}

// Clears the liveness flag first, so answers still queued for this view are dropped when they run.
// It then snapshots the delivery counts and detaches from the window, unless the window went
// first.
HeadlessWebView::~HeadlessWebView() {
    *m_alive = false;
    m_application.web_view_ended();
    if (m_window)
        m_window->attach_web_view(nullptr);
}

void HeadlessWebView::load_url(const std::string& url) {
    // Only records the request; the URL becomes current when commit_load() runs.
    m_loaded_urls.push_back(url);
    m_pending_url = url;
}

void HeadlessWebView::evaluate_script(const std::string& source) {
    m_evaluated_scripts.push_back(source);
    ++m_application.deliveries().scripts;
    if (m_application.script_observer())
        m_application.script_observer()(source);
}

void HeadlessWebView::reload() {
    ++m_reload_count;
    // A reload targets the committed URL, which is empty before any commit.
    m_pending_url = m_url;
}

bool HeadlessWebView::send_scheme_request(const std::string& scheme, SchemeRequest request,
                                          std::function<void(SchemeResponse)> on_response) {
    auto handler = m_configuration.scheme_handlers.find(scheme);
    // An entry whose handler function is empty counts as no handler at all.
    if (handler == m_configuration.scheme_handlers.end() || !handler->second)
        return false;
    // A weak reference does not keep the flag alive, and it locks to null once the view and its
    // flag are gone.
    std::weak_ptr<bool> alive = m_alive;
    auto* application = &m_application;
    SchemeResponder responder([alive, application, on_response](SchemeResponse response) {
        // From any thread: the answer is carried to the main thread and
        // dropped there if the web view went away meanwhile.
        application->post([alive, application, on_response, response = std::move(response)]() mutable {
            auto still_alive = alive.lock();
            if (!still_alive || !*still_alive) {
                ++application->deliveries().scheme_answers_dropped;
                return;
            }
            ++application->deliveries().scheme_answers;
            if (on_response)
                on_response(std::move(response));
        });
    });
    // The handler runs synchronously, but even an immediate answer only posts a task, and
    // on_response runs when the loop runs that task.
    handler->second(std::move(request), std::move(responder));
    return true;
}

bool HeadlessWebView::post_script_message(const std::string& body, const std::string& frame_url,
                                          bool from_main_frame) {
    // Messages from subframes and messages sent when no handler is set both return false.
    if (!from_main_frame || !m_configuration.on_script_message)
        return false;
    m_configuration.on_script_message(ScriptMessage{body, frame_url});
    return true;
}

NavigationPolicy HeadlessWebView::ask_navigation(const NavigationAction& action) {
    if (!m_configuration.on_navigation)
        return NavigationPolicy::Allow;
    return m_configuration.on_navigation(action);
}

void HeadlessWebView::commit_load(std::optional<std::string> url) {
    // For example, load_url("a") followed by commit_load() makes "a" current, while
    // commit_load("b") makes "b" current whatever was loaded.
    m_url = url.value_or(m_pending_url);
    std::vector<std::string> injected;
    // Only document-start scripts are recorded, and each commit adds one entry, even when no
    // scripts apply.
    for (const auto& script : m_configuration.user_scripts) {
        if (script.injection_time == ScriptInjectionTime::DocumentStart)
            injected.push_back(script.source);
    }
    m_documents.push_back(std::move(injected));
    if (m_configuration.on_page_load)
        m_configuration.on_page_load(PageLoadEvent::Started, m_url);
}

void HeadlessWebView::finish_load() {
    if (m_configuration.on_page_load)
        m_configuration.on_page_load(PageLoadEvent::Finished, m_url);
}

void HeadlessWebView::drag(const DragEvent& event) {
    if (m_configuration.on_drag)
        m_configuration.on_drag(event);
}

void HeadlessWebView::choose_files(const FileChooserRequest& request, FileChooserReply reply) {
    // A configured chooser takes precedence; otherwise the request becomes the application's open
    // panel, which a test answers with answer_open_panel().
    if (m_configuration.on_file_chooser) {
        m_configuration.on_file_chooser(request, std::move(reply));
        return;
    }
    m_application.run_open_panel(OpenPanelOptions{request.allow_multiple, request.allow_directories},
                                 std::move(reply));
}

void HeadlessWebView::end_content_process() {
    if (m_configuration.on_content_process_terminated)
        m_configuration.on_content_process_terminated();
}

} // namespace tavrin::platform::headless
