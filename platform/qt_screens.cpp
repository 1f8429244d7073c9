/*
 * Scales Qt's logical screen geometry by each screen's own ratio, for the primary screen and for
 * the full list.
 */
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

#include "platform/screens.h"

namespace platform {

namespace {

std::int32_t DevicePixel(int logical, double ratio) { return static_cast<std::int32_t>(std::lround(logical * ratio)); }

ScreenRect DevicePixels(const QScreen* screen) {
    const QRect g = screen->geometry();
    const double r = screen->devicePixelRatio();
    const std::int32_t left = DevicePixel(g.left(), r);
    const std::int32_t top = DevicePixel(g.top(), r);
    // Width and height are rounded separately and added to the rounded corner. QRect::right()
    // names the last pixel, so it would not do here. At ratio 1.5, left 1281 and width 1280 give
    // 1922 and 3842.
    return ScreenRect{left, top, left + DevicePixel(g.width(), r), top + DevicePixel(g.height(), r)};
}

}  // namespace

DesktopScreens QueryDesktopScreens() {
    DesktopScreens desktop;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return desktop;
    if (const QScreen* primary = QGuiApplication::primaryScreen()) desktop.primary = DevicePixels(primary);
    for (const QScreen* s : QGuiApplication::screens()) {
        if (s) desktop.monitors.push_back(DevicePixels(s));
    }
    return desktop;
}

}  // namespace platform
