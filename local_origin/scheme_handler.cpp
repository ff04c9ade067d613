/*
 * Fixes the request handler to one asset table and one origin, held together in an immutable
 * shared state. respond answers on the caller's thread; respond_async posts a task holding its own
 * copy of the shared pointer, so the handler may be destroyed while tasks are queued.
 */
#include "local_origin/scheme_handler.hpp"

#include <utility>

namespace tavrin::local_origin {

SchemeHandler::SchemeHandler(AssetTable assets, std::string window_origin)
    : m_state(std::make_shared<const State>(State{std::move(assets), std::move(window_origin)})) {}

Response SchemeHandler::respond(std::string_view url) const {
    return answer_request(m_state->assets, m_state->window_origin, url);
}

bool SchemeHandler::respond_async(base::TaskRuntime& runtime, std::string url,
                                  std::weak_ptr<const void> requester,
                                  std::function<void(Response)> on_response) const {
    if (!on_response) {
        return false;
    }
    return runtime.post([state = m_state, url = std::move(url), requester = std::move(requester),
                         on_response = std::move(on_response)] {
        // The cheap expiry test skips the work; the later lock both rechecks and keeps the
        // requester alive until on_response returns.
        if (requester.expired()) {
            return; // gone before the work began: nothing to do
        }
        Response response = answer_request(state->assets, state->window_origin, url);
        auto alive = requester.lock();
        if (!alive) {
            return; // gone while the work ran: drop the response
        }
        on_response(std::move(response));
    });
}

} // namespace tavrin::local_origin
