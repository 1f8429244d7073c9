/*
 * Builds a popup menu from an XML layout and runs it as a chain of popup windows. The root window
 * owns the element tree until its destructor; a submenu window borrows one element of that tree
 * and shows its children as rows. Hover, keys and clicks reach the window showing the row, which
 * opens or closes its own submenu or posts a command to the root's owner window. The check table
 * passed to Init is shared by pointer down the chain, so a tick set in a submenu lands in the
 * caller's map.
 */
#include "toolkit/menu_wnd.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "toolkit/dialog_builder.h"
#include "toolkit/paint_manager.h"
#include "toolkit/render_engine.h"
#include "toolkit/win_api.h"

namespace DuiLib {

namespace {

// Geometry of a menu row, in layout units.
constexpr int kIconLeft = 4;
constexpr int kTextLeft = 28;
// Kept free at the right of each row, with or without an arrow, so texts end at the same place.
constexpr int kArrowRoom = 22;
constexpr int kMinWidth = 100;

// The size counts wide characters including the terminator and must be at least 1, since size - 1
// wraps for 0. With size 4, "Save" is stored as "Sav" plus the terminator.
void CopyBounded(wchar_t* dst, std::size_t size, const std::wstring& src) {
    std::size_t n = std::min(src.size(), size - 1);
    std::wmemcpy(dst, src.data(), n);
    dst[n] = L'\0';
}

// The look of the menu an element belongs to.
const TListInfoUI* MenuInfo(const CControlUI* element) {
    // Nested elements pass their parent elements on the way up to the menu. Null means no ancestor
    // is a menu; callers then use font -1 and, when painting, black text without a hot background.
    for (CControlUI* p = element->GetParent(); p; p = p->GetParent()) {
        if (auto* menu = static_cast<CMenuUI*>(p->GetInterface(L"Menu"))) return menu->GetListInfo();
    }
    return nullptr;
}

}  // namespace

// ---- CMenuUI ----

CMenuUI::CMenuUI() {
    m_info.dwHotBkColor = 0xFFCCE4F7;
    m_info.dwSelectedBkColor = 0xFFCCE4F7;
    m_info.rcTextPadding = RECT{0, 0, 0, 0};
    m_dwBackColor = 0xFFFFFFFF;
    RegisterAttribute(L"itemheight", [this] { return std::to_wstring(m_nItemHeight); },
                      [this](std::wstring_view v) {
                          int n = 0;
                          // Returning false leaves the old height in place, so m_nItemHeight stays
                          // positive once set here.
                          if (!ParseInt(v, n) || n <= 0 || !IsLayoutValue(n)) return false;
                          m_nItemHeight = n;
                          return true;
                      });
}

void* CMenuUI::GetInterface(LPCTSTR name) {
    // Callers cast the void pointer straight back to CMenuUI, which adjusts nothing between base
    // classes, so exactly this pointer type has to be returned.
    if (NameIs(name, L"Menu")) return this;
    return CListUI::GetInterface(name);
}

// ---- CMenuElementUI ----

CMenuElementUI::CMenuElementUI() {
    RegisterAttribute(L"icon", [this] { return m_sIcon; }, TextSetter([this](LPCTSTR v) { SetIcon(v); }));
    RegisterAttribute(L"iconsize", [this] { return FormatSize(m_szIcon); },
                      SizeSetter([this](SIZE v) { SetIconSize(v.cx, v.cy); }));
    RegisterAttribute(L"checkitem", [this] { return BoolText(m_bCheckItem); },
                      BoolSetter([this](bool v) { SetCheckItem(v); }));
    RegisterAttribute(L"checked", [this] { return BoolText(m_bChecked); },
                      BoolSetter([this](bool v) { SetChecked(v); }));
    RegisterAttribute(L"line", [this] { return BoolText(m_bLine); }, BoolSetter([this](bool v) {
                          m_bLine = v;
                          // Disabling keeps a separator from reacting to hover and clicks. Setting
                          // the attribute to false does not enable the element again.
                          if (v) SetEnabled(false);
                      }));
}

void* CMenuElementUI::GetInterface(LPCTSTR name) {
    if (NameIs(name, L"MenuElement")) return this;
    return CListContainerElementUI::GetInterface(name);
}

void CMenuElementUI::SetIcon(LPCTSTR icon) {
    // Null counts as empty text and removes the icon.
    std::wstring v = icon ? icon : L"";
    if (v == m_sIcon) return;
    m_sIcon = v;
    Invalidate();
}

void CMenuElementUI::SetIconSize(LONG cx, LONG cy) {
    if (cx < 0 || cy < 0) return;
    m_szIcon = SIZE{cx, cy};
    Invalidate();
}

void CMenuElementUI::SetChecked(bool checked) {
    if (checked == m_bChecked) return;
    m_bChecked = checked;
    Invalidate();
}

// A submenu exists as soon as one direct child is a menu element; other child controls do not
// count. It is worked out on each call, so children added later are noticed.
bool CMenuElementUI::HasSubMenu() const {
    for (CControlUI* c : m_items)
        if (c->GetInterface(L"MenuElement")) return true;
    return false;
}

// Result in pixels, 0 while the element has no manager. At 100% scale a text 80.3 wide gives 81 +
// 28 + 22 = 131. DoPaint takes the same two margins off the row, so a change to one must be made
// in the other.
int CMenuElementUI::NeededWidth() const {
    if (!m_pManager) return 0;
    const TListInfoUI* info = MenuInfo(this);
    // The exact advance rounded up: the row cuts its text with an ellipsis as soon as the
    // text is wider than its room by any fraction of a pixel.
    QFontMetricsF fm(m_pManager->GetFont(info ? info->nFont : -1));
    const int text = static_cast<int>(std::ceil(fm.horizontalAdvance(QString::fromStdWString(GetText()))));
    return text + Scale(kTextLeft) + Scale(kArrowRoom);
}

// Goes past the layout base class on purpose: the children are the rows of the submenu and must
// not be arranged inside this row.
void CMenuElementUI::SetPos(RECT rc, bool needInvalidate) { CControlUI::SetPos(rc, needInvalidate); }

CControlUI* CMenuElementUI::FindControl(FINDCONTROLPROC proc, void* data, UINT flags) {
    // With one of these flags the search stops at the row itself, because its children are shown
    // in another window. Other searches still go down into the children.
    if ((flags & (UIFIND_HITTEST | UIFIND_VISIBLE | UIFIND_ENABLED)) != 0) {
        return CControlUI::FindControl(proc, data, flags);
    }
    return CListContainerElementUI::FindControl(proc, data, flags);
}

// Paints the row alone and none of its children, in the order background, tick or icon, text,
// arrow. A separator draws its line and stops there.
bool CMenuElementUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI*) {
    if (!IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem) || !m_pManager) return true;
    const TListInfoUI* info = MenuInfo(this);
    const RECT& rc = m_rcItem;
    if (m_bLine) {
        int y = (rc.top + rc.bottom) / 2;
        CRenderEngine::DrawLine(hDC, RECT{rc.left + Scale(kIconLeft), y, rc.right - Scale(kIconLeft), y}, 1,
                                0xFFD0D0D0);
        return true;
    }
    // A disabled row gets no hot background. A back colour of 0 paints nothing, so what lies
    // beneath stays visible.
    if (m_core.m_bHot && IsEnabled() && info) CRenderEngine::DrawColor(hDC, rc, info->dwHotBkColor);
    else if (m_dwBackColor != 0) CRenderEngine::DrawColor(hDC, rc, m_dwBackColor);
    DWORD textColor = info ? (IsEnabled() ? (m_core.m_bHot ? info->dwHotTextColor : info->dwTextColor)
                                          : info->dwDisabledTextColor)
                           : 0xFF000000;
    int iconW = Scale(m_szIcon.cx);
    int iconH = Scale(m_szIcon.cy);
    int iconL = rc.left + Scale(kIconLeft);
    int iconT = (rc.top + rc.bottom - iconH) / 2;
    // The tick takes the icon's place, so a checked element does not show its icon. For a 16 by 16
    // pixel icon the points are (3,8), (6,12) and (12,4) from its corner.
    if (m_bChecked) {
        // A tick in the icon place.
        POINT tick[3] = {{iconL + iconW / 5, iconT + iconH / 2},
                         {iconL + iconW * 2 / 5, iconT + iconH * 3 / 4},
                         {iconL + iconW * 4 / 5, iconT + iconH / 4}};
        CRenderEngine::DrawPolyline(hDC, tick, 3, textColor, static_cast<float>(std::max(1, Scale(2))));
    } else if (!m_sIcon.empty()) {
        // The dest rectangle is given in layout units relative to the row, so the pixel offsets
        // are scaled back. At 150% the left margin of 4 is 6 pixels, and 6 * 100 / 150 gives 4
        // again. The icon size is already in layout units.
        int scale = m_pManager->GetDPIObj()->GetScale();
        auto unscale = [scale](int px) { return MulDiv(px, 100, scale); };
        RECT dest{unscale(iconL - rc.left), unscale(iconT - rc.top), unscale(iconL - rc.left) + m_szIcon.cx,
                  unscale(iconT - rc.top) + m_szIcon.cy};
        std::wstring modify = L"dest='" + FormatRect(dest) + L"'";
        DrawImage(hDC, m_sIcon, modify.c_str());
    }
    std::wstring text = GetText();
    if (!text.empty()) {
        RECT trc{rc.left + Scale(kTextLeft), rc.top, rc.right - Scale(kArrowRoom), rc.bottom};
        CRenderEngine::DrawText(hDC, trc, text, textColor, m_pManager->GetFont(info ? info->nFont : -1),
                                DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    if (HasSubMenu()) {
        int cx = rc.right - Scale(kArrowRoom / 2);
        int cy = (rc.top + rc.bottom) / 2;
        int h = Scale(4);
        // The fourth point repeats the first to close the outline. At 100% scale the triangle
        // spans from 13 to 9 pixels left of the row's right edge and is 8 high.
        POINT arrow[4] = {{cx - h / 2, cy - h}, {cx + h / 2, cy}, {cx - h / 2, cy + h}, {cx - h / 2, cy - h}};
        CRenderEngine::DrawPolyline(hDC, arrow, 4, textColor, 1.0f);
    }
    return true;
}

// ---- CMenuWnd ----

CMenuWnd::CMenuWnd() = default;

CMenuWnd::~CMenuWnd() {
    // The order matters: submenus show elements of the tree, so they close first, then this
    // window, and the tree is freed last. In a submenu window m_pMenuRoot is null and the delete
    // does nothing.
    CloseSubMenu();
    if (GetHWND()) DestroyWindow();
    delete m_pMenuRoot;
    m_pMenuRoot = nullptr;
}

CMenuWnd* CMenuWnd::Root() {
    CMenuWnd* m = this;
    while (m->m_pParentMenu) m = m->m_pParentMenu;
    return m;
}

// Submenu windows have no tree of their own, so the look and the items are always taken from the
// top of the chain.
CMenuUI* CMenuWnd::GetMenuUI() const {
    const CMenuWnd* m = this;
    while (m->m_pParentMenu) m = m->m_pParentMenu;
    return m->m_pMenuRoot;
}

// Searches the whole tree from whichever window of the chain it is called on. Null also when the
// name belongs to a control that is no menu element.
CMenuElementUI* CMenuWnd::FindMenuItem(const std::wstring& name) const {
    CMenuUI* root = GetMenuUI();
    if (!root || !root->GetManager()) return nullptr;
    CControlUI* c = root->GetManager()->FindSubControlByName(root, name);
    return c ? static_cast<CMenuElementUI*>(c->GetInterface(L"MenuElement")) : nullptr;
}

bool CMenuWnd::Init(CMenuElementUI* pOwner, const std::wstring& xml, POINT point, CPaintManagerUI* pMainPaintManager,
                    std::map<std::wstring, bool>* pMenuCheckInfo, DWORD dwAlignment) {
    if (GetHWND()) return false;
    m_pMainPm = pMainPaintManager;
    m_hWndOwner = pMainPaintManager ? pMainPaintManager->GetPaintWindow() : nullptr;
    m_pCheckInfo = pMenuCheckInfo;
    m_dwAlignment = dwAlignment;
    m_ptBase = point;
    m_pOwnerElement = pOwner;
    CContainerUI* source = pOwner;
    CPaintManagerUI& pm = GetPaintManager();
    // Without an owner element this is the root menu and xml is built into a new tree. With one,
    // it is a submenu showing that element's children, and xml is not used.
    if (!pOwner) {
        if (pMainPaintManager) pm.GetDPIObj()->SetScale(pMainPaintManager->GetDPIObj()->GetDPI());
        CDialogBuilder builder;
        CControlUI* root = builder.Create(xml, nullptr, nullptr, &pm);
        m_pMenuRoot = root ? static_cast<CMenuUI*>(root->GetInterface(L"Menu")) : nullptr;
        if (!m_pMenuRoot) {
            DuiTrace("menu: layout %ls has no Menu root\n", xml.size() > 64 ? L"(text)" : xml.c_str());
            // The layout was built but has the wrong root, so nothing else holds it yet. A failed
            // build gives null, which delete accepts.
            delete root;
            return false;
        }
        source = m_pMenuRoot;
    }
    HWND parent = m_pParentMenu ? m_pParentMenu->GetHWND() : m_hWndOwner;
    CPaintManagerUI* dpiFrom = m_pParentMenu ? &m_pParentMenu->GetPaintManager() : pMainPaintManager;
    // The size is provisional: ResizeMenu needs the opened body to measure the rows. If opening
    // fails, a tree already built stays in m_pMenuRoot for the destructor.
    if (!Open(parent, source, point, SIZE{dpiFrom ? dpiFrom->GetDPIObj()->Scale(kMinWidth) : kMinWidth, 10}, dpiFrom)) return false;
    if (m_pMenuRoot) {
        pm.InitControls(m_pMenuRoot, GetBody());
        // Checkable items take their state from the check table.
        if (m_pCheckInfo) {
            // Table entries that name no element, or one that is not checkable, are passed over
            // and stay in the table.
            for (auto& [name, checked] : *m_pCheckInfo) {
                if (CMenuElementUI* e = FindMenuItem(name)) {
                    if (e->IsCheckItem()) e->SetChecked(checked);
                }
            }
        }
    }
    // Applies to submenus too, since GetMenuUI reaches the root's tree. A colour of 0 keeps the
    // body's own.
    if (CMenuUI* menu = GetMenuUI()) {
        GetBody()->m_nDefaultItemHeight = menu->GetItemHeight();
        if (menu->GetBkColor() != 0) GetBody()->m_dwBkColor = menu->GetBkColor();
        if (menu->GetBorderColor() != 0) GetBody()->m_dwBorder = menu->GetBorderColor();
    }
    ResizeMenu();
    return true;
}

void CMenuWnd::ResizeMenu() {
    if (!GetHWND() || !GetBody()) return;
    CPopupBodyUI* body = GetBody();
    int width = body->Scale(kMinWidth);
    CMenuUI* menu = GetMenuUI();
    // A fixed width wins over the measured one, and longer texts are then cut. Otherwise the
    // widest row decides, never below the minimum.
    if (menu && menu->GetFixedWidth() > 0) {
        width = body->Scale(menu->GetFixedWidth());
    } else {
        for (CControlUI* c : body->Items()) {
            if (auto* e = static_cast<CMenuElementUI*>(c->GetInterface(L"MenuElement")))
                width = std::max(width, e->NeededWidth() + 2);
        }
    }
    int height = std::max(body->ContentHeight() + 2, 3);
    // With the right or bottom flag the base point is the menu's far edge: base x 500 and width
    // 133 give x 367.
    int x = (m_dwAlignment & eMenuAlignment_Right) != 0 ? m_ptBase.x - width : m_ptBase.x;
    int y = (m_dwAlignment & eMenuAlignment_Bottom) != 0 ? m_ptBase.y - height : m_ptBase.y;
    QScreen* screen = QGuiApplication::screenAt(QPoint(m_ptBase.x, m_ptBase.y));
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        QRect area = screen->availableGeometry();
        // QRect::right() is the last pixel inside, hence the + 1. On an area 1920 wide starting at
        // 0, a root menu at 1850 with width 133 would end at 1983, so it moves to 1787.
        if (x + width > area.right() + 1) {
            // A submenu that does not fit on the right opens on the parent's left.
            x = m_pParentMenu ? m_pParentMenu->GetWindowRect().left - width : area.right() + 1 - width;
        }
        if (y + height > area.bottom() + 1) y = area.bottom() + 1 - height;
        // The left and top limits come last, so a menu larger than the screen keeps its top left
        // corner visible.
        x = std::max(x, area.left());
        y = std::max(y, area.top());
    }
    SetWindowPos(x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    GetPaintManager().NeedUpdate();
    GetPaintManager().Invalidate();
}

void CMenuWnd::DestroyMenu() {
    // Works on a local list, so closing windows does not disturb the loop. Popups that are not
    // menus stay open, and each handle is checked because closing one menu may already have closed
    // another.
    std::vector<CPopupWnd*> open = CPopupWnd::OpenPopups();
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (auto* menu = dynamic_cast<CMenuWnd*>(*it)) {
            if (menu->GetHWND()) menu->DestroyWindow();
        }
    }
}

