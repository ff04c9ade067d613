#pragma once

// The scheme handler a web view registers for "shell": the pure request
// handler, fixed to one web view's origin, run as a task on the task runtime.

#include "base/task_runtime.hpp"
#include "local_origin/asset_table.hpp"
#include "local_origin/request_handler.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tavrin::local_origin {

class SchemeHandler {
public:
    // The table is copied; its entries refer to the embedded constants, so
    // the copy is a handful of pointers.
    SchemeHandler(AssetTable assets, std::string window_origin);

    const std::string& window_origin() const { return m_state->window_origin; }

    // Answers on the calling thread.
    Response respond(std::string_view url) const;

    // Answers on a runtime thread and hands the response to on_response
    // there; on_response forwards it to the engine (posting to the main
    // thread where the engine needs it). requester stands for the web view
    // and its request: once it has expired the work is skipped or its
    // response dropped, and on_response is not called. While on_response
    // runs the requester is kept alive. Returns false, without calling
    // on_response, when the runtime no longer accepts tasks.
    [[nodiscard]] bool respond_async(base::TaskRuntime& runtime, std::string url,
                                     std::weak_ptr<const void> requester,
                                     std::function<void(Response)> on_response) const;

private:
    struct State {
        AssetTable assets;
        std::string window_origin;
    };
    // Shared with queued tasks, so a task may outlive the handler itself.
    std::shared_ptr<const State> m_state;
};

} // namespace tavrin::local_origin
