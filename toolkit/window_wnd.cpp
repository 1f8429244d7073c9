/*
 * Implements windows with Win32 behaviour on top of Qt widgets. CNativeWnd turns Qt events into
 * messages for SendMessage, while posted messages travel as CPostedEvent objects to the window's
 * CMsgReceiver and on to DispatchPosted. Both paths end in the virtual HandleMessage, whose
 * default is DefWindowProc. A window may be destroyed inside its own handler, so a depth counter
 * puts OnFinalMessage, which may delete the object, off until the outermost dispatch has returned.
 * ShowModal runs nested event loops kept on shared stacks, and RunOnUiThread lets worker threads
 * run a function on the user-interface thread and wait for it.
 */
#include "toolkit/window_wnd.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include "platform/clock.h"
#include "platform/messaging.h"
#include "toolkit/dui_trace.h"
#include "toolkit/paint_manager.h"

namespace DuiLib {

namespace {

// Maps live handles to their objects, from Create until DestroyWindow. It has no lock, so lookups
// belong on the user-interface thread. Being a local static, it is built on first use, whatever
// the order of static initialisation.
std::unordered_map<HWND, CWindowWnd*>& Windows() {
    static std::unordered_map<HWND, CWindowWnd*> windows;
    return windows;
}

// Holds the running event loops with the innermost at the back, which is the one PostQuit ends.
std::vector<QEventLoop*>& Loops() {
    static std::vector<QEventLoop*> loops;
    return loops;
}

// The running ShowModal loops, outermost first: whether the window has gone, and the work
// put off until the loop has returned.
struct ModalLoop {
    // Points to the QEventLoop in the same ShowModal frame as this record; DestroyWindow compares
    // it with the window's own loop to find the record to mark closed.
    QEventLoop* loop;
    bool closed = false;
    std::vector<std::function<void()>> after;
};
std::vector<ModalLoop*>& ModalLoops() {
    static std::vector<ModalLoop*> loops;
    return loops;
}

// Stays set until ClearQuit, so a quit asked for while no loop runs is still seen by a later
// ShowModal.
bool g_quitPending = false;
int g_quitCode = 0;

// Taken from Qt's own registry, so the number cannot clash with another event type registered in
// the same way.
const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::registerEventType());

// Every post from another thread publishes what the poster wrote before it (the event, the
// record its lParam carries) through this counter, and delivery reads it first. Qt's own
// queue orders them too, but not in a way a thread checker can see.
std::atomic<unsigned> g_postsPublished{0};

// A posted message on its way to a window. One that is never delivered (its window was
// destroyed first, or the application ended) is handed to the program's discard handler
// when Qt deletes it, so a record it carries is not lost.
class CPostedEvent : public QEvent {
public:
    CPostedEvent(UINT m, WPARAM w, LPARAM l) : QEvent(kPostedMessage), msg(m), wParam(w), lParam(l) {}
    ~CPostedEvent() override {
        if (delivered) return;
        // Pairs with the release in CWndTarget::Post, so the discard handler sees the record
        // behind lParam as the posting thread left it.
        g_postsPublished.load(std::memory_order_acquire);
        platform::DiscardMessage(msg, wParam, lParam);
    }
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool delivered = false;
};

// Packs the buttons held and the Shift and Control keys into the MK_ bits of a mouse message. Left
// button with Shift gives MK_LBUTTON | MK_SHIFT; other buttons and modifiers leave no trace.
WPARAM MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    WPARAM mk = 0;
    if (buttons & Qt::LeftButton) mk |= MK_LBUTTON;
    if (buttons & Qt::RightButton) mk |= MK_RBUTTON;
    if (mods & Qt::ShiftModifier) mk |= MK_SHIFT;
    if (mods & Qt::ControlModifier) mk |= MK_CONTROL;
    return mk;
}

// Uses the same MK_ bits as MouseKeys but leaves the buttons out, as this value goes to the paint
// manager for key events too.
WORD KeyState(Qt::KeyboardModifiers mods) {
    WORD s = 0;
    if (mods & Qt::ShiftModifier) s |= MK_SHIFT;
    if (mods & Qt::ControlModifier) s |= MK_CONTROL;
    return s;
}

// The virtual-key code of a Qt key; 0 for keys without one.
int VirtualKey(int key) {
    // Letters, digits and function keys run in sequence on both sides, so the distance from the
    // first key carries over: Key_C is 2 after Key_A and gives 'C', Key_F5 gives VK_F1 + 4.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return VK_F1 + (key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Shift: return VK_SHIFT;
        case Qt::Key_Control: return VK_CONTROL;
        case Qt::Key_Alt: return VK_MENU;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Space: return VK_SPACE;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_End: return VK_END;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Insert: return VK_INSERT;
        case Qt::Key_Delete: return VK_DELETE;
        default: return 0;
    }
}

