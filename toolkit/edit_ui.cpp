/*
 * Implements a single-line text field that paints its own text while idle and lays a real
 * QLineEdit over its content area for editing. CEditUI opens the native edit when it gains the
 * toolkit's focus, copies its settings and text into it, and closes it on focus loss, disabling or
 * hiding. The wrapper CEditWnd passes typing, keys, wheel turns and focus changes back to the
 * control. Typed text is stored in the control at once, so closing loses nothing. The two objects
 * point at each other, and whichever goes first has to clear the other's pointer.
 */
#include "toolkit/edit_ui.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QWheelEvent>

#include "platform/clock.h"

#include "toolkit/paint_manager.h"
#include "toolkit/render_engine.h"
#include "toolkit/resource_manager.h"
#include "toolkit/win_api.h"

namespace DuiLib {

namespace {

// The keys the native edit reports, as virtual keys; 0 for the others.
int ReportedKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Down: return VK_DOWN;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Right: return VK_RIGHT;
        // Qt delivers Shift+Tab as Key_Backtab. Both map to VK_TAB, and eventFilter keeps the
        // difference in the shift state.
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return VK_TAB;
        default: return 0;
    }
}

// Takes red, green and blue from the low three bytes and drops the top one: 0x80FF8000 becomes an
// opaque 255, 128, 0.
QColor ToQColor(DWORD c) {
    return QColor(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF));
}

}  // namespace

// ---- CEditWnd ----

CEditWnd::CEditWnd(CEditUI* owner, QWidget* parent) : m_pOwner(owner), m_pEdit(new QLineEdit(parent)) {
    // The edit window dies with its QLineEdit (and with the window's widget).
    setParent(m_pEdit);
    m_pEdit->setFrame(false);
    m_pEdit->setAttribute(Qt::WA_InputMethodEnabled);
    m_pEdit->installEventFilter(this);
    // textEdited fires for the user's changes but not for setText, so text set by the program does
    // not come back as a change notification.
    QObject::connect(m_pEdit, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_pOwner) m_pOwner->OnNativeTextEdited(text.toStdWString());
    });
}

// After Close the owner is already null. An owner still set here means the parent widget was
// destroyed first, and the control must forget this object.
CEditWnd::~CEditWnd() {
    if (m_pOwner) m_pOwner->OnNativeClosed(this);
}

// Cuts every tie to the control at once but leaves the deletion to the event loop, because the
// call may come from inside one of this edit's own event handlers. This object goes with the
// QLineEdit, being its child.
void CEditWnd::Close() {
    m_pOwner = nullptr;
    if (!m_pEdit) return;
    // The filter and the signal come off before hide, which can move the focus and so raise
    // further events.
    m_pEdit->removeEventFilter(this);
    QObject::disconnect(m_pEdit, nullptr, this, nullptr);
    m_pEdit->hide();
    m_pEdit->deleteLater();
}

// True means the key was turned into a notification or a tab move, and eventFilter then withholds
// it from the QLineEdit. False leaves the key to the edit.
bool CEditWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM) {
    if (uMsg != WM_KEYDOWN || !m_pOwner) return false;
    // Held in locals because closing sets m_pOwner to null.
    CEditUI* owner = m_pOwner;
    CPaintManagerUI* pm = owner->GetManager();
    if (!pm) return false;
    LPCTSTR type = nullptr;
    switch (static_cast<int>(wParam)) {
        case VK_RETURN: type = DUI_MSGTYPE_RETURN; break;
        case VK_UP: type = L"valuechangedup"; break;
        case VK_DOWN: type = L"valuechangeddown"; break;
        case VK_LEFT: type = L"valuechangedleft"; break;
        case VK_RIGHT: type = L"valuechangedright"; break;
        // eventFilter stored the shift state just before this call: Tab passes true, Shift+Tab
        // passes false.
        case VK_TAB:
            // May close this window (the focus leaves the edit); nothing of it is used after.
            pm->SetNextTabControl((pm->GetKeyState() & MK_SHIFT) == 0);
            return true;
        default: return false;
    }
    // The window's handler may move the focus and so close this window: nothing of it is
    // touched after the notification.
    pm->SendNotify(owner, type);
    return true;
}

