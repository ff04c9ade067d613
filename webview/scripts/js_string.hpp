#pragma once

// Writing native values into script text.

#include "base/result.hpp"

#include <string>
#include <string_view>

namespace tavrin::webview {

// A double-quoted JavaScript string literal whose value is exactly `text`.
// Quotes, backslashes, control characters and the line terminators U+2028 and
// U+2029 are escaped, and "<" too so the literal is inert inside markup. Text
// that is not valid UTF-8 is refused.
base::Result<std::string> js_string_literal(std::string_view text);

} // namespace tavrin::webview