// Fractions are cut off, not rounded: a position of (10.7, 20.2) is sent as x 10 and y 20.
LPARAM ClientPoint(const QPointF& p) {
    return MAKELPARAM(static_cast<int>(p.x()), static_cast<int>(p.y()));
}

}  // namespace

// The native widget of a window: turns Qt events into window messages.
class CNativeWnd : public QWidget {
public:
    CNativeWnd(CWindowWnd* owner, Qt::WindowFlags flags) : QWidget(nullptr, flags), m_pOwner(owner) {
        // Both attributes tell Qt not to fill the background first, which avoids flicker but
        // leaves it to the WM_PAINT handling to cover the whole area it is asked to paint.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::StrongFocus);
        // Without tracking Qt reports moves only while a button is down, and hovering would
        // produce no WM_MOUSEMOVE.
        setMouseTracking(true);
    }

    CWindowWnd* m_pOwner;
    CPaintManagerUI* m_pPaintManager = nullptr;  // set by WindowImplBase

protected:
    // DestroyWindow clears m_pOwner while this widget lives on until deleteLater takes effect; Qt
    // events in that gap get 0 and reach no window.
    LRESULT Send(UINT msg, WPARAM w, LPARAM l) { return m_pOwner ? m_pOwner->SendMessage(msg, w, l) : 0; }

    void SetKeyState(Qt::KeyboardModifiers mods) {
        if (m_pPaintManager) m_pPaintManager->SetKeyState(KeyState(mods));
    }

    bool event(QEvent* e) override {
        if (!m_pOwner) return QWidget::event(e);
        switch (e->type()) {
            case QEvent::WindowActivate:
                Send(WM_ACTIVATE, 1, 0);
                // The WM_ACTIVATE handler may have destroyed the window, so the owner is checked
                // again before the focus message.
                if (m_pOwner) Send(WM_SETFOCUS, 0, 0);
                break;
            case QEvent::WindowDeactivate:
                Send(WM_ACTIVATE, 0, 0);
                if (m_pOwner) Send(WM_KILLFOCUS, 0, 0);
                break;
            case QEvent::ToolTip:
                if (m_pPaintManager) {
                    auto* he = static_cast<QHelpEvent*>(e);
                    m_pPaintManager->ShowToolTip(POINT{he->pos().x(), he->pos().y()}, he->globalPos().x(),
                                                 he->globalPos().y());
                }
                // The tooltip event ends here even without a paint manager, so Qt's own tooltip
                // handling does not run.
                return true;
            default:
                break;
        }
        return QWidget::event(e);
    }

    // Refusing Qt's focus change lets Tab and Shift+Tab arrive in keyPressEvent as ordinary keys.
    bool focusNextPrevChild(bool) override { return false; }

    void paintEvent(QPaintEvent*) override {
        if (m_pPaintManager) m_pPaintManager->SetPainting(true);
        Send(WM_PAINT, 0, 0);
        // Checked again because handling WM_PAINT may have destroyed the window and so cleared the
        // pointer.
        if (m_pPaintManager) m_pPaintManager->SetPainting(false);
    }

    void mousePressEvent(QMouseEvent* e) override {
        SetKeyState(e->modifiers());
        WPARAM mk = MouseKeys(e->buttons(), e->modifiers());
        // Only the left and right buttons have messages here; a press of another button just
        // updates the key state.
        if (e->button() == Qt::LeftButton) Send(WM_LBUTTONDOWN, mk, ClientPoint(e->position()));
        else if (e->button() == Qt::RightButton) Send(WM_RBUTTONDOWN, mk, ClientPoint(e->position()));
    }