// Dismissing a submenu closes just that window, while dismissing the root closes all menus.
void CMenuWnd::OnDismiss() {
    if (m_pParentMenu) {
        DestroyWindow();
    } else {
        DestroyMenu();
    }
}

void CMenuWnd::OpenSubMenu(CMenuElementUI* element) {
    // Hovering over the same element again must not close and reopen its submenu.
    if (m_pSubMenu && m_pSubMenu->m_pOwnerElement == element && m_pSubMenu->GetHWND()) return;
    CloseSubMenu();
    QWidget* widget = GetWidget();
    if (!widget) return;
    const RECT& rc = element->GetPos();
    QPoint corner = widget->mapToGlobal(QPoint(rc.right, rc.top - 1));
    auto sub = std::make_unique<CMenuWnd>();
    // Has to be set before Init, which reads it to pick the parent window, the DPI source and the
    // tree, and to flip the submenu to the left at the screen edge.
    sub->m_pParentMenu = this;
    if (!sub->Init(element, L"", POINT{corner.x(), corner.y()}, m_pMainPm, m_pCheckInfo,
                   eMenuAlignment_Left | eMenuAlignment_Top)) {
        return;
    }
    m_pSubMenu = std::move(sub);
}

void CMenuWnd::CloseSubMenu() {
    if (!m_pSubMenu) return;
    // Released first, so a nested call during the closing finds no submenu and returns.
    CMenuWnd* sub = m_pSubMenu.release();
    sub->CloseSubMenu();
    if (sub->GetBody()) sub->GetBody()->SetHotItem(nullptr);
    if (sub->GetHWND()) sub->DestroyWindow();
    // The deletion runs later from the event loop, when this parent may be gone, so the link is
    // cut now.
    sub->m_pParentMenu = nullptr;
    // It may be handling the event that led here.
    QTimer::singleShot(0, QCoreApplication::instance(), [sub] { delete sub; });
}

