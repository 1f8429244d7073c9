/*
 * Runs the control tree of one window: messages enter MessageHandler, pass the filters and become
 * layout, painting or control events. Controls report back through SendNotify, which calls the
 * notifiers at once or queues the record for FireAsyncNotifies. Layout is lazy: NeedUpdate sets a
 * flag, and UpdateLayout acts on it before painting, mouse handling and tab moves. Focus, hover,
 * press, timers and names are bare pointers to controls, so ReapObjects has to run for a subtree
 * before its controls are freed. Timers and queued notifications arrive through a relay object,
 * which can outlive the manager.
 */
#include "toolkit/paint_manager.h"

#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QTimer>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

#include "platform/clock.h"
#include "toolkit/control_ui.h"
#include "toolkit/option_ui.h"
#include "toolkit/window_wnd.h"

namespace DuiLib {

namespace {

// Accepts the first control it is offered; the point passed as data is meant for the hit test of
// the tree search, not for this callback.
CControlUI* FindControlFromPoint(CControlUI* control, void*) { return control; }

Qt::CursorShape CursorShape(HCURSOR c) {
    switch (c) {
        case IDC_IBEAM: return Qt::IBeamCursor;
        case IDC_WAIT: return Qt::WaitCursor;
        case IDC_CROSS: return Qt::CrossCursor;
        case IDC_SIZENWSE: return Qt::SizeFDiagCursor;
        case IDC_SIZENESW: return Qt::SizeBDiagCursor;
        case IDC_SIZEWE: return Qt::SizeHorCursor;
        case IDC_SIZENS: return Qt::SizeVerCursor;
        case IDC_SIZEALL: return Qt::SizeAllCursor;
        case IDC_NO: return Qt::ForbiddenCursor;
        case IDC_HAND: return Qt::PointingHandCursor;
        default: return Qt::ArrowCursor;
    }
}

// Set only while DispatchMouse or DispatchKey runs, and null outside of them.
CPaintManagerUI* g_inputManager = nullptr;

// Marks the manager whose input is being handled, for ::SetCursor.
class InputScope {
public:
    // Keeps the previous manager, so input handled inside another window's input gives the outer
    // manager back on return.
    explicit InputScope(CPaintManagerUI* pm) : m_old(g_inputManager) { g_inputManager = pm; }
    ~InputScope() { g_inputManager = m_old; }
    InputScope(const InputScope&) = delete;
    InputScope& operator=(const InputScope&) = delete;

private:
    CPaintManagerUI* m_old;
};

}  // namespace

namespace detail {
CPaintManagerUI* CurrentInputManager() { return g_inputManager; }
}  // namespace detail

// ---- CDPI ----

void CDPI::SetScale(int dpi) {
    // A dpi of zero or less counts as 96. The scale is a percentage of 96: 120 gives 125 and 144
    // gives 150.
    if (dpi <= 0) dpi = 96;
    m_nDPI = dpi;
    m_nScale = MulDiv(dpi, 100, 96);
}

// Turns layout units into pixels: at 150 percent 24 becomes 36, and at 100 percent the value
// passes unchanged.
int CDPI::Scale(int value) const { return m_nScale == 100 ? value : MulDiv(value, m_nScale, 100); }

RECT CDPI::Scale(RECT rc) const { return RECT{Scale(rc.left), Scale(rc.top), Scale(rc.right), Scale(rc.bottom)}; }

SIZE CDPI::Scale(SIZE sz) const { return SIZE{Scale(sz.cx), Scale(sz.cy)}; }

POINT CDPI::Scale(POINT pt) const { return POINT{Scale(pt.x), Scale(pt.y)}; }

// ---- Window level ----

CPaintManagerUI::CPaintManagerUI() : m_pRelay(std::make_unique<QObject>()) {}

CPaintManagerUI::~CPaintManagerUI() {
    RemoveAllTimers();
    CControlUI* root = m_pRoot;
    // Cleared before the delete, so code that runs from the controls' destructors finds no root to
    // search or lay out.
    m_pRoot = nullptr;
    delete root;
    m_names.clear();
    if (m_pRelayDestroyed) {
        // Destroyed from inside one of the relay's callbacks: the relay is still delivering
        // it, so it goes later, and nothing queued on it runs any more.
        *m_pRelayDestroyed = true;
        QObject* relay = m_pRelay.release();
        QCoreApplication::removePostedEvents(relay);
        relay->deleteLater();
    }
}

void CPaintManagerUI::RunFromRelay(const std::function<void()>& fn) {
    // The local flag tells the code after fn whether the destructor ran meanwhile. The destructor
    // sets only the innermost flag, so a nested run hands the news to the outer one. Once the flag
    // is set, no member may be touched, not even to restore m_pRelayDestroyed.
    bool destroyed = false;
    bool* outer = m_pRelayDestroyed;
    m_pRelayDestroyed = &destroyed;
    CWindowWnd::DispatchFor(m_hWndPaint, fn);  // may delete this
    if (destroyed) {
        if (outer) *outer = true;
        return;
    }
    m_pRelayDestroyed = outer;
}

void CPaintManagerUI::Init(HWND hWnd, QWidget* widget, LPCTSTR name) {
    m_hWndPaint = hWnd;
    m_pWidget = widget;
    m_sName = name ? name : L"";
    if (m_pWidget) m_pWidget->setMouseTracking(true);
}

void CPaintManagerUI::Detach() {
    // The control tree and the names stay. Only the timers, queued notifications, widget and
    // capture go, after which GetClientSize uses the initial size.
    RemoveAllTimers();
    m_asyncNotify.clear();
    m_pWidget = nullptr;
    m_bMouseCapture = false;
}

SIZE CPaintManagerUI::GetClientSize() const {
    if (m_pWidget) return SIZE{m_pWidget->width(), m_pWidget->height()};
    // Lets layout and RenderToImage work without a widget.
    return m_DPI.Scale(m_szInitWindowSize);
}

void CPaintManagerUI::SetInitSize(int cx, int cy) {
    m_szInitWindowSize = SIZE{cx, cy};
    if (CWindowWnd* wnd = CWindowWnd::FromHandle(m_hWndPaint)) {
        // The window follows the initial size only while no root is attached; later calls merely
        // record it for the next change of scale.
        if (!m_pRoot) wnd->ResizeClient(m_DPI.Scale(cx), m_DPI.Scale(cy));
    }
}

void CPaintManagerUI::SetDPI(int dpi) {
    int oldScale = m_DPI.GetScale();
    m_DPI.SetScale(dpi);
    if (m_DPI.GetScale() == oldScale) return;
    if (CWindowWnd* wnd = CWindowWnd::FromHandle(m_hWndPaint)) {
        // A known initial size is scaled afresh, which keeps rounding from adding up over several
        // changes. Without one the present size is converted by the ratio of the scales: 400
        // pixels at 100 percent become 600 at 150.
        if (m_szInitWindowSize.cx > 0 && m_szInitWindowSize.cy > 0) {
            SIZE sz = m_DPI.Scale(m_szInitWindowSize);
            wnd->ResizeClient(sz.cx, sz.cy);
        } else if (m_pWidget) {
            wnd->ResizeClient(MulDiv(m_pWidget->width(), m_DPI.GetScale(), oldScale),
                              MulDiv(m_pWidget->height(), m_DPI.GetScale(), oldScale));
        }
    }
    NeedUpdate();
}

void CPaintManagerUI::AddFont(int id, const TFontInfo& info, bool isDefault) {
    m_fonts[id] = info;
    // While no default is set (a negative id), the added font becomes the default even without
    // isDefault.
    if (isDefault || m_nDefaultFont < 0) m_nDefaultFont = id;
    Invalidate();
}

const TFontInfo* CPaintManagerUI::GetFontInfo(int id) const {
    auto it = m_fonts.find(id);
    // An unknown id falls back to the default font. Null comes back only when that is missing too,
    // and GetFont then uses a default-constructed TFontInfo.
    if (it == m_fonts.end()) it = m_fonts.find(m_nDefaultFont);
    return it == m_fonts.end() ? nullptr : &it->second;
}

QFont CPaintManagerUI::GetFont(int id) const {
    static const TFontInfo builtin{};
    const TFontInfo* info = GetFontInfo(id);
    if (!info) info = &builtin;
    QFont font;
    if (!info->sFontName.empty()) font.setFamily(QString::fromStdWString(info->sFontName));
    // QFont accepts only pixel sizes above zero, hence the lower bound after scaling.
    font.setPixelSize(std::max(1, m_DPI.Scale(info->iSize)));
    font.setBold(info->bBold);
    font.setUnderline(info->bUnderline);
    font.setItalic(info->bItalic);
    return font;
}

void CPaintManagerUI::AddDefaultAttributeList(const std::wstring& controlName, const std::wstring& list) {
    std::wstring key = controlName;
    // Keys are lowercased here and in the lookup, so control names match in any letter case.
    for (auto& c : key) c = static_cast<wchar_t>(std::towlower(c));
    m_defaultAttributes[key] = list;
}

std::wstring CPaintManagerUI::GetDefaultAttributeList(const std::wstring& controlName) const {
    std::wstring key = controlName;
    for (auto& c : key) c = static_cast<wchar_t>(std::towlower(c));
    auto it = m_defaultAttributes.find(key);
    return it == m_defaultAttributes.end() ? std::wstring() : it->second;
}

// ---- Control tree ----

bool CPaintManagerUI::AttachDialog(CControlUI* root) {
    // From here on the manager owns the root: the destructor, or a later call with another root,
    // deletes it. A null root changes nothing.
    if (!root) return false;
    // Focus is dropped while the old tree is still alive, because the losing control is sent an
    // event and a notification.
    SetFocus(nullptr, false);
    m_pEventHover = m_pEventClick = m_pEventKey = nullptr;
    if (m_pRoot && m_pRoot != root) {
        CControlUI* old = m_pRoot;
        m_pRoot = nullptr;
        delete old;
    }
    m_pRoot = root;
    NeedUpdate();
    // The manager is set and the names are collected before Init runs, so a control can look up
    // others by name from its Init.
    bool ok = InitControls(root, nullptr);
    root->Init();
    return ok;
}

void CPaintManagerUI::CollectNames(CControlUI* control) {
    // The callback returns null each time, so the search goes on through the whole subtree. A
    // control already listed under its name is skipped, which lets the same subtree be initialised
    // more than once.
    control->FindControl(
        [](CControlUI* c, void* data) -> CControlUI* {
            auto* self = static_cast<CPaintManagerUI*>(data);
            std::wstring name = c->GetName();
            if (!name.empty()) {
                auto range = self->m_names.equal_range(name);
                bool known = false;
                for (auto it = range.first; it != range.second; ++it) known = known || it->second == c;
                if (!known) self->m_names.emplace(name, c);
            }
            return nullptr;
        },
        this, UIFIND_ALL);
}

bool CPaintManagerUI::InitControls(CControlUI* control, CControlUI* parent) {
    if (!control) return false;
    // Without a parent argument the control keeps the parent it has.
    control->SetManager(this, parent ? parent : control->GetParent(), true);
    CollectNames(control);
    NeedUpdate();
    return true;
}

void CPaintManagerUI::ReapObjects(CControlUI* control) {
    if (!control) return;
    // Walks the subtree, so it must run while the controls still exist. Focus, hover and press are
    // cleared without sending events. Option groups are not touched here, as an option removes
    // itself from its group.
    control->FindControl(
        [](CControlUI* c, void* data) -> CControlUI* {
            auto* self = static_cast<CPaintManagerUI*>(data);
            if (self->m_pFocus == c) self->m_pFocus = nullptr;
            if (self->m_pEventHover == c) self->m_pEventHover = nullptr;
            if (self->m_pEventClick == c) {
                self->m_pEventClick = nullptr;
                self->ReleaseCapture();
            }
            if (self->m_pEventKey == c) self->m_pEventKey = nullptr;
            self->KillTimer(c);
            // Compares pointers rather than names, so the entry is found under whatever name it
            // was stored.
            for (auto it = self->m_names.begin(); it != self->m_names.end();) {
                it = (it->second == c) ? self->m_names.erase(it) : std::next(it);
            }
            auto& q = self->m_asyncNotify;
            // A queued notification would otherwise reach the notifiers with a sender that no
            // longer exists.
            q.erase(std::remove_if(q.begin(), q.end(), [c](const TNotifyUI& m) { return m.pSender == c; }), q.end());
            return nullptr;
        },
        this, UIFIND_ALL);
}

void CPaintManagerUI::RenameControl(CControlUI* control, const std::wstring& oldName) {
    // Several controls may share a name, so only this control's entry is removed. GetName must
    // already return the new name when this is called.
    auto range = m_names.equal_range(oldName);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == control) {
            m_names.erase(it);
            break;
        }
    }
    std::wstring name = control->GetName();
    if (!name.empty()) m_names.emplace(name, control);
}

