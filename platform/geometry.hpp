#pragma once

// Plain geometry in logical points. Backends convert to pixels with the
// window's backing scale factor; the shell never sees pixels.

namespace tavrin::platform {

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    Point origin;
    Size size;
    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace tavrin::platform