void CMenuWnd::OnItemHover(CControlUI* item) {
    if (!item) return;  // between items: an open submenu stays
    auto* element = static_cast<CMenuElementUI*>(item->GetInterface(L"MenuElement"));
    if (element && element->IsEnabled() && element->HasSubMenu()) {
        OpenSubMenu(element);
    } else {
        CloseSubMenu();
    }
}

bool CMenuWnd::OnKey(int vk) {
    CPopupBodyUI* body = GetBody();
    if (!body) return false;
    // Left goes back one level; in the root menu the key is used up without effect.
    if (vk == VK_LEFT) {
        if (m_pParentMenu) DestroyWindow();
        return true;
    }
    if (vk == VK_RIGHT || vk == VK_RETURN) {
        CControlUI* hot = body->GetHotItem();
        auto* element = hot ? static_cast<CMenuElementUI*>(hot->GetInterface(L"MenuElement")) : nullptr;
        if (element && element->HasSubMenu()) {
            OpenSubMenu(element);
            // Makes a row of the new submenu hot, so the keyboard can go on from there.
            if (m_pSubMenu && m_pSubMenu->GetBody()) m_pSubMenu->GetBody()->MoveHot(1);
            return true;
        }
        // Right on an element without a submenu does nothing, while Enter goes on to the base
        // class.
        if (vk == VK_RIGHT) return true;
    }
    return CPopupWnd::OnKey(vk);
}

