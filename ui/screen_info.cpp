#include "ui/screen_info.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <mutex>

#include "device/debug_log.h"

namespace {

std::mutex g_sourceMutex;
CScreenInfo::Source g_source;

ScreenLayout CurrentLayout() {
    CScreenInfo::Source source;
    {
        std::lock_guard lock(g_sourceMutex);
        source = g_source;
    }
    return source ? source() : CScreenInfo::QueryQtScreens();
}

RECT DevicePixels(const QScreen* screen) {
    const QRect g = screen->geometry();
    const double r = screen->devicePixelRatio();
    auto px = [r](int v) { return static_cast<LONG>(v * r + (v >= 0 ? 0.5 : -0.5)); };
    return RECT{px(g.left()), px(g.top()), px(g.left()) + px(g.width()), px(g.top()) + px(g.height())};
}

}  // namespace

void CScreenInfo::SetSource(Source source) {
    std::lock_guard lock(g_sourceMutex);
    g_source = std::move(source);
}

ScreenLayout CScreenInfo::QueryQtScreens() {
    ScreenLayout layout;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return layout;
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) layout.primary = DevicePixels(primary);
    for (const QScreen* s : QGuiApplication::screens()) {
        if (s) layout.monitors.push_back(DevicePixels(s));
    }
    return layout;
}

CScreenInfo::CScreenInfo() { Refresh(); }

CScreenInfo::CScreenInfo(const ScreenLayout& layout) { Fill(layout); }

void CScreenInfo::Refresh() {
    Fill(CurrentLayout());
    LogPrintfA("m_MainScreen (%d,%d,%d,%d)\n", static_cast<int>(m_MainScreen.left), static_cast<int>(m_MainScreen.top),
               static_cast<int>(m_MainScreen.right), static_cast<int>(m_MainScreen.bottom));
    LogPrintfA("m_VirtualScreen (%d,%d,%d,%d)\n", static_cast<int>(m_VirtualScreen.left),
               static_cast<int>(m_VirtualScreen.top), static_cast<int>(m_VirtualScreen.right),
               static_cast<int>(m_VirtualScreen.bottom));
}

void CScreenInfo::Fill(const ScreenLayout& layout) {
    // Place the primary monitor's corner at (0, 0), as the windows expect.
    const LONG ox = layout.primary.left;
    const LONG oy = layout.primary.top;
    m_MainScreen = RECT{0, 0, layout.primary.right - ox, layout.primary.bottom - oy};

    std::vector<RECT> all;
    bool primaryListed = false;
    for (const RECT& m : layout.monitors) {
        RECT r{m.left - ox, m.top - oy, m.right - ox, m.bottom - oy};
        if (r == m_MainScreen) primaryListed = true;
        all.push_back(r);
    }
    if (!primaryListed && m_MainScreen.right > 0 && m_MainScreen.bottom > 0) all.insert(all.begin(), m_MainScreen);
    m_nMonitorCount = static_cast<int>(all.size());

    m_VirtualScreen = all.empty() ? RECT{0, 0, 0, 0} : all.front();
    for (const RECT& r : all) {
        m_VirtualScreen.left = std::min(m_VirtualScreen.left, r.left);
        m_VirtualScreen.top = std::min(m_VirtualScreen.top, r.top);
        m_VirtualScreen.right = std::max(m_VirtualScreen.right, r.right);
        m_VirtualScreen.bottom = std::max(m_VirtualScreen.bottom, r.bottom);
    }

    m_Monitors.clear();
    for (const RECT& r : all) {
        if (!(r.left == 0 && r.top == 0)) m_Monitors.push_back(r);
    }
    std::stable_sort(m_Monitors.begin(), m_Monitors.end(), [](const RECT& a, const RECT& b) {
        return a.left != b.left ? a.left < b.left : a.top < b.top;
    });
}

RECT CScreenInfo::GetMonitorRect(unsigned index) const {
    if (index > m_Monitors.size()) return RECT{-1, -1, -1, -1};
    if (index == 0 || index >= static_cast<unsigned>(std::max(0, m_nMonitorCount))) return m_MainScreen;
    return m_Monitors[index - 1];
}

RECT CScreenInfo::GetLargestScreenRect() const {
    RECT best = m_MainScreen;
    for (int i = 0; i < m_nMonitorCount; ++i) {
        RECT r = GetMonitorRect(static_cast<unsigned>(i));
        if (r.right - r.left > best.right - best.left) best = r;
    }
    return best;
}

std::optional<int> ScreenScaleDpi(int width, int height) {
    if (width < 1280 || height < 720) return 77;
    if (width < 1900) return std::nullopt;
    if (width < 2460) return 144;
    if (width < 3690) return 192;
    return 288;
}

std::optional<int> DesktopScreenScaleDpi() {
    RECT rc;
    {
        CScreenInfo info;
        rc = info.GetLargestScreenRect();
    }
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    LogPrintfA("screen size %d x %d\n", w, h);
    return ScreenScaleDpi(w, h);
}
