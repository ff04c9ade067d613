#pragma once

// An HTTP response as the custom-scheme transport hands it to the web engine.

#include "bridge/command_request.hpp"
#include "bridge/headers.hpp"

namespace tavrin::bridge {

struct HttpResponse {
    int status = 200;
    Headers headers;
    Bytes body;
};

} // namespace tavrin::bridge