void CMenuWnd::OnItemClick(CControlUI* item) {
    auto* element = static_cast<CMenuElementUI*>(item->GetInterface(L"MenuElement"));
    if (!element || !element->IsEnabled() || element->IsLine()) return;
    if (element->HasSubMenu()) {
        OpenSubMenu(element);
        return;
    }
    if (element->IsCheckItem()) {
        // Toggled before the command is filled in, so bChecked carries the new state. The table
        // gains an entry if the name was not in it.
        element->SetChecked(!element->GetChecked());
        if (m_pCheckInfo) (*m_pCheckInfo)[element->GetName()] = element->GetChecked();
    }
    // Allocated on the heap because the posted message is handled after this method returns. Once
    // the post succeeds the receiver has to free it; if it fails, it is freed here. The texts are
    // copies, cut to their buffers, but lParam points into the menu tree and is valid only while
    // that tree lives.
    auto* cmd = new MenuCmd{};
    CopyBounded(cmd->szName, std::size(cmd->szName), element->GetName());
    CopyBounded(cmd->szUserData, std::size(cmd->szUserData), element->GetUserData());
    CopyBounded(cmd->szText, std::size(cmd->szText), element->GetText());
    cmd->bChecked = element->GetChecked() ? 1 : 0;
    HWND target = Root()->m_hWndOwner;
    if (!::PostMessage(target, WM_MENU_CLICK, reinterpret_cast<WPARAM>(cmd), reinterpret_cast<LPARAM>(element))) {
        delete cmd;
    }
    // Comes last, after everything needed from the element has been read.
    DestroyMenu();
}

}  // namespace DuiLib
