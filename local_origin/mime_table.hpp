#pragma once

// The local origin's MIME types by file extension.

#include <string_view>

namespace tavrin::local_origin {

// The extension is the text after the last "." of the name, or the whole name
// when it has none; it is matched case-sensitively. Unknown extensions are
// served as "text/html".
std::string_view mime_type_for_name(std::string_view name);

} // namespace tavrin::local_origin