// Returning true ends the event here. Cases that break out of the switch go to the base class,
// which lets the QLineEdit handle the event as usual.
bool CEditWnd::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_pEdit || !m_pOwner) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto* ke = static_cast<QKeyEvent*>(event);
            int vk = ReportedKey(ke->key());
            // The other keys, such as letters and Backspace, are left to the QLineEdit.
            if (vk == 0) break;
            if (event->type() == QEvent::ShortcutOverride) {
                // Keep the keys for this edit; the key press follows.
                event->accept();
                return true;
            }
            if (CPaintManagerUI* pm = m_pOwner->GetManager()) {
                // Built from zero, so the manager's earlier key state is replaced and not added
                // to. Key_Backtab counts as Shift whatever the modifiers say.
                WORD state = 0;
                if ((ke->modifiers() & Qt::ShiftModifier) != 0 || ke->key() == Qt::Key_Backtab) state |= MK_SHIFT;
                if ((ke->modifiers() & Qt::ControlModifier) != 0) state |= MK_CONTROL;
                pm->SetKeyState(state);
            }
            // Must follow SetKeyState, because the VK_TAB case reads the shift state back from the
            // manager.
            return HandleMessage(WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
        }
        case QEvent::Wheel: {
            // The wheel over the open edit is the control's wheel.
            int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
            // No vertical part, as in a purely horizontal scroll: the event is consumed without a
            // notification.
            if (delta == 0) return true;
            TEventUI ev;
            ev.Type = UIEVENT_SCROLLWHEEL;
            ev.pSender = m_pOwner;
            ev.dwTimestamp = GetTickCount();
            ev.ptMouse = m_pOwner->GetManager() ? m_pOwner->GetManager()->GetMousePos() : POINT{0, 0};
            // The sign picks the direction and lParam keeps the amount: a delta of 120 gives
            // SB_LINEUP with 120, and -120 gives SB_LINEDOWN with -120. DoEvent turns these into
            // the valuechangedup and valuechangeddown notifications.
            ev.wParam = delta > 0 ? SB_LINEUP : SB_LINEDOWN;
            ev.lParam = delta;
            m_pOwner->Event(ev);
            return true;
        }
        case QEvent::FocusOut: {
            auto reason = static_cast<QFocusEvent*>(event)->reason();
            // A window switch or a pop-up keeps the edit open for the user's return.
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) break;
            // Waits for the next turn of the event loop, because the focus may come straight back,
            // as when a press on the padding makes DoEvent return it, and because closing in the
            // middle of the edit's own focus event is avoided. The conditions are therefore tested
            // again when the timer fires. Passing this as context drops the call if the wrapper is
            // destroyed first.
            QTimer::singleShot(0, this, [this] {
                if (m_pOwner && m_pEdit && !m_pEdit->hasFocus()) m_pOwner->CloseNativeEdit();
            });
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

// ---- CEditUI ----

