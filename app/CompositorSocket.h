#pragma once

// Whether a Wayland compositor takes connections on the socket that Qt's plugin connects to
// again, as libwayland finds it: WAYLAND_DISPLAY, a path or a name in XDG_RUNTIME_DIR,
// "wayland-0" by default. Always false on macOS, which has none.
[[nodiscard]] bool compositorAnswers();
