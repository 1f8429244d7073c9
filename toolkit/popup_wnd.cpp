/*
 * Pop-ups here show items that stay owned by the source container: the body stacks the visible
 * ones inside a one-pixel border, shifted up by the scroll offset, and turns pointer events into
 * hover and click callbacks. Open builds the body, creates the window, then adds it to a shared
 * list of open pop-ups, oldest first. While that list has entries, a filter on the application
 * watches presses, keys and activation. Keys go to the newest entry, and outside presses dismiss
 * the pop-ups from newest to oldest. Closing takes the window off the list, and the last one to go
 * stops the watching.
 */
#include "toolkit/popup_wnd.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "toolkit/list_ui.h"
#include "toolkit/paint_manager.h"
#include "toolkit/render_engine.h"

namespace DuiLib {

// ---- CPopupBodyUI ----

std::vector<CControlUI*> CPopupBodyUI::Items() const {
    // The list is built afresh on each call, so an item shown or hidden in the source counts from
    // the next layout, hit test or paint. The qualified call to GetItemAt bypasses any override in
    // the source's own class.
    std::vector<CControlUI*> items;
    if (!m_pSource) return items;
    for (int i = 0; i < m_pSource->GetCount(); ++i) {
        CControlUI* c = m_pSource->CContainerUI::GetItemAt(i);
        if (c && c->IsVisible()) items.push_back(c);
    }
    return items;
}

int CPopupBodyUI::ItemHeight(CControlUI* item) const {
    // Both heights are in layout units, so the choice is made before scaling: an item with fixed
    // height 0 takes the default of 22 units.
    int fixed = item->GetFixedHeight();
    return Scale(fixed > 0 ? fixed : m_nDefaultItemHeight);
}

int CPopupBodyUI::ContentHeight() const {
    int h = 0;
    for (CControlUI* c : Items()) h += ItemHeight(c);
    return h;
}

void CPopupBodyUI::LayoutItems() {
    // Item positions are real window coordinates with the scroll already taken off. With the
    // body's top at 100 and a scroll of 30, the first item starts at 71; if it is 22 high, the
    // second starts at 93.
    int y = m_rcItem.top + 1 - m_nScroll;
    for (CControlUI* c : Items()) {
        int h = ItemHeight(c);
        c->SetPos(RECT{m_rcItem.left + 1, y, m_rcItem.right - 1, y + h}, false);
        y += h;
    }
}

void CPopupBodyUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    LayoutItems();
}

CControlUI* CPopupBodyUI::ItemAt(POINT pt) const {
    // Items scrolled out of view keep rectangles beyond the body's edges, so a point outside the
    // body has to be refused before they are searched.
    if (!PtInRect(&m_rcItem, pt)) return nullptr;
    for (CControlUI* c : Items()) {
        const RECT& rc = c->GetPos();
        if (PtInRect(&rc, pt)) return c;
    }
    return nullptr;
}

// Moves the highlight and repaints, but doesn't call onHover. DoEvent does that itself, so a move
// made by the keyboard through MoveHot stays silent.
void CPopupBodyUI::SetHotItem(CControlUI* item) {
    if (item == m_pHot) return;
    if (IListItemUI* old = AsListItem(m_pHot)) old->SetHot(false);
    m_pHot = item;
    if (IListItemUI* now = AsListItem(m_pHot)) now->SetHot(true);
    Invalidate();
}

CControlUI* CPopupBodyUI::MoveHot(int step) {
    std::vector<CControlUI*> items;
    for (CControlUI* c : Items())
        if (c->IsEnabled()) items.push_back(c);
    if (items.empty()) return nullptr;
    auto it = std::find(items.begin(), items.end(), m_pHot);
    int n = static_cast<int>(items.size());
    // With no hot item among the enabled ones, a step down starts at the first and a step up at
    // the last. Otherwise n is added before the last remainder to keep the index from going
    // negative: with 3 items, index 0 and step -1 give (0 - 1 + 3) % 3 = 2.
    int i = it == items.end() ? (step > 0 ? 0 : n - 1)
                              : (static_cast<int>(it - items.begin()) + step % n + n) % n;
    CControlUI* next = items[static_cast<std::size_t>(i)];
    SetHotItem(next);
    // Positions are refreshed first because the distances below are measured from them. An item at
    // top 71 in a body at top 100 scrolls by 71 - 100 - 1 = -30, which puts it just under the
    // border.
    LayoutItems();
    const RECT& rc = next->GetPos();
    if (rc.top < m_rcItem.top + 1) ScrollBy(rc.top - m_rcItem.top - 1);
    else if (rc.bottom > m_rcItem.bottom - 1) ScrollBy(rc.bottom - m_rcItem.bottom + 1);
    return next;
}