CControlUI* CPaintManagerUI::FindControl(const std::wstring& name) const {
    // When several controls share the name, do not rely on which of them comes back;
    // FindSubControlByName can narrow the search to a parent.
    auto it = m_names.find(name);
    return it == m_names.end() ? nullptr : it->second;
}

void CPaintManagerUI::TraceWrongControlType(const CControlUI* control, const std::wstring& name) {
    DuiTrace("FindControlAs: control \"%ls\" is a %ls, not the class asked for\n", name.c_str(), control->GetClass());
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
    if (!m_pRoot) return nullptr;
    return m_pRoot->FindControl(&FindControlFromPoint, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* parent, const std::wstring& name) const {
    if (!parent) parent = m_pRoot;
    if (!parent) return nullptr;
    std::wstring n = name;
    return parent->FindControl(
        [](CControlUI* c, void* data) -> CControlUI* {
            return c->GetName() == *static_cast<std::wstring*>(data) ? c : nullptr;
        },
        &n, UIFIND_ALL);
}

CControlUI* CPaintManagerUI::FindSubControlByPoint(CControlUI* parent, POINT pt) const {
    if (!parent) parent = m_pRoot;
    if (!parent) return nullptr;
    return parent->FindControl(&FindControlFromPoint, &pt, UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

CControlUI* CPaintManagerUI::FindSubControlByClass(CControlUI* parent, LPCTSTR className, int index) {
    if (!parent) parent = m_pRoot;
    if (!parent) return nullptr;
    struct Query {
        LPCTSTR cls;
        int index;
    } q{className, index};
    return parent->FindControl(
        [](CControlUI* c, void* data) -> CControlUI* {
            auto* query = static_cast<Query*>(data);
            if (!NameIs(c->GetClass(), query->cls)) return nullptr;
            // The index counts matches of the class from 0, and the decrement runs only on a
            // match. With index 2 the first two matches see 2 and 1, and the third sees 0 and is
            // returned.
            return query->index-- == 0 ? c : nullptr;
        },
        &q, UIFIND_ALL);
}

// ---- Focus, capture, cursor ----

void CPaintManagerUI::SetFocus(CControlUI* control, bool focusWnd) {
    if (control == m_pFocus) return;
    if (focusWnd && m_pWidget && control && !m_pWidget->hasFocus()) m_pWidget->setFocus(Qt::OtherFocusReason);
    if (m_pFocus) {
        CControlUI* old = m_pFocus;
        // Cleared before the event goes out, so a handler that calls SetFocus does not make the
        // old control lose the focus twice.
        m_pFocus = nullptr;
        SendEvent(old, UIEVENT_KILLFOCUS, m_ptLastMousePos);
        SendNotify(old, DUI_MSGTYPE_KILLFOCUS);
    }
    // A null, hidden or disabled control, or one of another manager, leaves the window with no
    // focused control, since the old one has already lost it.
    if (control && control->GetManager() == this && control->IsVisible() && control->IsEnabled()) {
        m_pFocus = control;
        SendEvent(control, UIEVENT_SETFOCUS, m_ptLastMousePos);
        // The event handler may have moved the focus on, and then this control sends no
        // notification.
        if (m_pFocus == control) SendNotify(control, DUI_MSGTYPE_SETFOCUS);
    }
}

bool CPaintManagerUI::SetNextTabControl(bool forward) {
    if (!m_pRoot) return false;
    UpdateLayout();
    std::vector<CControlUI*> stops;
    m_pRoot->FindControl(
        [](CControlUI* c, void* data) -> CControlUI* {
            if ((c->GetControlFlags() & UIFLAG_TABSTOP) != 0 && c->IsKeyboardEnabled()) {
                static_cast<std::vector<CControlUI*>*>(data)->push_back(c);
            }
            return nullptr;
        },
        &stops, UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST);
    if (stops.empty()) return false;
    auto it = std::find(stops.begin(), stops.end(), m_pFocus);
    std::size_t next;
    // Without a focused stop, forward starts at the first and backward at the last. Otherwise the
    // index wraps: with three stops, 2 goes forward to 0, and 0 goes back to (0 + 3 - 1) % 3 = 2.
    // Adding the size first keeps the unsigned value from running below zero.
    if (it == stops.end()) {
        next = forward ? 0 : stops.size() - 1;
    } else {
        std::size_t i = static_cast<std::size_t>(it - stops.begin());
        next = forward ? (i + 1) % stops.size() : (i + stops.size() - 1) % stops.size();
    }
    SetFocus(stops[next]);
    return true;
}

// Qt already sends every mouse event to the widget that got the press until the release,
// so capture is the manager's own state: the pressed control gets the moves and the
// release wherever the pointer is.
void CPaintManagerUI::SetCapture() { m_bMouseCapture = true; }

void CPaintManagerUI::ReleaseCapture() { m_bMouseCapture = false; }

void CPaintManagerUI::SetCursorShape(HCURSOR cursor) {
    m_hCursor = cursor;
    if (m_pWidget) m_pWidget->setCursor(QCursor(CursorShape(cursor)));
}

// ---- Timers ----

bool CPaintManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapse) {
    if (!control) return false;
    // Setting an id again replaces its timer, so a control has at most one timer for each id.
    KillTimer(control, id);
    auto* timer = new QTimer(m_pRelay.get());
    auto real = platform::CurrentClock().RealDuration(elapse);
    // At least 1 ms, since a QTimer with interval zero fires on every pass of the event loop.
    timer->setInterval(std::max<int>(1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(real).count())));
    // The relay is both the timer's parent and the context of the connection, so the lambda with
    // its captured this cannot run once the relay is gone.
    QObject::connect(timer, &QTimer::timeout, m_pRelay.get(),
                     [this, control, id] { RunFromRelay([this, control, id] { OnTimer(control, id); }); });
    m_timers.push_back(TimerInfo{control, id, timer});
    timer->start();
    return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* control, UINT id) {
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->control == control && it->id == id) {
            it->timer->stop();
            // The call may come from within this timer's own timeout signal, where deleting the
            // sender at once would be an error; deleteLater waits for the event loop.
            it->timer->deleteLater();
            m_timers.erase(it);
            return true;
        }
    }
    return false;
}

