/*
 * Turns a list of monitor rectangles into a main screen, a bounding virtual screen and a sorted
 * list of the other monitors, and picks a DPI from the widest one. The rectangles come from an
 * installable source or, without one, from the platform query. Refresh fetches a layout and hands
 * it to Fill, which rebuilds the members the getters read, so an object keeps its snapshot until
 * the next Refresh. The source is shared by all objects and guarded by a mutex.
 */
#include "ui/screen_info.h"

#include <algorithm>
#include <mutex>

#include "device/debug_log.h"
#include "platform/screens.h"
#include "toolkit/window_wnd.h"

namespace {

std::mutex g_sourceMutex;
CScreenInfo::Source g_source;

RECT ToRect(const platform::ScreenRect& r) { return RECT{r.left, r.top, r.right, r.bottom}; }

ScreenLayout DesktopLayout() {
    const platform::DesktopScreens desktop = platform::QueryDesktopScreens();
    ScreenLayout layout;
    layout.primary = ToRect(desktop.primary);
    for (const platform::ScreenRect& r : desktop.monitors) layout.monitors.push_back(ToRect(r));
    return layout;
}

ScreenLayout CurrentLayout() {
    // The source is copied under the lock and called after it is released, so a source that itself
    // calls SetSource does not deadlock on the mutex.
    CScreenInfo::Source source;
    {
        std::lock_guard lock(g_sourceMutex);
        source = g_source;
    }
    return source ? source() : DesktopLayout();
}

}  // namespace

void CScreenInfo::SetSource(Source source) {
    std::lock_guard lock(g_sourceMutex);
    g_source = std::move(source);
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
    m_MainScreen = layout.primary;
    std::vector<RECT> all = layout.monitors;
    auto primary = std::find(all.begin(), all.end(), m_MainScreen);
    const bool hasPrimary = m_MainScreen.right > m_MainScreen.left && m_MainScreen.bottom > m_MainScreen.top;
    // A usable primary missing from the list is put in front, so it is counted and widens the
    // virtual screen. An empty one is not added; then nothing is left out of m_Monitors.
    if (primary == all.end() && hasPrimary) {
        all.insert(all.begin(), m_MainScreen);
        primary = all.begin();
    }
    m_nMonitorCount = static_cast<int>(all.size());

    // Seeding with a real monitor, not with zeros, keeps (0, 0) out of the bounding box when no
    // monitor touches it.
    m_VirtualScreen = all.empty() ? RECT{0, 0, 0, 0} : all.front();
    for (const RECT& r : all) {
        m_VirtualScreen.left = std::min(m_VirtualScreen.left, r.left);
        m_VirtualScreen.top = std::min(m_VirtualScreen.top, r.top);
        m_VirtualScreen.right = std::max(m_VirtualScreen.right, r.right);
        m_VirtualScreen.bottom = std::max(m_VirtualScreen.bottom, r.bottom);
    }

    m_Monitors.clear();
    for (auto it = all.begin(); it != all.end(); ++it) {
        if (it != primary) m_Monitors.push_back(*it);
    }
    std::stable_sort(m_Monitors.begin(), m_Monitors.end(), [](const RECT& a, const RECT& b) {
        return a.left != b.left ? a.left < b.left : a.top < b.top;
    });
}

RECT CScreenInfo::GetMonitorRect(unsigned index) const {
    // With three monitors, two are listed: 1 and 2 reach them through index - 1, and 3 is past the
    // list and gives the -1 rectangle.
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

bool CScreenInfo::MoveWindowToMonitor(HWND hwnd, unsigned index, int dx, int dy) const {
    DuiLib::CWindowWnd* wnd = DuiLib::CWindowWnd::FromHandle(hwnd);
    const RECT monitor = GetMonitorRect(index);
    // The -1 rectangle has no width, so this test also turns away an index past the list.
    if (!wnd || monitor.right <= monitor.left) return false;
    wnd->SetWindowPos(monitor.left + dx, monitor.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    return true;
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