CEditUI::CEditUI() {
    // OpenNativeEdit derives the QLineEdit's alignment from these same bits, so the text does not
    // jump sideways between the painted and the native state.
    m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    RegisterAttribute(L"maxchar", [this] { return std::to_wstring(m_iMaxChar); },
                      [this](std::wstring_view v) {
                          int n = 0;
                          // Zero and negative limits are refused, leaving the old limit in place.
                          if (!ParseInt(v, n) || n <= 0) return false;
                          SetMaxChar(n);
                          return true;
                      });
    RegisterAttribute(L"readonly", [this] { return BoolText(m_bReadOnly); },
                      BoolSetter([this](bool v) { SetReadOnly(v); }));
    RegisterAttribute(L"numberonly", [this] { return BoolText(m_bNumberOnly); },
                      BoolSetter([this](bool v) { SetNumberOnly(v); }));
    RegisterAttribute(L"password", [this] { return BoolText(m_bPasswordMode); },
                      BoolSetter([this](bool v) { SetPasswordMode(v); }));
    RegisterAttribute(L"prompttext", [this] { return m_sPromptText; },
                      TextSetter([this](LPCTSTR v) { SetPromptText(v); }));
    RegisterAttribute(L"prompttextcolor", [this] { return FormatColor(m_dwPromptColor); },
                      ColorSetter([this](DWORD c) {
                          m_dwPromptColor = c;
                          Invalidate();
                      }));
    RegisterAttribute(L"nativebkcolor", [this] { return FormatColor(m_dwEditBkColor); },
                      ColorSetter([this](DWORD c) { SetNativeEditBkColor(c); }));
    // The pointer to member selects which string an attribute works on. The inner lambdas capture
    // it by value because they outlive this helper and the constructor.
    auto image = [this](LPCTSTR name, std::wstring CEditUI::*member) {
        RegisterAttribute(name, [this, member] { return this->*member; }, TextSetter([this, member](LPCTSTR v) {
                              if (this->*member == v) return;
                              this->*member = v;
                              Invalidate();
                          }));
    };
    image(L"normalimage", &CEditUI::m_sNormalImage);
    image(L"hotimage", &CEditUI::m_sHotImage);
    image(L"focusedimage", &CEditUI::m_sFocusedImage);
    image(L"disabledimage", &CEditUI::m_sDisabledImage);
}

// Without this the wrapper would keep a pointer to a destroyed control and call it on the next key
// or focus change.
CEditUI::~CEditUI() { CloseNativeEdit(); }

void* CEditUI::GetInterface(LPCTSTR name) {
    if (NameIs(name, L"Edit")) return this;
    return CLabelUI::GetInterface(name);
}

// A disabled edit reports no flags at all; an enabled one is a tab stop only while keyboard input
// is on.
UINT CEditUI::GetControlFlags() const {
    if (!IsEnabled()) return 0;
    return UIFLAG_SETCURSOR | (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0);
}

// Null while no native edit is open.
CEditWnd* CEditUI::GetNativeWindow() const { return m_pWindow.data(); }

void CEditUI::SetText(LPCTSTR text) {
    CLabelUI::SetText(text);
    if (m_pWindow && m_pWindow->GetLineEdit()) {
        QString shown = QString::fromStdWString(GetText());
        // setText moves the caret to the end and clears the selection and the undo history, so it
        // is skipped when the text is already the same.
        if (m_pWindow->GetLineEdit()->text() != shown) m_pWindow->GetLineEdit()->setText(shown);
    }
}

void CEditUI::SetEnabled(bool enabled) {
    CLabelUI::SetEnabled(enabled);
    // Tests the resulting state and not the argument.
    if (!IsEnabled()) {
        // Cleared so that the hot image does not reappear on enabling while the pointer is
        // elsewhere.
        m_bHot = false;
        CloseNativeEdit();
    }
}

void CEditUI::SetVisible(bool visible) {
    CLabelUI::SetVisible(visible);
    // Asks IsVisible after the base class has run, because visibility is set from two sides, here
    // and in SetInternVisible.
    if (!IsVisible()) CloseNativeEdit();
}

void CEditUI::SetInternVisible(bool visible) {
    CLabelUI::SetInternVisible(visible);
    if (!IsVisible()) CloseNativeEdit();
}