void CPaintManagerUI::KillTimer(CControlUI* control) {
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->control == control) {
            it->timer->stop();
            it->timer->deleteLater();
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
}

void CPaintManagerUI::RemoveAllTimers() {
    for (auto& t : m_timers) {
        t.timer->stop();
        t.timer->deleteLater();
    }
    m_timers.clear();
}

void CPaintManagerUI::OnTimer(CControlUI* control, UINT id) {
    // The control pointer is only compared until a matching entry proves the timer is still
    // registered, because a killed timer may belong to a control that is gone.
    bool live = std::any_of(m_timers.begin(), m_timers.end(),
                            [&](const TimerInfo& t) { return t.control == control && t.id == id; });
    if (!live) return;
    SendEvent(control, UIEVENT_TIMER, m_ptLastMousePos, id, 0);
}

// ---- Notifications ----

void CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
    if (notifier && std::find(m_notifiers.begin(), m_notifiers.end(), notifier) == m_notifiers.end()) {
        m_notifiers.push_back(notifier);
    }
}

void CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
    m_notifiers.erase(std::remove(m_notifiers.begin(), m_notifiers.end(), notifier), m_notifiers.end());
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg, bool async) {
    msg.ptMouse = m_ptLastMousePos;
    msg.dwTimestamp = GetTickCount();
    // A virtual window set by the caller wins; otherwise the sender's is used. CNotifyPump chooses
    // the page by this name.
    if (msg.pSender && msg.sVirtualWnd.empty()) msg.sVirtualWnd = msg.pSender->GetVirtualWnd();
    if (async) {
        // The queued copy passes through SendNotify again on delivery, so receivers see the mouse
        // position and time of that moment, not of the queuing.
        m_asyncNotify.push_back(msg);
        // Each queued message starts its own single shot; the first to run empties the queue and
        // the later ones find nothing to do.
        QTimer::singleShot(0, m_pRelay.get(), [this] { RunFromRelay([this] { FireAsyncNotifies(); }); });
        return;
    }
    // Looping over a copy lets a notifier change the list. One removed meanwhile is skipped by the
    // check below, and one added meanwhile waits for the next notification.
    std::vector<INotifyUI*> notifiers = m_notifiers;
    for (INotifyUI* n : notifiers) {
        if (std::find(m_notifiers.begin(), m_notifiers.end(), n) != m_notifiers.end()) n->Notify(msg);
    }
}

