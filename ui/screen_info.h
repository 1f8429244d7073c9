// The monitors of the desktop and the program's screen-scale rule.
//
// Rectangles are in desktop coordinates, the ones windows are moved in. Where the primary
// monitor's corner is (0, 0), as on the desktops the program was written for, the main
// screen is (0, 0, width, height) and the listed monitors are the ones not at (0, 0);
// where a desktop puts the primary elsewhere, the primary is still the main screen and
// the one left out of the list.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "toolkit/ui_defs.h"

// What the desktop reports: the primary monitor's rectangle and the rectangle of every
// monitor (the primary included).
struct ScreenLayout {
    RECT primary{0, 0, 0, 0};
    std::vector<RECT> monitors;
};

class CScreenInfo {
public:
    // Where the monitors come from. Unset (or reset with an empty function), the desktop
    // as platform/screens.h reports it. Tests install a fixed layout so that windows see
    // the monitors the test chose.
    using Source = std::function<ScreenLayout()>;
    static void SetSource(Source source);

    CScreenInfo();                           // reads the current source
    explicit CScreenInfo(const ScreenLayout& layout);
    ~CScreenInfo() = default;

    // Re-reads the source and logs the primary and virtual-screen rectangles.
    void Refresh();

    int GetMonitorCount() const { return m_nMonitorCount; }
    RECT GetMainScreenRect() const { return m_MainScreen; }
    RECT GetVirtualScreenRect() const { return m_VirtualScreen; }

    // Index 0 and indices not below the monitor count give the main screen; 1 .. count-1
    // give the listed (non-primary) monitors in order; an index past the listed ones gives
    // a rectangle of four -1.
    RECT GetMonitorRect(unsigned index) const;

    // The widest monitor; on equal widths the earlier one (the primary first) stays.
    RECT GetLargestScreenRect() const;

    // Moves the window to monitor index's corner plus (dx, dy), keeping its size and Z
    // order, and shows it. False when the handle is no live toolkit window or the index
    // names no monitor.
    bool MoveWindowToMonitor(HWND hwnd, unsigned index, int dx, int dy) const;

private:
    void Fill(const ScreenLayout& layout);

    int m_nMonitorCount = 0;
    RECT m_MainScreen{0, 0, 0, 0};
    RECT m_VirtualScreen{0, 0, 0, 0};
    std::vector<RECT> m_Monitors;  // every monitor but the primary, by left then top
};

// The screen-scale rule: the DPI to set for the widest monitor's size, or none to keep
// the toolkit's 96 (100 %): below 1280 wide or 720 high 77; 1280..1899 none; 1900..2459
// 144; 2460..3689 192; 3690 and wider 288.
std::optional<int> ScreenScaleDpi(int width, int height);

// Builds a CScreenInfo, logs "screen size %d x %d\n" of the widest monitor and returns
// the rule's DPI for it.
std::optional<int> DesktopScreenScaleDpi();

// The first step of every window's InitWindow: applies the rule to the window's paint
// manager (DuiLib::CPaintManagerUI::SetDPI) when it gives a DPI. Returns the DPI set, or
// none (the manager keeps 96).
template <class PaintManager>
std::optional<int> ApplyScreenScale(PaintManager& pm) {
    std::optional<int> dpi = DesktopScreenScaleDpi();
    if (dpi) pm.SetDPI(*dpi);
    return dpi;
}
