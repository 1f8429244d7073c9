// The monitors of the desktop, as the windowing system reports them.
//
// The one implementation asks Qt (platform/qt_screens.cpp, in vl42_platform_qt); the
// program's screen rules (ui/screen_info.h) read it through their own source, which tests
// replace with a fixed desktop.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// A monitor's rectangle in desktop device pixels: right and bottom are one past the last
// pixel.
struct ScreenRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// The primary monitor and every monitor (the primary included), in the order the
// windowing system lists them.
struct DesktopScreens {
    ScreenRect primary;
    std::vector<ScreenRect> monitors;
};

// The desktop now. Each rectangle is the monitor's geometry times its device-pixel ratio,
// rounded to the nearest pixel. Without a Qt GUI application, or with no screen, an empty
// desktop: a zero primary and no monitors. User-interface thread only.
DesktopScreens QueryDesktopScreens();

}  // namespace platform
