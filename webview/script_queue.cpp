/*
 * Holds page scripts until the first commit; one mutex guards the flag and the list for all three
 * methods.
 */
#include "webview/script_queue.hpp"

namespace tavrin::webview {

std::optional<std::string> ScriptQueue::submit(std::string script) {
    std::lock_guard lock(m_mutex);
    if (m_committed)
        return script;
    m_pending.push_back(std::move(script));
    return std::nullopt;
}

std::vector<std::string> ScriptQueue::commit() {
    std::lock_guard lock(m_mutex);
    if (m_committed)
        return {};
    // Set before the swap, so later submits hand their script back at once.
    m_committed = true;
    std::vector<std::string> ready;
    ready.swap(m_pending);
    m_pending.shrink_to_fit();
    return ready;
}

bool ScriptQueue::committed() const {
    std::lock_guard lock(m_mutex);
    return m_committed;
}

} // namespace tavrin::webview