void CPopupBodyUI::ScrollBy(int pixels) {
    // The 2 stands for the top and bottom border pixels. Ten items of 22 in a body 102 high leave
    // 220 + 2 - 102 = 120 pixels to scroll; content that fits leaves 0, which holds the offset at
    // 0.
    int room = std::max(0, ContentHeight() + 2 - (m_rcItem.bottom - m_rcItem.top));
    int next = std::clamp(m_nScroll + pixels, 0, room);
    if (next == m_nScroll) return;
    m_nScroll = next;
    LayoutItems();
    Invalidate();
}

bool CPopupBodyUI::DoPaint(HDC hDC, const RECT& rcPaint, CControlUI*) {
    if (!IntersectRect(&m_rcPaint, &rcPaint, &m_rcItem)) return true;
    CRenderEngine::DrawColor(hDC, m_rcItem, m_dwBkColor);
    // Laid out again before painting, as items may have been shown, hidden or resized in the
    // source since the last layout.
    LayoutItems();
    // Items are clipped to the area within the border, so a half-scrolled one can't paint over the
    // edge.
    RECT inner{m_rcItem.left + 1, m_rcItem.top + 1, m_rcItem.right - 1, m_rcItem.bottom - 1};
    RECT clip;
    if (IntersectRect(&clip, &inner, &rcPaint)) {
        hDC->save();
        hDC->setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
        for (CControlUI* c : Items()) {
            RECT tmp;
            const RECT& rc = c->GetPos();
            if (IntersectRect(&tmp, &rc, &clip)) c->Paint(hDC, clip, nullptr);
        }
        hDC->restore();
    }
    if (m_dwBorder != 0) CRenderEngine::DrawRect(hDC, m_rcItem, 1, m_dwBorder);
    return true;
}

void CPopupBodyUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEVENT_MOUSEMOVE:
        case UIEVENT_MOUSEENTER: {
            CControlUI* item = ItemAt(event.ptMouse);
            // A disabled item counts as no item: moving onto it clears the highlight and reports
            // null to onHover.
            if (item && !item->IsEnabled()) item = nullptr;
            if (item != m_pHot) {
                SetHotItem(item);
                if (onHover) onHover(item);
            }
            return;
        }
        // The hot item stays hot when the pointer leaves, so Enter can still choose it.
        case UIEVENT_MOUSELEAVE:
            return;
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK:
        case UIEVENT_RBUTTONDOWN:
            // Even a disabled item is remembered here; whether it may be clicked is decided on
            // release.
            m_pPressed = ItemAt(event.ptMouse);
            return;
        case UIEVENT_BUTTONUP:
        case UIEVENT_RBUTTONUP: {
            CControlUI* item = ItemAt(event.ptMouse);
            CControlUI* pressed = m_pPressed;
            // Cleared before the callback, because this object may no longer exist once onClick
            // returns.
            m_pPressed = nullptr;
            // Last: the handler may close the window that owns this body.
            if (item && item == pressed && item->IsEnabled() && onClick) onClick(item);
            return;
        }
        case UIEVENT_SCROLLWHEEL: {
            std::vector<CControlUI*> items = Items();
            // One wheel step is the height of the first visible item, or the default height when
            // there is none.
            int step = items.empty() ? Scale(m_nDefaultItemHeight) : ItemHeight(items.front());
            ScrollBy(event.wParam == SB_LINEUP ? -step : step);
            return;
        }
        default:
            break;
    }
    CControlUI::DoEvent(event);
}

// ---- pop-up windows ----