// The native edit is a widget of its own and does not follow the control, so its geometry is set
// again after the base class has stored the new rectangle.
void CEditUI::SetPos(RECT rc, bool needInvalidate) {
    CLabelUI::SetPos(rc, needInvalidate);
    if (m_pWindow && m_pWindow->GetLineEdit()) {
        // A new layout may come from a new scale: the font follows it.
        if (m_pManager) m_pWindow->GetLineEdit()->setFont(m_pManager->GetFont(m_iFont));
        RECT r = NativeEditRect();
        m_pWindow->GetLineEdit()->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
}

void CEditUI::Move(SIZE offset, bool needInvalidate) {
    CLabelUI::Move(offset, needInvalidate);
    // Needs the moved m_rcItem, so it follows the base call. The font is left alone, as the offset
    // changes only the position.
    if (m_pWindow && m_pWindow->GetLineEdit()) {
        RECT r = NativeEditRect();
        m_pWindow->GetLineEdit()->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
}

void CEditUI::SetMaxChar(int maxChar) {
    // An unchanged limit is ignored along with zero and negative ones.
    if (maxChar <= 0 || maxChar == m_iMaxChar) return;
    m_iMaxChar = maxChar;
    if (m_pWindow && m_pWindow->GetLineEdit()) m_pWindow->GetLineEdit()->setMaxLength(maxChar);
}

void CEditUI::SetReadOnly(bool readOnly) {
    if (readOnly == m_bReadOnly) return;
    m_bReadOnly = readOnly;
    if (m_pWindow && m_pWindow->GetLineEdit()) m_pWindow->GetLineEdit()->setReadOnly(readOnly);
    Invalidate();
}

// The digit filter is installed only in OpenNativeEdit, so an open edit is closed and opened again
// instead of being adjusted. The flag has to be set before that.
void CEditUI::SetNumberOnly(bool numberOnly) {
    if (numberOnly == m_bNumberOnly) return;
    m_bNumberOnly = numberOnly;
    CloseNativeEdit();
    if (IsFocused()) OpenNativeEdit();
}

void CEditUI::SetPasswordMode(bool password) {
    if (password == m_bPasswordMode) return;
    m_bPasswordMode = password;
    // The echo mode can change while the edit is open, so nothing has to be reopened here.
    if (m_pWindow && m_pWindow->GetLineEdit())
        m_pWindow->GetLineEdit()->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    Invalidate();
}

// m_sPromptText keeps the string as it was set; the resource manager is asked again on each call,
// and the attribute getter returns the unresolved string.
std::wstring CEditUI::GetPromptText() const { return CResourceManager::GetInstance()->GetText(m_sPromptText); }

void CEditUI::SetPromptText(LPCTSTR text) {
    // Null counts as an empty prompt.
    std::wstring t = text ? text : L"";
    if (t == m_sPromptText) return;
    m_sPromptText = t;
    if (m_pWindow && m_pWindow->GetLineEdit())
        m_pWindow->GetLineEdit()->setPlaceholderText(QString::fromStdWString(GetPromptText()));
    Invalidate();
}

// The palette is filled in OpenNativeEdit, so the new colour shows from the next opening on.
void CEditUI::SetNativeEditBkColor(DWORD color) {
    if (color == m_dwEditBkColor) return;
    m_dwEditBkColor = color;
    Invalidate();
}

// With no native edit open the range is only remembered, and OpenNativeEdit applies it later. A
// negative end means the end of the text. For "hello", SetSel(1, 3) selects two characters from
// position 1, SetSel(2, -1) selects the last three, and SetSel(4, 2) raises the end to 4 and
// selects nothing.
void CEditUI::SetSel(long start, long end) {
    m_selStart = start < 0 ? 0 : start;
    m_selEnd = end;
    if (!m_pWindow || !m_pWindow->GetLineEdit()) return;
    QLineEdit* e = m_pWindow->GetLineEdit();
    int len = static_cast<int>(e->text().size());
    int s = std::min(static_cast<int>(m_selStart), len);
    int t = (end < 0 || end > len) ? len : static_cast<int>(end);
    if (t < s) t = s;
    e->setSelection(s, t - s);
    // The remembered range is used up. 0 and -1 stand for the whole text, so the next opening
    // selects everything unless SetSel is called before it.
    m_selStart = 0;
    m_selEnd = -1;
}

void CEditUI::SetSelAll() { SetSel(0, -1); }

// Takes the scaled padding and border off each side: an item from 0 to 200 with padding 4 and
// border 1, at a scale of one, gives 5 to 195.
RECT CEditUI::NativeEditRect() const {
    RECT pad = ScaleRect(m_rcTextPadding);
    int border = Scale(m_nBorderSize);
    RECT r{m_rcItem.left + pad.left + border, m_rcItem.top + pad.top + border, m_rcItem.right - pad.right - border,
           m_rcItem.bottom - pad.bottom - border};
    // A control narrower than its margins gets width 0 and not a negative one: an item from 0 to 6
    // with the same margins gives left 5 and right 1, and right is raised to 5.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Does nothing when an edit is already open or when the control has no widget to sit on, is
// disabled or is hidden, so callers need not check these first.
void CEditUI::OpenNativeEdit() {
    if (m_pWindow || !m_pManager || !m_pManager->GetWidget() || !IsEnabled() || !IsVisible()) return;
    // Runs before NativeEditRect so that the edit is placed by an up-to-date item rectangle.
    m_pManager->UpdateLayout();
    auto* wnd = new CEditWnd(this, m_pManager->GetWidget());
    // Stored before show and setFocus, whose events can come back into the control, where DoEvent
    // and PaintText test this pointer.
    m_pWindow = wnd;
    QLineEdit* e = wnd->GetLineEdit();
    e->setFont(m_pManager->GetFont(m_iFont));
    QPalette pal = e->palette();
    DWORD text = ResolveTextColor(m_dwTextColor);
    pal.setColor(QPalette::Text, ToQColor(text));
    pal.setColor(QPalette::Base, ToQColor(m_dwEditBkColor));
    pal.setColor(QPalette::PlaceholderText, ToQColor(m_dwPromptColor));
    e->setPalette(pal);
    // The limit is in place before setText, so a longer text is shown cut to it.
    e->setMaxLength(m_iMaxChar);
    e->setReadOnly(m_bReadOnly);
    e->setEchoMode(m_bPasswordMode ? QLineEdit::Password : QLineEdit::Normal);
    // The pattern allows the digits 0 to 9 and no sign or decimal point; the star also admits an
    // empty field. The validator is a child of the edit and is deleted with it.
    if (m_bNumberOnly) e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    e->setPlaceholderText(QString::fromStdWString(GetPromptText()));
    Qt::Alignment align = Qt::AlignVCenter;
    // DT_CENTER is tested first and wins if DT_RIGHT is set too; neither bit means left.
    if ((m_uTextStyle & DT_CENTER) != 0) align |= Qt::AlignHCenter;
    else if ((m_uTextStyle & DT_RIGHT) != 0) align |= Qt::AlignRight;
    else align |= Qt::AlignLeft;
    e->setAlignment(align);
    e->setText(QString::fromStdWString(GetText()));
    RECT r = NativeEditRect();
    e->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    e->show();
    e->setFocus(Qt::OtherFocusReason);
    // Has to follow setText, which would drop a selection made earlier.
    SetSel(m_selStart, m_selEnd);
    Invalidate();
}

void CEditUI::CloseNativeEdit() {
    if (!m_pWindow) return;
    CEditWnd* wnd = m_pWindow.data();
    // Cleared before Close, so an event raised while closing finds no open edit and a nested call
    // returns at once.
    m_pWindow = nullptr;
    // Read before Close, because hiding the edit takes its focus away.
    bool hadFocus = wnd->GetLineEdit() && wnd->GetLineEdit()->hasFocus();
    wnd->Close();
    // Keys go back to the window while the control keeps the toolkit's focus.
    if (hadFocus && m_pManager && m_pManager->GetWidget()) m_pManager->GetWidget()->setFocus(Qt::OtherFocusReason);
    // The control has to paint its text itself again.
    Invalidate();
}

// Writes m_sText directly and not through SetText, since the native edit already shows this text.
// The notification comes last, when GetText already reflects the change.
void CEditUI::OnNativeTextEdited(const std::wstring& text) {
    if (text == m_sText) return;
    m_sText = text;
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
}

void CEditUI::OnNativeClosed(CEditWnd* wnd) {
    // The comparison keeps a wrapper that is no longer the current one from clearing the pointer
    // to its successor.
    if (m_pWindow == wnd) m_pWindow = nullptr;
}

// In the switch, return means the event is dealt with and break passes it on to the label. With
// the mouse disabled, mouse events go to the parent instead.
void CEditUI::DoEvent(TEventUI& event) {
    if (!IsMouseEnabled() && event.Type > UIEVENT__MOUSEBEGIN && event.Type < UIEVENT__MOUSEEND) {
        if (m_pParent) m_pParent->DoEvent(event);
        return;
    }
    switch (event.Type) {
        case UIEVENT_SCROLLWHEEL:
            if (IsEnabled() && (event.wParam == SB_LINEUP || event.wParam == SB_LINEDOWN)) {
                bool up = event.wParam == SB_LINEUP;
                ::OutputDebugStringW(up ? L"SB_LINEUP\n" : L"SB_LINEDOWN\n");
                if (m_pManager) m_pManager->SendNotify(this, up ? L"valuechangedup" : L"valuechangeddown");
                return;
            }
            break;
        case UIEVENT_SETCURSOR:
            if (IsEnabled()) {
                if (m_pManager) m_pManager->SetCursorShape(IDC_IBEAM);
                return;
            }
            break;
        case UIEVENT_SETFOCUS:
            CLabelUI::DoEvent(event);
            if (IsEnabled()) OpenNativeEdit();
            return;
        case UIEVENT_KILLFOCUS:
            // Closed before the base class handles the loss, the reverse of the order used when
            // the focus is gained.
            CloseNativeEdit();
            CLabelUI::DoEvent(event);
            return;
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK:
        case UIEVENT_RBUTTONDOWN:
            // The press gave the focus; a press on a focused edit whose native edit was
            // closed (the user had clicked outside the window) opens it again. A press on
            // the edit's padding or border took the keyboard from the open native edit to
            // the window: it goes back, so the native edit stays open.
            if (IsEnabled() && IsFocused()) {
                if (!m_pWindow) OpenNativeEdit();
                else if (QLineEdit* e = m_pWindow->GetLineEdit()) e->setFocus(Qt::MouseFocusReason);
            }
            return;
        // Consumed so that the label's own handling does not run for them.
        case UIEVENT_BUTTONUP:
        case UIEVENT_MOUSEMOVE:
            return;
        case UIEVENT_MOUSEENTER:
            if (IsEnabled()) {
                m_bHot = true;
                Invalidate();
            }
            return;
        case UIEVENT_MOUSELEAVE:
            // Does not ask IsEnabled, so the hot state is cleared whatever the control's state.
            if (m_bHot) {
                m_bHot = false;
                Invalidate();
            }
            return;
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

// Disabled outranks focused, and focused outranks hot. If the chosen image is unset or cannot be
// drawn, the normal image is drawn instead.
void CEditUI::PaintStatusImage(HDC hDC) {
    const std::wstring* chosen = nullptr;
    if (!IsEnabled()) chosen = &m_sDisabledImage;
    else if (IsFocused()) chosen = &m_sFocusedImage;
    else if (m_bHot) chosen = &m_sHotImage;
    if (chosen && !chosen->empty() && DrawImage(hDC, *chosen)) return;
    if (!m_sNormalImage.empty()) DrawImage(hDC, m_sNormalImage);
}

void CEditUI::PaintText(HDC hDC) {
    if (m_pWindow || !m_pManager) return;  // the native edit shows the text
    std::wstring text = GetText();
    DWORD color = IsEnabled() ? ResolveTextColor(m_dwTextColor) : ResolveTextColor(m_dwDisabledTextColor);
    // The prompt is handled before the password test, so an empty password field shows its prompt
    // in readable form.
    if (text.empty()) {
        text = GetPromptText();
        color = m_dwPromptColor;
        if (text.empty()) return;
    } else if (m_bPasswordMode) {
        // One bullet for each wchar_t of the text, so the painted width tells its length but not
        // its content.
        text.assign(text.size(), L'\u25CF');
    }
    RECT pad = ScaleRect(m_rcTextPadding);
    RECT rc{m_rcItem.left + pad.left, m_rcItem.top + pad.top, m_rcItem.right - pad.right, m_rcItem.bottom - pad.bottom};
    // DT_NOPREFIX makes an ampersand in the text appear as typed instead of underlining the next
    // character.
    CRenderEngine::DrawText(hDC, rc, text, color, m_pManager->GetFont(m_iFont), m_uTextStyle | DT_NOPREFIX);
}

}  // namespace DuiLib