    // Qt delivers the second press of a double click as a double-click event only: it is a
    // double click for windows whose class asks for them (CS_DBLCLKS), a press otherwise.
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (!m_pOwner) return;
        SetKeyState(e->modifiers());
        WPARAM mk = MouseKeys(e->buttons(), e->modifiers());
        // The class style matters for the left button only: a second right press is sent as
        // WM_RBUTTONDOWN in either case.
        bool dbl = (m_pOwner->GetClassStyle() & CS_DBLCLKS) != 0;
        if (e->button() == Qt::LeftButton) Send(dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN, mk, ClientPoint(e->position()));
        else if (e->button() == Qt::RightButton) Send(WM_RBUTTONDOWN, mk, ClientPoint(e->position()));
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        SetKeyState(e->modifiers());
        // On a release Qt's buttons() no longer includes the released button, so a plain left
        // click ends with WM_LBUTTONUP without MK_LBUTTON.
        WPARAM mk = MouseKeys(e->buttons(), e->modifiers());
        if (e->button() == Qt::LeftButton) Send(WM_LBUTTONUP, mk, ClientPoint(e->position()));
        else if (e->button() == Qt::RightButton) Send(WM_RBUTTONUP, mk, ClientPoint(e->position()));
    }

    void mouseMoveEvent(QMouseEvent* e) override {
        SetKeyState(e->modifiers());
        Send(WM_MOUSEMOVE, MouseKeys(e->buttons(), e->modifiers()), ClientPoint(e->position()));
    }

    void wheelEvent(QWheelEvent* e) override {
        SetKeyState(e->modifiers());
        int delta = e->angleDelta().y();
        // Purely horizontal scrolling has no vertical part and sends no message.
        if (delta == 0) return;
        delta = std::clamp(delta, -32768, 32767);
        // The signed step goes into the high word and the key bits into the low one. A step of
        // -120 becomes 0xFF88, so with no keys or buttons held wParam is 0xFF880000. The clamp
        // above keeps a large step from changing its sign in the cast to short.
        WPARAM w = (MouseKeys(e->buttons(), e->modifiers()) & 0xFFFF) |
                   (static_cast<WPARAM>(static_cast<WORD>(static_cast<short>(delta))) << 16);
        Send(WM_MOUSEWHEEL, w, ClientPoint(e->position()));
    }

    void leaveEvent(QEvent*) override { Send(WM_MOUSELEAVE, 0, 0); }

    void keyPressEvent(QKeyEvent* e) override {
        // Qt reports Shift+Tab as the separate key Backtab. It is sent as VK_TAB, so Shift is set
        // here in any case, to let the receiver tell backwards from forwards.
        SetKeyState(e->key() == Qt::Key_Backtab ? (e->modifiers() | Qt::ShiftModifier) : e->modifiers());
        int vk = VirtualKey(e->key());
        if (vk != 0) Send(WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
        QString text = e->text();
        for (QChar ch : text) {
            // WM_KEYDOWN or an earlier character may have destroyed the window, in which case the
            // rest of the text is dropped. One key event can carry several characters, and one
            // outside the 16-bit range is sent as its two UTF-16 halves.
            if (!m_pOwner) break;
            if (ch.unicode() == 0x09) continue;  // Tab moves the focus; it types nothing
            Send(WM_CHAR, ch.unicode(), 0);
        }
    }

    void keyReleaseEvent(QKeyEvent* e) override {
        SetKeyState(e->modifiers());
        int vk = VirtualKey(e->key());
        if (vk != 0) Send(WM_KEYUP, static_cast<WPARAM>(vk), 0);
    }

    void closeEvent(QCloseEvent* e) override {
        // The window system's close (title-bar button, Alt+F4) is the system close
        // command; the window goes only when the message handling destroys it.
        e->ignore();
        // Sent as a command, not as WM_CLOSE directly, so that handlers of WM_SYSCOMMAND get to
        // see the request first.
        Send(WM_SYSCOMMAND, SC_CLOSE, 0);
    }

    // The width goes into the low word and the height into the high word; wParam is 0 for
    // minimised and maximised windows too.
    void resizeEvent(QResizeEvent*) override { Send(WM_SIZE, 0, MAKELPARAM(width(), height())); }

    void moveEvent(QMoveEvent*) override { Send(WM_MOVE, 0, MAKELPARAM(x(), y())); }

    void showEvent(QShowEvent*) override { Send(WM_SHOWWINDOW, TRUE, 0); }

    void hideEvent(QHideEvent*) override { Send(WM_SHOWWINDOW, FALSE, 0); }
};

// Receives the posted messages of one window on the user-interface thread.
class CMsgReceiver : public QObject {
public:
    explicit CMsgReceiver(CWindowWnd* wnd) : m_pWnd(wnd) {}
    CWindowWnd* m_pWnd;

    bool event(QEvent* e) override {
        g_postsPublished.load(std::memory_order_acquire);
        if (e->type() == kPostedMessage) {
            auto* pe = static_cast<CPostedEvent*>(e);
            // A window destroyed after the post has cleared m_pWnd. The event then stays
            // undelivered, and its destructor passes the message to the discard handler.
            if (m_pWnd) {
                // Set before the dispatch: from here on the window's handling is responsible for
                // the record, and the destructor must not discard it as well.
                pe->delivered = true;
                m_pWnd->DispatchPosted(pe->msg, pe->wParam, pe->lParam);
            }
            return true;
        }
        return QObject::event(e);
    }
};

// The window's entry in the handle registry: queues a posted message as a Qt event.
class CWndTarget : public platform::MessageTarget {
public:
    explicit CWndTarget(CMsgReceiver* receiver) : m_pReceiver(receiver) {}
    void Post(UINT msg, WPARAM wParam, LPARAM lParam) override {
        auto* event = new CPostedEvent(msg, wParam, lParam);
        // Comes before postEvent, since the other thread may take the event the moment it is
        // queued. After that call Qt owns the event and deletes it.
        g_postsPublished.fetch_add(1, std::memory_order_release);
        QCoreApplication::postEvent(m_pReceiver, event);
    }

private:
    CMsgReceiver* m_pReceiver;
};