namespace {

// Holds plain pointers without owning them. The order matters: the last entry is the one that gets
// the keys.
std::vector<CPopupWnd*>& Popups() {
    static std::vector<CPopupWnd*> popups;
    return popups;
}

}  // namespace

// Watches the application's input while pop-ups are open: a press outside them, Escape, or
// the program losing the focus to another one dismisses them.
class CPopupTracker : public QObject {
public:
    static CPopupTracker* Get() {
        // Lives with the application (and is made again for a new one).
        static QPointer<CPopupTracker> tracker;
        // The tracker is a child of the application, so it is deleted with it and the QPointer
        // then reads null.
        if (!tracker) tracker = new CPopupTracker(QCoreApplication::instance());
        return tracker;
    }
    void Watch(bool on) {
        // Every Open asks for watching; this test keeps the filter from being installed again for
        // a second pop-up.
        if (on == m_bWatching || !QCoreApplication::instance()) return;
        m_bWatching = on;
        if (on) QCoreApplication::instance()->installEventFilter(this);
        else QCoreApplication::instance()->removeEventFilter(this);
    }

protected:
    // Runs before the event reaches its target. Returning true stops the event there, false lets
    // it go on.
    bool eventFilter(QObject* obj, QEvent* e) override {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                // Qt hands a press to the native window object before the widget, so the filter
                // waits for the widget.
                if (!obj->isWidgetType()) break;
                QWidget* top = static_cast<QWidget*>(obj)->window();
                // A press inside any open pop-up closes none of them, so a menu stays open while
                // its submenu is used.
                for (CPopupWnd* p : Popups())
                    if (p->GetWidget() == top) return false;
                QPoint global = static_cast<QMouseEvent*>(e)->globalPosition().toPoint();
                // Worked out before DismissAll, which can empty the list. An opener rectangle left
                // at its default is empty and contains no point, so it swallows nothing.
                bool swallow = false;
                for (CPopupWnd* p : Popups()) {
                    POINT pt{global.x(), global.y()};
                    if (PtInRect(&p->m_rcOpener, pt)) swallow = true;
                }
                DismissAll();
                return swallow;
            }
            case QEvent::KeyPress: {
                if (!obj->isWidgetType() || Popups().empty()) break;
                int key = static_cast<QKeyEvent*>(e)->key();
                if (key == Qt::Key_Escape) {
                    // Escape closes just the newest pop-up, so nested menus go one level per
                    // press.
                    Popups().back()->OnDismiss();
                    return true;
                }
                // Keys outside this set become 0 and go on to the focused widget, as do keys that
                // OnKey turns down.
                int vk = key == Qt::Key_Up       ? VK_UP
                         : key == Qt::Key_Down   ? VK_DOWN
                         : key == Qt::Key_Left   ? VK_LEFT
                         : key == Qt::Key_Right  ? VK_RIGHT
                         : (key == Qt::Key_Return || key == Qt::Key_Enter) ? VK_RETURN
                                                                          : 0;
                if (vk != 0) return Popups().back()->OnKey(vk);
                break;
            }
            case QEvent::WindowActivate: {
                // Another window of the program came up (a dialog, a message box): the
                // pop-ups go, as they do for another program. Their own windows and their
                // owners' do not count.
                if (!obj->isWidgetType() || !static_cast<QWidget*>(obj)->isWindow() || Popups().empty()) break;
                QWidget* activated = static_cast<QWidget*>(obj);
                for (CPopupWnd* p : Popups()) {
                    if (p->GetWidget() == activated) return false;
                    CWindowWnd* owner = CWindowWnd::FromHandle(p->GetOwner());
                    if (owner && owner->GetWidget() == activated) return false;
                }
                DismissAll();
                break;
            }
            case QEvent::ApplicationStateChange:
                // Another program took the focus (checked once the change has settled).
                if (obj == QCoreApplication::instance() && QGuiApplication::applicationState() != Qt::ApplicationActive) {
                    // The tracker is the timer's context, so the call is dropped if the tracker is
                    // deleted first.
                    QTimer::singleShot(0, this, [] {
                        if (QGuiApplication::applicationState() != Qt::ApplicationActive) DismissAll();
                    });
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    explicit CPopupTracker(QObject* parent) : QObject(parent) {}
    static void DismissAll() {
        // Works on a copy, since OnDismiss can change the list. Closing one pop-up may also close
        // or delete others, so each pointer is looked up in the live list before it is used.
        std::vector<CPopupWnd*> open = Popups();
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            auto& list = Popups();
            if (std::find(list.begin(), list.end(), *it) != list.end()) (*it)->OnDismiss();
        }
    }
    bool m_bWatching = false;
};

