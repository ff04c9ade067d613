/*
 * Runs two HTTPS libsoup servers on a thread of their own with a private GMainContext, and each
 * request goes through handle_request to dashboard_page. start makes the certificate, launches
 * serve and blocks on a condition variable until serve has bound both listeners or given up. The
 * origins are written before that signal and only read after it. Each request is appended under
 * the mutex to a record list that requests() and request_count() copy or count. The destructor
 * quits the loop through the server's context, joins the thread, then releases the loop, the
 * context and the certificate files.
 */
#include "tests/support/test_dashboard.hpp"

#include "tests/support/dashboard_pages.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <glib.h>
#include <libsoup/soup.h>

namespace tavrin::support {

struct TestDashboard::Impl {
    TestCertificate certificate;
    std::string origin;
    std::string cross_origin;

    // Created by start and made the thread default by serve, so the servers attach their sources
    // here rather than to the test thread's context.
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    std::thread thread;

    // Guards records and the start fields; mutable so the const readers can lock it.
    mutable std::mutex mutex;
    // Appended from the server thread and read from the test thread, always under the mutex.
    std::vector<RequestRecord> records;

    // Start-up hand-shake with the server thread.
    std::condition_variable started_cv;
    bool started = false;
    std::string start_error;
};

namespace {

// Both instances live on serve's stack for the whole loop run, so the pointer handed to soup stays
// valid until the servers are disconnected.
struct ListenerData {
    TestDashboard::Impl* impl;
    const char* name;
};

void handle_request(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
                    gpointer user_data) {
    auto* data = static_cast<ListenerData*>(user_data);
    GUri* uri = soup_server_message_get_uri(message);
    const char* raw_query = g_uri_get_query(uri);
    const char* cookie =
        soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Cookie");

    // Built before the page, so even a request that ends in 404 is recorded.
    RequestRecord record{data->name, soup_server_message_get_method(message), path,
                         raw_query != nullptr ? raw_query : "", cookie != nullptr ? cookie : ""};
    {
        std::lock_guard lock(data->impl->mutex);
        data->impl->records.push_back(record);
    }

    // cross_origin is read without the lock because it was written before the start signal and
    // does not change afterwards.
    DashboardPage page =
        dashboard_page(record.path, record.query, DashboardPageContext{data->impl->cross_origin});
    SoupMessageHeaders* headers = soup_server_message_get_response_headers(message);
    for (const auto& [name, value] : page.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    // replace rather than append, so no page header can leave a second Cache-Control; no-store
    // keeps a client from answering a repeated load from its cache without reaching the server and
    // the records.
    soup_message_headers_replace(headers, "Cache-Control", "no-store");
    soup_server_message_set_status(message, static_cast<guint>(page.status), nullptr);
    // SOUP_MEMORY_COPY because page is a local that is gone once the handler returns.
    soup_server_message_set_response(message, page.content_type.c_str(), SOUP_MEMORY_COPY, page.body.data(),
                                     page.body.size());
}

// Binds one HTTPS listener on 127.0.0.1 with an ephemeral port and returns its
// origin, or an empty text with `error_out` set.
std::string listen_https(SoupServer* server, std::string& error_out) {
    GError* error = nullptr;
    GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    // Port 0 lets the system pick a free port, so parallel runs do not collide.
    GSocketAddress* address = g_inet_socket_address_new(loopback, 0);
    g_object_unref(loopback);
    gboolean ok = soup_server_listen(server, address, SOUP_SERVER_LISTEN_HTTPS, &error);
    g_object_unref(address);
    if (!ok) {
        error_out = std::string("TestDashboard: cannot listen on 127.0.0.1: ") + error->message;
        g_error_free(error);
        return {};
    }
    GSList* uris = soup_server_get_uris(server);
    std::string origin;
    if (uris != nullptr) {
        auto* uri = static_cast<GUri*>(uris->data);
        origin = "https://127.0.0.1:" + std::to_string(g_uri_get_port(uri));
    }
    // The list and each GUri in it belong to the caller.
    g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    if (origin.empty()) {
        error_out = "TestDashboard: the listener reports no address";
    }
    return origin;
}

void serve(TestDashboard::Impl* impl) {
    // Pushed before any server is made, so their listening sources attach to this context.
    g_main_context_push_thread_default(impl->context);

    GError* error = nullptr;
    std::string failure;
    GTlsCertificate* tls = g_tls_certificate_new_from_files(impl->certificate.certificate_path.c_str(),
                                                            impl->certificate.key_path.c_str(), &error);
    SoupServer* primary = nullptr;
    SoupServer* cross = nullptr;
    ListenerData primary_data{impl, "primary"};
    ListenerData cross_data{impl, "cross"};
    if (tls == nullptr) {
        failure = std::string("TestDashboard: cannot load the certificate: ") + error->message;
        g_error_free(error);
    } else {
        // Both servers present the same certificate; the local reference is dropped right after
        // because each server holds its own through the property.
        primary = SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, "tls-certificate", tls, nullptr));
        cross = SOUP_SERVER(g_object_new(SOUP_TYPE_SERVER, "tls-certificate", tls, nullptr));
        g_object_unref(tls);
        soup_server_add_handler(primary, nullptr, handle_request, &primary_data, nullptr);
        soup_server_add_handler(cross, nullptr, handle_request, &cross_data, nullptr);
        // The cross listener is only tried when the primary one succeeded, so failure names the
        // first problem.
        impl->origin = listen_https(primary, failure);
        if (failure.empty()) {
            impl->cross_origin = listen_https(cross, failure);
        }
    }

