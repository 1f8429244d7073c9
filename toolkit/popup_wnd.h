// The pop-up window that shows the items of a container it does not own: a combo box's
// drop-down and a menu or submenu. CPopupBodyUI lays the items out and routes input to
// them; CPopupWnd is the frameless window around it and closes it as pop-ups close.
#pragma once

#include <functional>
#include <vector>

#include "toolkit/container_ui.h"
#include "toolkit/window_wnd.h"

namespace DuiLib {

class CPaintManagerUI;

// The root control of a pop-up window that shows the visible items of a source container
// (which keeps owning them): it lays them out one below the other, paints them, and
// routes the pointer and the wheel to them.
class CPopupBodyUI : public CControlUI {
public:
    explicit CPopupBodyUI(CContainerUI* source) : m_pSource(source) {}
    LPCTSTR GetClass() const override { return L"PopupBodyUI"; }

    CContainerUI* GetSource() const { return m_pSource; }
    // The visible items in order.
    std::vector<CControlUI*> Items() const;
    // Height of one item in pixels (its fixed height scaled, or the default).
    int ItemHeight(CControlUI* item) const;
    // Total height of the visible items, in pixels.
    int ContentHeight() const;
    CControlUI* ItemAt(POINT pt) const;
    CControlUI* GetHotItem() const { return m_pHot; }
    void SetHotItem(CControlUI* item);
    // Makes the next (step 1) or previous (step -1) enabled item hot, wrapping around, and
    // scrolls it into view; returns it (null when no item is enabled).
    CControlUI* MoveHot(int step);
    void ScrollBy(int pixels);

    std::function<void(CControlUI*)> onHover;  // the pointer came onto an item (or null)
    std::function<void(CControlUI*)> onClick;  // released over the item it was pressed on

    void SetPos(RECT rc, bool needInvalidate = true) override;
    bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) override;
    void DoEvent(TEventUI& event) override;

    int m_nDefaultItemHeight = 22;  // layout units
    DWORD m_dwBkColor = 0xFFFFFFFF;
    DWORD m_dwBorder = 0xFF808080;

private:
    void LayoutItems();
    CContainerUI* m_pSource;
    CControlUI* m_pHot = nullptr;
    CControlUI* m_pPressed = nullptr;
    int m_nScroll = 0;
};

// A frameless pop-up window around a CPopupBodyUI, shown without taking the focus (its
// keys come through OnKey). It
// closes itself on Escape, on a press outside every open pop-up (in any window of the
// program), when another window of the program than its owner is activated, and when
// another program takes the focus; the press that
// closed it goes on to its target unless it landed on the pop-up's opener rectangle
// (so a second click on a combo box closes its drop-down and does not reopen it).
class CPopupWnd : public CWindowWnd {
public:
    CPopupWnd();
    ~CPopupWnd() override;

    CPaintManagerUI& GetPaintManager();
    CPopupBodyUI* GetBody() const { return m_pBody; }
    // Creates and shows the window at a screen point with the body's source; the size is
    // the body's content (width minWidth at least, layout units are scaled by dpiFrom).
    bool Open(HWND owner, CContainerUI* source, POINT screenPt, SIZE size, CPaintManagerUI* dpiFrom);
    // The opener's rectangle on the screen (a press there is swallowed by the close).
    void SetOpenerRect(RECT screenRect) { m_rcOpener = screenRect; }
    // Every open pop-up, oldest first.
    static std::vector<CPopupWnd*> OpenPopups();
    // A key pressed in the program while this is the newest pop-up (the owner keeps the
    // focus, so the pop-up sees its keys here): Up and Down move the hot item, Enter
    // chooses it. Returns true when the key is used (it then goes no further).
    virtual bool OnKey(int vk);

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

protected:
    LPCTSTR GetWindowClassName() const override { return L"PopupWnd"; }
    void OnNativeDestroyed() override;
    // A press outside, Escape or deactivation asks the pop-up to close.
    virtual void OnDismiss() { DestroyWindow(); }
    virtual void OnItemHover(CControlUI*) {}
    virtual void OnItemClick(CControlUI*) {}

    friend class CPopupTracker;
    CPaintManagerUI* m_pPm;
    CPopupBodyUI* m_pBody = nullptr;
    RECT m_rcOpener{0, 0, 0, 0};
};

}  // namespace DuiLib
