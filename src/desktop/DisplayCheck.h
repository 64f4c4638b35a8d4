#pragma once
// Whether the desktop program can open a window here, asked before the windowing library
// starts: that library ends the program at once when its display cannot be reached, and
// the program would rather run its headless sibling and say why.

#include <string>

namespace orvek {

// Empty when a window can open: an X display that accepts a connection, a Wayland display,
// or a platform chosen explicitly (QT_QPA_PLATFORM, e.g. offscreen). Otherwise why not, as
// the end of a sentence ("no display (DISPLAY and WAYLAND_DISPLAY are not set)").
std::string DisplayProblem();

} // namespace orvek