namespace detail {

void PushLoop(QEventLoop* loop) { Loops().push_back(loop); }

void PopLoop() {
    if (!Loops().empty()) Loops().pop_back();
}

bool QuitPending() { return g_quitPending; }
int QuitCode() { return g_quitCode; }

void ClearQuit() {
    g_quitPending = false;
    g_quitCode = 0;
}

std::vector<HWND> AllWindows() {
    std::vector<HWND> all;
    for (auto& [h, w] : Windows()) all.push_back(h);
    // The map yields handles in no fixed order; sorting gives callers such as FindWindowW a
    // dependable one.
    std::sort(all.begin(), all.end(),
              [](HWND a, HWND b) { return reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b); });
    return all;
}

void PostQuit(int code) {
    g_quitPending = true;
    g_quitCode = code;
    // Ends the innermost loop only. ShowModal calls PostQuit again after taking its own loop off
    // the stack, which passes the quit outwards one level at a time.
    if (!Loops().empty()) Loops().back()->exit(code);
}

}  // namespace detail

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd() { DestroyFromDestructor(); }

// WindowImplBase calls this from its own destructor as well, while its override of
// OnNativeDestroyed and its paint manager still exist. By the time ~CWindowWnd repeats the call,
// m_hWnd is null and nothing more happens.
void CWindowWnd::DestroyFromDestructor() {
    if (!m_hWnd) return;
    // Deleted without DestroyWindow: take the native window and the handle along, but
    // OnFinalMessage must not run on an object being destroyed.
    ++m_nDispatchDepth;
    DestroyWindow();
    // The raised depth made DestroyWindow leave OnFinalMessage pending; clearing the flag drops it
    // for good.
    m_bFinalPending = false;
    --m_nDispatchDepth;
}

// Answers false while no application object exists, so Create makes sure of the application before
// it asks.
bool IsUiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

namespace {

// A call of RunOnUiThread from a worker, shared by the worker (which waits) and the queued
// event (which runs it). Pending until the event takes it; abandoned by a stop before that,
// so that the event then runs nothing and the worker, no longer waiting, has left.
struct UiCall {
    enum class State { Pending, Running, Done, Abandoned };
    explicit UiCall(const std::function<void()>& f) : fn(f) {}
    const std::function<void()>& fn;  // the worker's, valid while it waits
    State state = State::Pending;      // under g_uiCalls.lock
};

struct UiCalls {
    std::mutex lock;
    std::condition_variable changed;
    bool stopped = false;
    // Holds calls whose event has not started yet. A call leaves the list when it starts to run,
    // which puts it out of reach of StopRunningOnUiThread.
    std::vector<std::shared_ptr<UiCall>> pending;
};
UiCalls g_uiCalls;

}  // namespace

// Runs fn on the user-interface thread and returns once it has finished; false means it was not
// run. On that thread, or with no application object, fn runs directly in the caller. A worker
// must not hold a lock that the user-interface thread may want, or the two wait for each other.
bool RunOnUiThread(const std::function<void()>& fn) {
    if (IsUiThread() || !QCoreApplication::instance()) {
        {
            std::lock_guard<std::mutex> guard(g_uiCalls.lock);
            if (g_uiCalls.stopped) return false;
        }
        // Called after the guard is gone, so fn may itself use these functions without locking the
        // same mutex twice.
        fn();
        return true;
    }
    auto call = std::make_shared<UiCall>(fn);
    // Held from the check of stopped until the wait lets it go. A stop therefore cannot slip in
    // between check and push, and the event cannot change the state before the worker waits for
    // it.
    std::unique_lock<std::mutex> lock(g_uiCalls.lock);
    if (g_uiCalls.stopped) return false;
    g_uiCalls.pending.push_back(call);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [call] {
        {
            std::lock_guard<std::mutex> guard(g_uiCalls.lock);
            auto& pending = g_uiCalls.pending;
            pending.erase(std::remove(pending.begin(), pending.end(), call), pending.end());
            // An abandoned call's worker may have returned already, and the function its reference
            // names may be gone, so nothing of it is touched.
            if (call->state != UiCall::State::Pending) return;
            call->state = UiCall::State::Running;
        }
        // Runs without the lock, so that a long fn does not hold up other workers or a stop. The
        // worker goes on waiting meanwhile, which keeps the referenced function alive.
        call->fn();
        std::lock_guard<std::mutex> guard(g_uiCalls.lock);
        call->state = UiCall::State::Done;
        g_uiCalls.changed.notify_all();
    }, Qt::QueuedConnection);
    // The state is tested after each wake-up because notify_all wakes the workers of other calls
    // too.
    g_uiCalls.changed.wait(lock, [&] {
        return call->state == UiCall::State::Done || call->state == UiCall::State::Abandoned;
    });
    return call->state == UiCall::State::Done;
}

void StopRunningOnUiThread() {
    std::lock_guard<std::mutex> guard(g_uiCalls.lock);
    g_uiCalls.stopped = true;
    // Calls already running are not in this list: their workers wait for the end and still get
    // true, while the ones abandoned here get false.
    for (const auto& call : g_uiCalls.pending) call->state = UiCall::State::Abandoned;
    g_uiCalls.pending.clear();
    g_uiCalls.changed.notify_all();
}

