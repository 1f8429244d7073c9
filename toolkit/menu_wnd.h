// Pop-up menus: CMenuWnd shows a menu layout in a pop-up window; CMenuUI is the layout's
// root ("Menu") and CMenuElementUI its items ("MenuElement"). An element that holds
// elements opens them as a submenu when the pointer rests on it or it is clicked.
//
//     auto* menu = new DuiLib::CMenuWnd;
//     menu->Init(nullptr, L"xml/option_menu.xml", screenPt, &m_pm, nullptr,
//                DuiLib::eMenuAlignment_Left | DuiLib::eMenuAlignment_Top);
//     if (auto* item = menu->FindMenuItem(L"option_item_reset_default")) item->SetEnabled(false);
//     menu->ResizeMenu();                  // after showing, hiding or changing items
//     ...
//     DuiLib::CMenuWnd::DestroyMenu();     // closes every open menu window
//     delete menu;                         // the caller owns the menu object
//
// A click on an enabled item without a submenu posts WM_MENU_CLICK to the window of the
// paint manager given to Init, with wParam a MenuCmd allocated with new and lParam the
// clicked CMenuElementUI (an identity only: the menu may be gone when the message
// arrives, so never dereference it). The receiver owns the record and frees it with
// CPaintManagerUI::DeletePtr (or delete), also when it ignores the message; when the post
// fails the menu frees it. Then every open menu closes.
//
// A checkable item ("checkitem") toggles its tick on the click; with a check table its
// state is read from the table (by item name) when the menu opens and written back on the
// click. The record carries the state after the click.
//
// Keys while a menu is open go to the innermost menu: Up and Down move, Enter chooses,
// Right opens a submenu, Left closes one.
//
// The menus close on a click on an item, Escape (the innermost menu), a press outside
// every menu in any window of the program, another window of the program than the owner
// coming up, and another program taking the focus. The menu windows are destroyed then;
// the root CMenuWnd object stays until its owner deletes it (submenu objects belong to
// their parent menu).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "toolkit/list_ui.h"
#include "toolkit/popup_wnd.h"

// The menu-click message (see above); the windows that open menus use this one.
constexpr UINT WM_MENU_CLICK = WM_USER + 3;

namespace DuiLib {

// The record of a menu click (see above).
struct MenuCmd {
    wchar_t szName[256];
    wchar_t szUserData[1024];
    wchar_t szText[1024];
    BOOL bChecked;
};

// Where the menu lies relative to the point given to Init.
enum MenuAlignment : DWORD {
    eMenuAlignment_Left = 1 << 1,    // left edge at the point (the menu opens to the right)
    eMenuAlignment_Top = 1 << 2,     // top edge at the point (the menu opens downwards)
    eMenuAlignment_Right = 1 << 3,   // right edge at the point
    eMenuAlignment_Bottom = 1 << 4,  // bottom edge at the point
};

class CMenuUI : public CListUI {
public:
    CMenuUI();
    LPCTSTR GetClass() const override { return L"MenuUI"; }
    void* GetInterface(LPCTSTR name) override;
    int GetItemHeight() const { return m_nItemHeight; }

private:
    int m_nItemHeight = 24;  // layout units, for items without a height of their own
};

class CMenuElementUI : public CListContainerElementUI {
public:
    CMenuElementUI();
    LPCTSTR GetClass() const override { return L"MenuElementUI"; }
    void* GetInterface(LPCTSTR name) override;

    // The icon drawn before the text (an image description; empty for none), and its size
    // in layout units.
    std::wstring GetIcon() const { return m_sIcon; }
    void SetIcon(LPCTSTR icon);
    SIZE GetIconSize() const { return m_szIcon; }
    void SetIconSize(LONG cx, LONG cy);
    bool IsCheckItem() const { return m_bCheckItem; }
    void SetCheckItem(bool check) { m_bCheckItem = check; }
    bool GetChecked() const { return m_bChecked; }
    void SetChecked(bool checked);
    // A separator line: not clickable.
    bool IsLine() const { return m_bLine; }
    // True when the element holds elements (a submenu).
    bool HasSubMenu() const;
    // Width the element needs in pixels.
    int NeededWidth() const;

    // The sub-elements live in the submenu: the row itself lays out and paints only
    // itself, and hit tests and tab order see only the row.
    void SetPos(RECT rc, bool needInvalidate = true) override;
    CControlUI* FindControl(FINDCONTROLPROC proc, void* data, UINT flags) override;
    bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) override;

private:
    std::wstring m_sIcon;
    SIZE m_szIcon{16, 16};
    bool m_bCheckItem = false;
    bool m_bChecked = false;
    bool m_bLine = false;
};

class CMenuWnd : public CPopupWnd {
public:
    CMenuWnd();
    ~CMenuWnd() override;

    // Builds and shows the menu. pOwner null: a root menu from the layout xml (layout text,
    // skin index id or skin path) at the screen point with the alignment; clicks go to
    // pMainPaintManager's window. pOwner set: the submenu of that element (xml unused).
    // False when the layout cannot be built or the window not created.
    bool Init(CMenuElementUI* pOwner, const std::wstring& xml, POINT point, CPaintManagerUI* pMainPaintManager,
              std::map<std::wstring, bool>* pMenuCheckInfo = nullptr,
              DWORD dwAlignment = eMenuAlignment_Left | eMenuAlignment_Top);
    // Fits the window to its shown items and places it by the alignment, inside the
    // screen.
    void ResizeMenu();
    // Closes every open menu window (the objects stay).
    static void DestroyMenu();

    // The menu's layout root (the root menu's, for a submenu too), and an element by name.
    CMenuUI* GetMenuUI() const;
    CMenuElementUI* FindMenuItem(const std::wstring& name) const;
    // The open submenu, or null.
    CMenuWnd* GetSubMenu() const { return m_pSubMenu.get(); }

protected:
    LPCTSTR GetWindowClassName() const override { return L"MenuWnd"; }
    void OnDismiss() override;
    void OnItemHover(CControlUI* item) override;
    void OnItemClick(CControlUI* item) override;
    // Up and Down move, Enter chooses, Right opens the hot item's submenu, Left closes this
    // submenu.
    bool OnKey(int vk) override;

private:
    void OpenSubMenu(CMenuElementUI* element);
    void CloseSubMenu();
    CMenuWnd* Root();

    CMenuWnd* m_pParentMenu = nullptr;
    CMenuElementUI* m_pOwnerElement = nullptr;
    CMenuUI* m_pMenuRoot = nullptr;  // owned by the root menu
    CPaintManagerUI* m_pMainPm = nullptr;
    HWND m_hWndOwner = nullptr;
    std::map<std::wstring, bool>* m_pCheckInfo = nullptr;
    DWORD m_dwAlignment = eMenuAlignment_Left | eMenuAlignment_Top;
    POINT m_ptBase{0, 0};
    std::unique_ptr<CMenuWnd> m_pSubMenu;
};

}  // namespace DuiLib