void CPaintManagerUI::SendNotify(CControlUI* control, LPCTSTR type, WPARAM wParam, LPARAM lParam, bool async) {
    TNotifyUI msg;
    msg.sType = type ? type : L"";
    msg.pSender = control;
    msg.wParam = wParam;
    msg.lParam = lParam;
    SendNotify(msg, async);
}

void CPaintManagerUI::FireAsyncNotifies() {
    // A nested call returns at once, because the outer loop goes on until the queue is empty and
    // so also delivers what handlers add.
    if (m_bFiringAsync) return;
    m_bFiringAsync = true;
    while (!m_asyncNotify.empty()) {
        TNotifyUI msg = m_asyncNotify.front();
        // Taken off the queue before it is sent, so handlers are free to append to the queue or
        // have entries removed.
        m_asyncNotify.erase(m_asyncNotify.begin());
        SendNotify(msg, false);
    }
    m_bFiringAsync = false;
}

void CPaintManagerUI::AddOptionGroup(const std::wstring& group, COptionUI* option) {
    auto& members = m_optionGroups[group];
    if (std::find(members.begin(), members.end(), option) == members.end()) members.push_back(option);
}

void CPaintManagerUI::RemoveOptionGroup(const std::wstring& group, COptionUI* option) {
    auto it = m_optionGroups.find(group);
    if (it == m_optionGroups.end()) return;
    auto& members = it->second;
    members.erase(std::remove(members.begin(), members.end(), option), members.end());
    // An emptied group is dropped, so unused names do not pile up in the map.
    if (members.empty()) m_optionGroups.erase(it);
}