// Lets new calls through again; those abandoned by the stop are not brought back.
void ResumeRunningOnUiThread() {
    std::lock_guard<std::mutex> guard(g_uiCalls.lock);
    g_uiCalls.stopped = false;
}

bool InClosedModalLoop() { return !ModalLoops().empty() && ModalLoops().back()->closed; }

// Runs fn now, or holds it back while the innermost modal loop belongs to a window already
// destroyed. With the loops open A, closed B, closed C, the search stops at B and fn waits for B
// to return. ShowModal then queues it through this function again, so that if A has closed in the
// meantime it is put off once more.
void RunAfterClosedModalLoops(std::function<void()> fn) {
    if (!fn) return;
    if (!InClosedModalLoop()) {
        fn();
        return;
    }
    // The outermost of the closed loops at the top: once it has returned, an open loop (or
    // none) is the innermost again.
    auto it = ModalLoops().end();
    while (it != ModalLoops().begin() && (*(it - 1))->closed) --it;
    (*it)->after.push_back(std::move(fn));
}

CWindowWnd* CWindowWnd::FromHandle(HWND hWnd) {
    if (!hWnd) return nullptr;
    auto it = Windows().find(hWnd);
    return it == Windows().end() ? nullptr : it->second;
}

QWidget* CWindowWnd::GetWidget() const { return m_pWidget; }

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, const RECT rc,
                        HMENU hMenu) {
    return Create(hwndParent, pstrName, dwStyle, dwExStyle, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                  hMenu);
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, DWORD dwStyle, DWORD dwExStyle, int x, int y, int cx,
                        int cy, HMENU) {
    // An object has one native window at a time; a second Create is refused and leaves the first
    // untouched.
    if (m_hWnd) return nullptr;
    CPaintManagerUI::EnsureApplication();
    if (!IsUiThread()) {
        DuiTrace("CWindowWnd::Create called off the user-interface thread; refused\n");
        return nullptr;
    }
    m_dwStyle = dwStyle;
    m_dwExStyle = dwExStyle;
    m_sTitle = pstrName ? pstrName : L"";
    // An unknown parent handle is dropped, and the window is created without an owner.
    m_hOwner = FromHandle(hwndParent) ? hwndParent : nullptr;
    m_pWidget = new CNativeWnd(this, Qt::Window);
    m_pWidget->setWindowTitle(QString::fromStdWString(m_sTitle));
    m_pReceiver = new CMsgReceiver(this);
    m_pTarget = new CWndTarget(m_pReceiver);
    m_hWnd = platform::RegisterTarget(m_pTarget);
    Windows()[m_hWnd] = this;
    // Has to come before the resize: for a window without WS_THICKFRAME it fixes the current size,
    // and ResizeClient then replaces that with the requested one.
    ApplyStyle();
    if (cx != CW_USEDEFAULT && cy != CW_USEDEFAULT && cx > 0 && cy > 0) ResizeClient(cx, cy);
    if (x != CW_USEDEFAULT && y != CW_USEDEFAULT) m_pWidget->move(x, y);
    if (CWindowWnd* owner = FromHandle(m_hOwner)) {
        // Asking for winId makes Qt create the native window; until then windowHandle() is null
        // and no transient parent could be set.
        m_pWidget->winId();
        if (owner->GetWidget() && owner->GetWidget()->windowHandle() && m_pWidget->windowHandle()) {
            m_pWidget->windowHandle()->setTransientParent(owner->GetWidget()->windowHandle());
        }
    }
    HWND self = m_hWnd;
    SendMessage(WM_CREATE, 0, 0);
    // The WM_CREATE handling may have destroyed the window and even deleted this object, so the
    // check uses the local copy of the handle and comes before any member is read.
    if (!IsWindow(self)) return nullptr;
    if ((m_dwStyle & WS_VISIBLE) != 0) ShowWindow(true, true);
    return m_hWnd;
}

