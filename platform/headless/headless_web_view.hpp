#pragma once

// An in-memory web view without a JavaScript engine. It records what the
// shell asks of it (loads, scripts evaluated, reloads, edit commands, the
// scripts injected per document) and gives tests the engine's side: scheme
// requests, script messages, navigation questions, load progress, file drags
// and the end of the content process.

#include "platform/web_view.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::platform::headless {

class HeadlessApplication;
class HeadlessWindow;

class HeadlessWebView final : public WebView {
public:
    HeadlessWebView(HeadlessApplication& application, HeadlessWindow& window,
                    WebViewConfiguration configuration);
    ~HeadlessWebView() override;

    HeadlessWebView(const HeadlessWebView&) = delete;
    HeadlessWebView& operator=(const HeadlessWebView&) = delete;

    // ^WebView
    void load_url(const std::string& url) override;
    void evaluate_script(const std::string& source) override;
    void reload() override;
    void print() override { ++m_print_count; }
    void perform_edit_command(EditCommand command) override { m_edit_commands.push_back(command); }
    std::string title() const override { return m_title; }
    std::string url() const override { return m_url; }

    // --- The engine's side, driven by tests (main thread). ---

    // Sends a request to the handler of `scheme`. The answer arrives through
    // the main-thread queue and reaches `on_response` unless this web view is
    // gone by then. Returns false when no handler serves the scheme.
    bool send_scheme_request(const std::string& scheme, SchemeRequest request,
                             std::function<void(SchemeResponse)> on_response);
    // A page posts a text to the script message handler. Frames other than
    // the top one cannot reach the handler: their messages are dropped.
    bool post_script_message(const std::string& body, const std::string& frame_url,
                             bool from_main_frame = true);
    NavigationPolicy ask_navigation(const NavigationAction& action);
    // The navigation to the last loaded URL (or `url`) commits: a new
    // document starts and the main-frame user scripts are injected into it.
    void commit_load(std::optional<std::string> url = std::nullopt);
    void finish_load();
    void drag(const DragEvent& event);
    void choose_files(const FileChooserRequest& request, FileChooserReply reply);
    void end_content_process();
    void set_page_title(std::string title) { m_title = std::move(title); }

    // --- Records. ---
    const WebViewConfiguration& configuration() const { return m_configuration; }
    const std::vector<std::string>& loaded_urls() const { return m_loaded_urls; }
    const std::vector<std::string>& evaluated_scripts() const { return m_evaluated_scripts; }
    // Drops the record (long runs that count through the script observer).
    void forget_evaluated_scripts() { std::vector<std::string>().swap(m_evaluated_scripts); }
    // The document-start scripts injected into each committed document, in order.
    const std::vector<std::vector<std::string>>& documents() const { return m_documents; }
    const std::vector<EditCommand>& edit_commands() const { return m_edit_commands; }
    int reload_count() const { return m_reload_count; }
    int print_count() const { return m_print_count; }
    HeadlessWindow* window() const { return m_window; }

    // Called by the window when it goes first.
    void window_destroyed() { m_window = nullptr; }

private:
    HeadlessApplication& m_application;
    HeadlessWindow* m_window;
    WebViewConfiguration m_configuration;
    // Answers to scheme requests check this before they are delivered.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::string m_url;
    std::string m_pending_url;
    std::string m_title;
    std::vector<std::string> m_loaded_urls;
    std::vector<std::string> m_evaluated_scripts;
    std::vector<std::vector<std::string>> m_documents;
    std::vector<EditCommand> m_edit_commands;
    int m_reload_count = 0;
    int m_print_count = 0;
};

} // namespace tavrin::platform::headless
