#pragma once

// Display-test harness for the GTK backend: one GtkApplication per test
// program, the tests run inside its launch (as the shell's own code does),
// the loopback dashboard trusted by this program only, and helpers that spin
// the GLib loop until something has happened. The loop waits for events; a
// guard ends a wait that would otherwise hang, it measures nothing.

#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/gtk_web_view.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "tests/support/test_dashboard.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <webkit/webkit.h>

namespace tavrin::gtk_tests {

// Set up by run_tests_in_launch() before any test runs.
platform::Platform& test_platform();
support::TestDashboard& dashboard();
// A private, empty directory for this program's site data.
const std::string& data_directory();

// Runs every test from inside did_finish_launching of a platform made with
// `application_id`, then stops the loop. Returns the gtest status.
int run_tests_in_launch(int argc, char** argv, const std::string& application_id);

// Trusts the dashboard's certificate for 127.0.0.1 in a WebKitNetworkSession*.
void trust_dashboard_certificate(void* network_session, const std::string& certificate_pem);

// Iterates the main loop until `done` holds or the guard expires.
bool spin_until(const std::function<bool()>& done, int guard_seconds = 30);
// Iterates the main loop while events are pending, plus one round trip to
// the web process, so effects already under way can land.
void settle(WebKitWebView* view);

// Evaluates `script` in the page and returns the result as JSON text, or
// nullopt when it threw or the guard expired.
std::optional<std::string> eval_json(WebKitWebView* view, const std::string& script);
// Re-evaluates, one loop wake-up apart, until the JSON result equals
// `expected` (or the guard expires).
bool eval_until(WebKitWebView* view, const std::string& script, const std::string& expected);

// A window with a web view, both made through the seam.
struct TestPage {
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::WebView> web_view;

    platform::gtk::GtkWin& gtk_window() const { return dynamic_cast<platform::gtk::GtkWin&>(*window); }
    WebKitWebView* native() const { return dynamic_cast<platform::gtk::GtkWebViewImpl&>(*web_view).native(); }
    // Loads `url` and waits for the load to finish.
    bool load(const std::string& url);
    ~TestPage();
};

// A menu bar shaped like the shell's default one (application menu with
// About and Hide Others, File > Close Window, Edit > Redo and Select All,
// View > Toggle Full Screen), installed as the main menu. Keep it alive while
// it is in use.
struct InstalledBar {
    std::vector<std::shared_ptr<platform::Menu>> menus;
    std::vector<std::shared_ptr<platform::MenuItem>> items;
};
InstalledBar install_bar();

// The running GtkApplication.
GtkApplication* gtk_app();
// Activates whatever the application binds to a GTK accelerator string
// ("<Control>w"), as the key press would. False when nothing is bound.
bool press(const char* accelerator);

// Waits until the page's title is `expected` (titles arrive after the load).
bool wait_for_title(platform::WebView& web_view, const std::string& expected);

platform::WindowAttributes default_window_attributes();
platform::WebViewConfiguration default_configuration();
// Creates, shows and waits until the window is on screen.
std::unique_ptr<TestPage> open_page(platform::WebViewConfiguration configuration,
                                    platform::WindowAttributes attributes = default_window_attributes());

} // namespace tavrin::gtk_tests