std::vector<COptionUI*> CPaintManagerUI::GetOptionGroup(const std::wstring& group) const {
    auto it = m_optionGroups.find(group);
    return it == m_optionGroups.end() ? std::vector<COptionUI*>() : it->second;
}

void CPaintManagerUI::AddMessageFilter(IMessageFilterUI* filter) {
    if (filter && std::find(m_filters.begin(), m_filters.end(), filter) == m_filters.end()) {
        m_filters.push_back(filter);
    }
}

void CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* filter) {
    m_filters.erase(std::remove(m_filters.begin(), m_filters.end(), filter), m_filters.end());
}

// ---- Painting and layout ----

void CPaintManagerUI::Invalidate() {
    if (m_pWidget) m_pWidget->update();
}

void CPaintManagerUI::Invalidate(const RECT& rc) {
    if (m_pWidget && !IsRectEmpty(&rc)) m_pWidget->update(QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top));
}

void CPaintManagerUI::NeedUpdate() {
    m_bUpdateNeeded = true;
    Invalidate();
}

void CPaintManagerUI::UpdateLayout() {
    // Callers run this before they rely on control positions; it costs nothing when no layout is
    // pending.
    if (!m_bUpdateNeeded || !m_pRoot) return;
    SIZE client = GetClientSize();
    m_pRoot->SetPos(RECT{0, 0, client.cx, client.cy}, false);
    // Cleared after SetPos, so a NeedUpdate raised by the controls during the layout counts as met
    // and does not start another round.
    m_bUpdateNeeded = false;
    Invalidate();
}