    {
        std::lock_guard lock(impl->mutex);
        impl->start_error = failure;
        // started is set on failure as well, so start never waits for ever.
        impl->started = true;
    }
    impl->started_cv.notify_all();

    if (failure.empty()) {
        // On failure the loop never runs, and serve goes straight to clean-up and returns.
        g_main_loop_run(impl->loop);
    }

    if (primary != nullptr) {
        // Disconnect closes the listeners and connections before the last reference goes.
        soup_server_disconnect(primary);
        g_object_unref(primary);
    }
    if (cross != nullptr) {
        soup_server_disconnect(cross);
        g_object_unref(cross);
    }
    // Let pending disconnect work finish before the context goes away.
    while (g_main_context_iteration(impl->context, FALSE)) {
    }
    // Popped after the drain so that pending sources ran with this context as default.
    g_main_context_pop_thread_default(impl->context);
}

} // namespace

base::Result<std::unique_ptr<TestDashboard>> TestDashboard::start() {
    auto certificate = make_test_certificate();
    if (!certificate) {
        return certificate.error();
    }
    auto impl = std::make_unique<Impl>();
    impl->certificate = std::move(certificate).value();
    impl->context = g_main_context_new();
    impl->loop = g_main_loop_new(impl->context, FALSE);
    // The thread gets the raw Impl pointer; moving the unique_ptr later leaves the heap object
    // where it is.
    impl->thread = std::thread(serve, impl.get());

    std::string failure;
    {
        std::unique_lock lock(impl->mutex);
        // The predicate covers a notify that came before the wait started, and any spurious
        // wake-up.
        impl->started_cv.wait(lock, [&] { return impl->started; });
        failure = impl->start_error;
    }
    // From here on the destructor owns the clean-up, success or not.
    std::unique_ptr<TestDashboard> dashboard(new TestDashboard(std::move(impl)));
    // On failure the dashboard is dropped on return, and its destructor joins the finished thread
    // and deletes the certificate files.
    if (!failure.empty()) {
        return base::Error{"test", failure};
    }
    return dashboard;
}

TestDashboard::TestDashboard(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

TestDashboard::~TestDashboard() {
    // Quit from inside the server's own context: a quit sent before the loop
    // has started running would be lost, an idle source is not.
    g_main_context_invoke(
        m_impl->context,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
        },
        m_impl->loop);
    // Join comes before the unrefs, so the server thread never sees a freed loop or context.
    if (m_impl->thread.joinable()) {
        m_impl->thread.join();
    }
    g_main_loop_unref(m_impl->loop);
    g_main_context_unref(m_impl->context);
    remove_test_certificate(m_impl->certificate);
}

const std::string& TestDashboard::origin() const {
    return m_impl->origin;
}
const std::string& TestDashboard::cross_origin() const {
    return m_impl->cross_origin;
}
std::string TestDashboard::url(std::string_view path) const {
    return m_impl->origin + std::string(path);
}
const TestCertificate& TestDashboard::certificate() const {
    return m_impl->certificate;
}

// Returns a copy made under the lock, so the caller can read it while requests keep arriving.
std::vector<RequestRecord> TestDashboard::requests() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->records;
}

// Matches the stored path only; "/dashboard?x=1" counts under "/dashboard".
std::size_t TestDashboard::request_count(std::string_view path) const {
    std::lock_guard lock(m_impl->mutex);
    std::size_t count = 0;
    for (const auto& record : m_impl->records) {
        if (record.path == path) {
            ++count;
        }
    }
    return count;
}

} // namespace tavrin::support