void CWindowWnd::ApplyStyle() {
    if (!m_pWidget) return;
    Qt::WindowFlags flags;
    // WS_CAPTION is made of two bits, so both must be present; a plain border sets only one of
    // them and does not count as a title bar.
    bool caption = (m_dwStyle & WS_CAPTION) == WS_CAPTION;
    if (caption) {
        flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if ((m_dwStyle & WS_SYSMENU) != 0) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if ((m_dwStyle & WS_MINIMIZEBOX) != 0) flags |= Qt::WindowMinimizeButtonHint;
        if ((m_dwStyle & WS_MAXIMIZEBOX) != 0) flags |= Qt::WindowMaximizeButtonHint;
    } else if (IsPopupWindow()) {
        flags = Qt::Popup | Qt::FramelessWindowHint;
    } else {
        flags = ((m_dwExStyle & WS_EX_TOOLWINDOW) != 0 ? Qt::Tool : Qt::Window) | Qt::FramelessWindowHint;
    }
    if ((m_dwExStyle & WS_EX_TOPMOST) != 0) flags |= Qt::WindowStaysOnTopHint;
    // Read beforehand because setWindowFlags hides the widget; a visible window has to be shown
    // again afterwards. Comparing the flags first spares that when nothing has changed.
    bool visible = m_pWidget->isVisible();
    if (m_pWidget->windowFlags() != flags) {
        m_pWidget->setWindowFlags(flags);
        if (visible) m_pWidget->show();
    }
    if ((m_dwStyle & WS_THICKFRAME) == 0) {
        // Equal minimum and maximum sizes stop the user from resizing; the other branch lifts the
        // limits again when WS_THICKFRAME is added later.
        m_pWidget->setFixedSize(m_pWidget->size());
    } else {
        m_pWidget->setMinimumSize(0, 0);
        m_pWidget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void CWindowWnd::SetStyle(DWORD style) {
    m_dwStyle = style;
    ApplyStyle();
}

void CWindowWnd::SetExStyle(DWORD exStyle) {
    m_dwExStyle = exStyle;
    ApplyStyle();
}

void CWindowWnd::SetTitle(const std::wstring& title) {
    m_sTitle = title;
    if (m_pWidget) m_pWidget->setWindowTitle(QString::fromStdWString(title));
}

bool CWindowWnd::DestroyWindow() {
    if (!m_hWnd || m_bDestroying) return false;
    // Keeps a WM_DESTROY handler that calls DestroyWindow again from starting the teardown a
    // second time.
    m_bDestroying = true;
    HWND h = m_hWnd;
    for (auto& [id, timer] : m_timers) {
        timer->stop();
        // Deleted later, not at once, because this may be running inside the timeout of one of
        // these timers.
        timer->deleteLater();
    }
    m_timers.clear();
    // Keeps the depth above 0 while the handlers run, so that a message they send to this window
    // cannot trigger OnFinalMessage in the middle of the teardown.
    ++m_nDispatchDepth;
    HandleMessage(WM_DESTROY, 0, 0);
    OnNativeDestroyed();
    --m_nDispatchDepth;
    // The handle leaves the registry before the target behind it is deleted, so the registry is
    // not left pointing at a dead object.
    platform::UnregisterTarget(h);
    Windows().erase(h);
    delete m_pTarget;
    m_pTarget = nullptr;
    m_pReceiver->m_pWnd = nullptr;
    // The receiver may be delivering the very message that led here, so it must outlive this call.
    // Messages still queued for it go to the discard handler.
    m_pReceiver->deleteLater();
    m_pReceiver = nullptr;
    if (m_pWidget) {
        // Cleared before hide(), so that the hide event no longer sends WM_SHOWWINDOW to a window
        // being torn down.
        m_pWidget->m_pOwner = nullptr;
        m_pWidget->m_pPaintManager = nullptr;
        m_pWidget->hide();
        m_pWidget->deleteLater();
        m_pWidget = nullptr;
    }
    if (m_pModalLoop) {
        // Marks the loop as closed although exec has not returned yet: exit only asks it to end,
        // and until then InClosedModalLoop answers true.
        for (ModalLoop* m : ModalLoops())
            if (m->loop == m_pModalLoop) m->closed = true;
        m_pModalLoop->exit(0);
    }
    m_pModalLoop = nullptr;
    m_pModalResult = nullptr;
    m_hWnd = nullptr;
    // The handle is kept aside for EndDispatch, as m_hWnd is already null when the pending
    // OnFinalMessage gets its turn.
    m_hFinal = h;
    m_bDestroying = false;
    // For a close request sent to the window, SendMessage holds the depth at 1, so the final
    // message waits for EndDispatch. A direct call from outside any dispatch finds 0 and runs it
    // here.
    if (m_nDispatchDepth == 0) {
        OnFinalMessage(h);  // may delete this
    } else {
        m_bFinalPending = true;
    }
    return true;
}

void CWindowWnd::EndDispatch() {
    --m_nDispatchDepth;
    if (m_nDispatchDepth == 0 && m_bFinalPending) {
        m_bFinalPending = false;
        OnFinalMessage(m_hFinal);  // may delete this
    }
}

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (!m_hWnd) return 0;
    ++m_nDispatchDepth;
    LRESULT r = HandleMessage(uMsg, wParam, lParam);
    EndDispatch();
    // The result was saved in a local because EndDispatch may have deleted this object.
    return r;
}

void CWindowWnd::DispatchFor(HWND hWnd, const std::function<void()>& fn) {
    CWindowWnd* w = FromHandle(hWnd);
    if (!w) {
        fn();
        return;
    }
    // Holds back OnFinalMessage while fn runs, so that an fn which destroys the window leaves w
    // valid for the line after it.
    ++w->m_nDispatchDepth;
    fn();
    w->EndDispatch();  // may delete w
}

bool CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::PostMessage(m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::DispatchPosted(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg != WM_CLOSE || !m_pModalResult) {
        SendMessage(uMsg, wParam, lParam);
        return;
    }
    // The modal result is the value of the close request that really closed the window;
    // one that the window's handling refused leaves it as it was.
    UINT* result = m_pModalResult;  // lives in the ShowModal frame below this one
    HWND self = m_hWnd;
    SendMessage(uMsg, wParam, lParam);  // may delete this
    if (!IsWindow(self)) *result = static_cast<UINT>(wParam);
}

// Posted, so the caller finishes first. For a modal window the value comes back from ShowModal:
// Close(1) makes it return 1 if the window is really destroyed by that request.
void CWindowWnd::Close(UINT nRet) { PostMessage(WM_CLOSE, nRet, 0); }

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
    if (!m_pWidget) return;
    if (!show) {
        m_pWidget->hide();
        return;
    }
    // Qt reads this attribute when the widget is shown, so it has to be set before show().
    m_pWidget->setAttribute(Qt::WA_ShowWithoutActivating, !takeFocus);
    m_pWidget->show();
    if (takeFocus) {
        if (QGuiApplication::platformName() != QLatin1String("offscreen")) m_pWidget->raise();
        m_pWidget->activateWindow();
        m_pWidget->setFocus(Qt::ActiveWindowFocusReason);
    }
}