void CPaintManagerUI::PaintTo(HDC hDC, const RECT& rcPaint) {
    // Areas that no control paints show this white ground.
    hDC->fillRect(QRect(rcPaint.left, rcPaint.top, rcPaint.right - rcPaint.left, rcPaint.bottom - rcPaint.top),
                  Qt::white);
    if (m_pRoot) m_pRoot->Paint(hDC, rcPaint, nullptr);
}

QImage CPaintManagerUI::RenderToImage() {
    UpdateLayout();
    SIZE client = GetClientSize();
    // An empty client area still yields an image of 1 by 1, since a QPainter cannot work on a null
    // QImage.
    QImage image(std::max<LONG>(1, client.cx), std::max<LONG>(1, client.cy), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    PaintTo(&painter, RECT{0, 0, client.cx, client.cy});
    painter.end();
    return image;
}

void CPaintManagerUI::ShowToolTip(POINT clientPt, int globalX, int globalY) {
    UpdateLayout();
    CControlUI* c = FindControl(clientPt);
    std::wstring tip = c ? c->GetToolTip() : L"";
    // A tip left over from another control must be hidden when the one under the pointer has none.
    if (tip.empty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(QPoint(globalX, globalY), QString::fromStdWString(tip), m_pWidget);
}

// ---- The event entry point ----

void CPaintManagerUI::SendEvent(CControlUI* control, int type, POINT pt, WPARAM wParam, LPARAM lParam, wchar_t key) {
    if (!control) return;
    TEventUI event;
    event.Type = type;
    event.pSender = control;
    event.dwTimestamp = GetTickCount();
    event.ptMouse = pt;
    event.chKey = key;
    event.wKeyState = m_wKeyState;
    event.wParam = wParam;
    event.lParam = lParam;
    // The control handles the event before this returns, so focus, hover, press and even the tree
    // may differ afterwards; callers check their pointers again.
    control->Event(event);
}

void CPaintManagerUI::DispatchMouse(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    InputScope scope(this);
    // The coordinates are signed: a drag past the left or top edge of the window gives negative
    // values.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    UpdateLayout();
    switch (uMsg) {
        case WM_MOUSEMOVE: {
            m_ptLastMousePos = pt;
            CControlUI* hover = FindControl(pt);
            // While a control is pressed the cursor is left alone, so it does not change as a drag
            // passes over other controls.
            if (!m_pEventClick) {
                if (hover && (hover->GetControlFlags() & UIFLAG_SETCURSOR) != 0) {
                    SendEvent(hover, UIEVENT_SETCURSOR, pt, wParam, lParam);
                } else {
                    SetCursorShape(hover ? hover->GetCursor() : IDC_ARROW);
                }
            }
            if (hover != m_pEventHover) {
                CControlUI* old = m_pEventHover;
                // Updated before the leave event, whose handler may remove the new hover control.
                // ReapObjects then clears the pointer, and the test before the enter event fails.
                m_pEventHover = hover;
                if (old) SendEvent(old, UIEVENT_MOUSELEAVE, pt, wParam, lParam);
                if (hover && m_pEventHover == hover) SendEvent(hover, UIEVENT_MOUSEENTER, pt, wParam, lParam);
            }
            // A pressed control receives the moves even when the pointer is over another one or
            // outside the window.
            if (m_pEventClick) {
                SendEvent(m_pEventClick, UIEVENT_MOUSEMOVE, pt, wParam, lParam);
            } else if (m_pEventHover) {
                SendEvent(m_pEventHover, UIEVENT_MOUSEMOVE, pt, wParam, lParam);
            }
            break;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            m_ptLastMousePos = pt;
            CControlUI* control = FindControl(pt);
            RECT caption = m_DPI.Scale(m_rcCaption);
            SIZE client = GetClientSize();
            // The caption's right value is an inset from the client's right edge, while bottom is
            // a height from the top. At 100 percent {0, 0, 0, 32} covers the top 32 pixels over
            // the full width.
            bool inCaption = pt.x >= caption.left && pt.x < client.cx - caption.right && pt.y >= caption.top &&
                             pt.y < caption.bottom;
            bool interactive = control && (control->GetControlFlags() & (UIFLAG_TABSTOP | UIFLAG_SETCURSOR)) != 0;
            // A single press on the caption, away from interactive controls, moves the window. If
            // the platform declines the move, the press goes on as an ordinary one.
            if (inCaption && !interactive && uMsg == WM_LBUTTONDOWN && m_pWidget && m_pWidget->windowHandle()) {
                if (m_pWidget->windowHandle()->startSystemMove()) break;
            }
            if (!control || control->GetManager() != this) break;
            m_pEventClick = control;
            control->SetFocus();
            SetCapture();
            // SetFocus runs handlers that may remove the control; ReapObjects clears m_pEventClick
            // then, and no press is sent to it.
            if (m_pEventClick == control) {
                SendEvent(control, uMsg == WM_LBUTTONDBLCLK ? UIEVENT_DBLCLICK : UIEVENT_BUTTONDOWN, pt, wParam,
                          lParam);
            }
            break;
        }
        case WM_LBUTTONUP: {
            m_ptLastMousePos = pt;
            ReleaseCapture();
            CControlUI* control = m_pEventClick;
            // Cleared before the event, so the handler already sees the press as over. The release
            // goes to the control that got the press, wherever the pointer is now.
            m_pEventClick = nullptr;
            if (control) SendEvent(control, UIEVENT_BUTTONUP, pt, wParam, lParam);
            break;
        }
        case WM_RBUTTONDOWN: {
            m_ptLastMousePos = pt;
            CControlUI* control = FindControl(pt);
            if (!control || control->GetManager() != this) break;
            control->SetFocus();
            SendEvent(control, UIEVENT_RBUTTONDOWN, pt, wParam, lParam);
            break;
        }
        case WM_RBUTTONUP: {
            m_ptLastMousePos = pt;
            CControlUI* control = FindControl(pt);
            if (!control || control->GetManager() != this) break;
            SendEvent(control, UIEVENT_RBUTTONUP, pt, wParam, lParam);
            // The release handler may have changed the tree, so the control under the pointer is
            // looked up again.
            if (CControlUI* again = FindControl(pt)) SendEvent(again, UIEVENT_CONTEXTMENU, pt, wParam, lParam);
            break;
        }
        case WM_MOUSEWHEEL: {
            int delta = static_cast<short>(HIWORD(wParam));
            CControlUI* control = FindControl(pt);
            if (!control || delta == 0) break;
            // One step for each full WHEEL_DELTA (120), and at least one: 240 gives two steps, and
            // a fine movement of 30 still gives one.
            int steps = std::max(1, std::abs(delta) / WHEEL_DELTA);
            for (int i = 0; i < steps; ++i) {
                // Looked up again for each step, since scrolling can bring another control under
                // the pointer or remove the last one.
                control = FindControl(pt);
                if (!control) break;
                SendEvent(control, UIEVENT_SCROLLWHEEL, pt, delta > 0 ? SB_LINEUP : SB_LINEDOWN, delta);
            }
            break;
        }
        case WM_MOUSELEAVE: {
            // During a press the hover control is kept, as the pointer may leave the window and
            // come back within one drag.
            if (m_pEventHover && !m_pEventClick) {
                CControlUI* old = m_pEventHover;
                m_pEventHover = nullptr;
                SendEvent(old, UIEVENT_MOUSELEAVE, m_ptLastMousePos, wParam, lParam);
            }
            break;
        }
        default:
            break;
    }
}

void CPaintManagerUI::DispatchKey(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    InputScope scope(this);
    // A Tab press moves the focus, backwards with Shift, and is not passed to the focused control
    // even when there is no tab stop.
    if (uMsg == WM_KEYDOWN && wParam == static_cast<WPARAM>(VK_TAB)) {
        SetNextTabControl((m_wKeyState & MK_SHIFT) == 0);
        return;
    }
    if (!m_pFocus) return;
    int type = uMsg == WM_KEYDOWN ? UIEVENT_KEYDOWN : uMsg == WM_KEYUP ? UIEVENT_KEYUP : UIEVENT_CHAR;
    m_pEventKey = m_pFocus;
    SendEvent(m_pFocus, type, m_ptLastMousePos, wParam, lParam, static_cast<wchar_t>(wParam));
    m_pEventKey = nullptr;
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    // A true result means the message is done and lRes is its answer; false leaves further
    // handling to the caller, even where some work was done here, as for WM_SIZE.
    lRes = 0;
    std::vector<IMessageFilterUI*> filters = m_filters;
    for (IMessageFilterUI* f : filters) {
        // A filter removed by an earlier one sees nothing more.
        if (std::find(m_filters.begin(), m_filters.end(), f) == m_filters.end()) continue;
        bool handled = false;
        LRESULT r = f->MessageHandler(uMsg, wParam, lParam, handled);
        if (handled) {
            lRes = r;
            return true;
        }
    }
    switch (uMsg) {
        case WM_PAINT: {
            if (!m_pWidget) return true;
            // A QPainter may draw on a widget only inside that widget's paint event, so a WM_PAINT
            // from elsewhere just schedules one.
            if (!m_bInPaintEvent) {
                Invalidate();
                return true;
            }
            UpdateLayout();
            QPainter painter(m_pWidget);
            QRect r = m_pWidget->rect();
            // QRect's right and bottom are inclusive while RECT's are exclusive: a width of 200
            // gives a right of 199, hence the added 1.
            PaintTo(&painter, RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
            return true;
        }
        case WM_SIZE:
            NeedUpdate();
            return false;
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MOUSEWHEEL:
        case WM_MOUSELEAVE:
            DispatchMouse(uMsg, wParam, lParam);
            return true;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
            DispatchKey(uMsg, wParam, lParam);
            return true;
        case WM_KILLFOCUS:
            // The release may never arrive once the window loses the focus, so the press is
            // dropped here without a button-up event.
            if (m_pEventClick) {
                ReleaseCapture();
                m_pEventClick = nullptr;
            }
            return false;
        default:
            return false;
    }
}

}  // namespace DuiLib
