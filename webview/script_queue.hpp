#pragma once

// Scripts for a page that arrive before the web view's first navigation has
// committed wait here and run, in order, at that commit; afterwards they run
// at once. The queue is shared by the web view and its navigation handler,
// so it sits behind a lock.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::webview {

class ScriptQueue {
public:
    // Returns the script back when it may run now, or nullopt when it was queued.
    std::optional<std::string> submit(std::string script);
    // At a commit: the scripts to run now, in order. Only the first commit
    // returns anything; the queue is dropped for good after it.
    std::vector<std::string> commit();
    bool committed() const;

private:
    mutable std::mutex m_mutex;
    bool m_committed = false;
    std::vector<std::string> m_pending;
};

} // namespace tavrin::webview