// Shows the window and runs a nested event loop until the window is destroyed or a quit is posted,
// with the owner disabled meanwhile. A close request that was posted sets the result; a system
// close reaches WM_CLOSE through SendMessage, so it leaves the result at 0.
UINT CWindowWnd::ShowModal() {
    if (!m_hWnd) return 0;
    HWND self = m_hWnd;
    HWND owner = m_hOwner;
    CWindowWnd* ownerWnd = FromHandle(owner);
    // Remembered so that an owner which was already disabled, perhaps by another modal window, is
    // not enabled by this one.
    bool ownerWasEnabled = ownerWnd && ownerWnd->GetWidget() && ownerWnd->GetWidget()->isEnabled();
    if (ownerWnd && ownerWnd->GetWidget()) ownerWnd->GetWidget()->setEnabled(false);
    // The object may be gone when the loop ends (a dialog deletes itself when it is
    // destroyed), so the result lives in this frame.
    UINT result = 0;
    m_pModalResult = &result;
    ShowWindow(true, true);
    QEventLoop loop;
    ModalLoop modal{&loop};
    // A loop started with a quit pending would miss it, as exit acts only on a running loop. The
    // handle is checked as well, because showing the window runs handlers that may destroy it.
    if (!detail::QuitPending() && IsWindow(self)) {
        m_pModalLoop = &loop;
        detail::PushLoop(&loop);
        ModalLoops().push_back(&modal);
        loop.exec();
        ModalLoops().erase(std::find(ModalLoops().begin(), ModalLoops().end(), &modal));
        detail::PopLoop();
    }
    // What waited for this loop runs once this call has returned to its caller.
    for (std::function<void()>& fn : modal.after) {
        // Queued so that it runs from a later pass of an event loop; by then the caller has its
        // result and this frame is gone.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [fn = std::move(fn)]() mutable { RunAfterClosedModalLoops(std::move(fn)); },
            Qt::QueuedConnection);
    }
    // Looked up by handle since this object may be deleted. A window that survives, as after a
    // quit, must lose its pointers into this frame.
    if (CWindowWnd* me = FromHandle(self)) {
        me->m_pModalLoop = nullptr;
        me->m_pModalResult = nullptr;
    }
    // The owner is looked up afresh too, as it may have been destroyed while the loop ran.
    if ((ownerWnd = FromHandle(owner)) && ownerWnd->GetWidget()) {
        if (ownerWasEnabled) ownerWnd->GetWidget()->setEnabled(true);
        ownerWnd->GetWidget()->activateWindow();
        ownerWnd->GetWidget()->setFocus(Qt::ActiveWindowFocusReason);
    }
    if (detail::QuitPending()) detail::PostQuit(detail::QuitCode());
    return result;
}