CPopupWnd::CPopupWnd() : m_pPm(new CPaintManagerUI) {}

// The window goes first, while the paint manager it uses still exists. Taking this object off the
// list again does no harm when OnNativeDestroyed has already done so.
CPopupWnd::~CPopupWnd() {
    if (GetHWND()) DestroyWindow();
    auto& list = Popups();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (list.empty()) CPopupTracker::Get()->Watch(false);
    delete m_pPm;
}

CPaintManagerUI& CPopupWnd::GetPaintManager() { return *m_pPm; }

std::vector<CPopupWnd*> CPopupWnd::OpenPopups() { return Popups(); }

bool CPopupWnd::Open(HWND owner, CContainerUI* source, POINT screenPt, SIZE size, CPaintManagerUI* dpiFrom) {
    // A pop-up that already has a window refuses a second Open. The size is passed to Create as
    // given, without measuring the content.
    if (GetHWND() || !source) return false;
    // The body and the scale must be ready before Create, because WM_CREATE attaches the body.
    // Without one, the handler would make a body with no source.
    m_pBody = new CPopupBodyUI(source);
    if (dpiFrom) m_pPm->GetDPIObj()->SetScale(dpiFrom->GetDPIObj()->GetDPI());
    if (!Create(owner, L"popup", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, screenPt.x, screenPt.y, size.cx,
                size.cy)) {
        return false;
    }
    Popups().push_back(this);
    CPopupTracker::Get()->Watch(true);
    // Shown without taking the focus, as a menu is: the owner keeps the keyboard (an open
    // edit included); Escape reaches the pop-up through the tracker.
    ShowWindow(true, false);
    return true;
}

bool CPopupWnd::OnKey(int vk) {
    if (!m_pBody) return false;
    switch (vk) {
        case VK_UP:
        case VK_DOWN:
            m_pBody->MoveHot(vk == VK_DOWN ? 1 : -1);
            return true;
        // Enter counts as used even when no item is hot, so it doesn't reach the owner. Left and
        // Right are turned down here and do go on.
        case VK_RETURN:
            // Last: choosing may close this window.
            if (CControlUI* hot = m_pBody->GetHotItem()) OnItemClick(hot);
            return true;
        default:
            return false;
    }
}

LRESULT CPopupWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_CREATE) {
        // The manager needs its window before the body is attached to it. The callbacks go through
        // virtual methods, so a derived class receives hovers and clicks by overriding them.
        m_pPm->Init(GetHWND(), GetWidget(), GetWindowClassName());
        BindPaintManager(m_pPm);
        if (!m_pBody) m_pBody = new CPopupBodyUI(nullptr);
        m_pBody->onHover = [this](CControlUI* item) { OnItemHover(item); };
        m_pBody->onClick = [this](CControlUI* item) { OnItemClick(item); };
        m_pPm->AttachDialog(m_pBody);
        return 0;
    }
    if (uMsg == WM_KEYDOWN && wParam == static_cast<WPARAM>(VK_ESCAPE)) {
        // Nothing of this object is touched after OnDismiss, which may destroy the window.
        OnDismiss();
        return 0;
    }
    LRESULT lRes = 0;
    if (m_pPm->GetPaintWindow() && m_pPm->MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

// Leaves the list first, so the tracker sends no more keys or dismissals to a window that is gone,
// then cuts the manager's ties to it.
void CPopupWnd::OnNativeDestroyed() {
    auto& list = Popups();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (list.empty()) CPopupTracker::Get()->Watch(false);
    BindPaintManager(nullptr);
    m_pPm->Detach();
}

}  // namespace DuiLib
