#pragma once

// Application events as the command groups' event hooks see them. The event
// loop fills these in; the bridge only passes them along.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::bridge {

struct RunEvent {
    enum class Kind {
        Ready,             // launching finished; delivered once
        WindowEvent,       // window_label, window_event
        ExitRequested,     // exit_code (none on the last-window path)
        Exit,              // the exit sequence has begun
        Reopen,            // has_visible_windows
        Opened,            // urls
        Menu,              // menu_id
        MainEventsCleared, // end of a batch of events
    };
    enum class WindowEventKind { CloseRequested, Destroyed, Focused, Unfocused, Moved, Resized, Other };

    Kind kind = Kind::Ready;
    std::string window_label;
    WindowEventKind window_event = WindowEventKind::Other;
    std::optional<std::int32_t> exit_code;
    bool has_visible_windows = false;
    std::vector<std::string> urls;
    std::string menu_id;
};

} // namespace tavrin::bridge