// Centres the window over its owner, or over the usable screen area when the owner is missing,
// hidden or minimised. An owner frame at left 100 and 400 wide with a window 200 wide gives x =
// 100 + (400 - 200) / 2 = 200.
void CWindowWnd::CenterWindow() {
    if (!m_pWidget) return;
    QRect frame = m_pWidget->frameGeometry();
    QRect area;
    CWindowWnd* owner = FromHandle(m_hOwner);
    if (owner && owner->GetWidget() && owner->GetWidget()->isVisible() && !owner->GetWidget()->isMinimized()) {
        area = owner->GetWidget()->frameGeometry();
    }
    QScreen* screen = QGuiApplication::screenAt(m_pWidget->geometry().center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    if (area.isEmpty()) area = work;
    int x = area.left() + (area.width() - frame.width()) / 2;
    int y = area.top() + (area.height() - frame.height()) / 2;
    // QRect::right() is the last column inside, so the edge is one further: a 1920 wide area at 0
    // has right() 1919, and a 200 wide window may start at 1720 at most.
    if (x + frame.width() > work.right() + 1) x = work.right() + 1 - frame.width();
    if (y + frame.height() > work.bottom() + 1) y = work.bottom() + 1 - frame.height();
    // Applied last, so a window larger than the screen keeps its top left corner, and with it the
    // title bar, in view.
    x = std::max(x, work.left());
    y = std::max(y, work.top());
    m_pWidget->move(x, y);
}

void CWindowWnd::ResizeClient(int cx, int cy) {
    if (!m_pWidget) return;
    // A negative value keeps the current size in that direction, so one side can be changed alone.
    if (cx < 0) cx = m_pWidget->width();
    if (cy < 0) cy = m_pWidget->height();
    if ((m_dwStyle & WS_THICKFRAME) == 0) {
        // A plain resize would be held back by the equal minimum and maximum sizes of such a
        // window, so both are moved along.
        m_pWidget->setFixedSize(cx, cy);
    } else {
        m_pWidget->resize(cx, cy);
    }
}

RECT CWindowWnd::GetWindowRect() const {
    if (!m_pWidget) return RECT{0, 0, 0, 0};
    QRect r = m_pWidget->frameGeometry();
    // Built from the width and height because a RECT ends one past the last pixel: left 10 and
    // width 100 give right 110, while QRect::right() would be 109.
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

RECT CWindowWnd::GetClientRect() const {
    if (!m_pWidget) return RECT{0, 0, 0, 0};
    return RECT{0, 0, m_pWidget->width(), m_pWidget->height()};
}

void CWindowWnd::SetWindowPos(int x, int y, int cx, int cy, UINT flags) {
    if (!m_pWidget) return;
    if ((flags & SWP_NOSIZE) == 0) ResizeClient(cx, cy);
    if ((flags & SWP_NOMOVE) == 0) m_pWidget->move(x, y);
    // SWP_SHOWWINDOW also takes the focus unless SWP_NOACTIVATE is given.
    if ((flags & SWP_SHOWWINDOW) != 0) ShowWindow(true, (flags & SWP_NOACTIVATE) == 0);
    if ((flags & SWP_NOZORDER) == 0 && m_pWidget->isVisible() &&
        QGuiApplication::platformName() != QLatin1String("offscreen")) {
        m_pWidget->raise();
    }
}

bool CWindowWnd::SetTimer(UINT_PTR id, UINT elapse) {
    if (!m_hWnd || !m_pReceiver) return false;
    // Setting an id that is already in use replaces its timer, so one id never fires twice per
    // period.
    KillTimer(id);
    auto* timer = new QTimer(m_pReceiver);
    auto real = platform::CurrentClock().RealDuration(elapse);
    timer->setInterval(
        std::max<int>(1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(real).count())));
    HWND self = m_hWnd;
    QObject::connect(timer, &QTimer::timeout, m_pReceiver, [self, id] {
        // Captures the handle instead of the object, so a timeout that comes after the window has
        // gone finds nothing and does nothing.
        if (CWindowWnd* w = FromHandle(self)) w->SendMessage(WM_TIMER, id, 0);
    });
    m_timers[id] = timer;
    timer->start();
    return true;
}

bool CWindowWnd::KillTimer(UINT_PTR id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return false;
    it->second->stop();
    // A WM_TIMER handler may kill its own timer, so the object must last until its signal has
    // returned.
    it->second->deleteLater();
    m_timers.erase(it);
    return true;
}

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProc(uMsg, wParam, lParam);
}

LRESULT CWindowWnd::DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM) {
    switch (uMsg) {
        case WM_CLOSE:
            // Reached only if no handler has claimed WM_CLOSE. The object survives the call,
            // because the surrounding SendMessage keeps OnFinalMessage pending.
            DestroyWindow();
            return 0;
        case WM_SYSCOMMAND:
            // Windows reserves the low four bits of a system command for its own use, so they are
            // masked off before the comparison: SC_CLOSE + 2 still closes.
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    SendMessage(WM_CLOSE, 0, 0);
                    return 0;
                case SC_MINIMIZE:
                    if (m_pWidget) m_pWidget->showMinimized();
                    return 0;
                case SC_MAXIMIZE:
                    // The command is ignored without WS_MAXIMIZEBOX, while the ShowWindow function
                    // with SW_SHOWMAXIMIZED maximises the widget without looking at the style.
                    if (m_pWidget && (m_dwStyle & WS_MAXIMIZEBOX) != 0) m_pWidget->showMaximized();
                    return 0;
                case SC_RESTORE:
                    if (m_pWidget) m_pWidget->showNormal();
                    return 0;
                default:
                    return 0;
            }
        default:
            return 0;
    }
}

void CWindowWnd::OnFinalMessage(HWND) {}

void CWindowWnd::BindPaintManager(CPaintManagerUI* pm) {
    // With no widget there is nothing to bind, so this does nothing before Create or after
    // DestroyWindow.
    if (m_pWidget) m_pWidget->m_pPaintManager = pm;
}

}  // namespace DuiLib
