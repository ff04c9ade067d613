/*
 * Turns the spec's booleans into platform style bits. With the defaults all five flags are set,
 * while maximizable adds no bit.
 */
#include "window/main_window_spec.hpp"

namespace tavrin::window {

std::uint64_t MainWindowSpec::style_mask() const {
    std::uint64_t mask = 0;
    if (decorations)
        mask |= platform::kStyleTitled;
    if (closable)
        mask |= platform::kStyleClosable;
    if (minimizable)
        mask |= platform::kStyleMiniaturizable;
    if (resizable)
        mask |= platform::kStyleResizable;
    if (full_size_content_view)
        mask |= platform::kStyleFullSizeContentView;
    return mask;
}

} // namespace tavrin::window
