// The one driver of the tests' windows: a window of the program's toolkit driven as the
// user drives it. Controls are looked up by name; clicks, keys, the wheel and slider drags
// are real Qt input at the controls' laid-out positions; typing goes into the native line
// edit an edit opens when clicked (the whole text selected and replaced: plain letters as
// keys, anything else as an input method commits it).
//
// What follows an action is the fixture's choice (Settling): a fixture that checks the
// action's effect at once lets the event loop run a moment after it, so that what the action
// posted is delivered; one whose actions run as a modal script's steps does not, so that the
// script's next step never runs inside an action.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

#include <string>

#include "tests/support/deadline.h"
#include "tests/support/wait.h"
#include "tests/toolkit/inputs_test_util.h"
#include "toolkit/duilib.h"

namespace testsupport {

// How long the event loop runs after an action (program time; 0: not at all).
struct Settling {
    DWORD afterClick = 0;   // clicks, the wheel, slider drags
    DWORD afterTyping = 0;  // typing and keys
};
inline constexpr Settling kNoSettling{0, 0};
inline constexpr Settling kSettleTyping{0, 20};
inline constexpr Settling kSettleAll{20, 20};

// Text into the focused widget: ASCII by keys, anything else as an input method commits it.
inline void EnterText(QWidget* focus, const QString& text) {
    bool ascii = true;
    for (QChar ch : text) ascii = ascii && ch.unicode() < 0x80;
    if (ascii) {
        QTest::keyClicks(focus, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(focus, &commit);
}

class WindowDriver {
public:
    WindowDriver() = default;
    explicit WindowDriver(DuiLib::WindowImplBase* window, Settling settling = kNoSettling)
        : mWindow(window), mSettling(settling) {}

    DuiLib::WindowImplBase* Window() const { return mWindow; }
    HWND Hwnd() const { return mWindow ? mWindow->GetHWND() : nullptr; }
    DuiLib::CPaintManagerUI& Pm() const { return mWindow->GetPaintManager(); }
    QWidget* Widget() const { return tktest::WidgetOf(Hwnd()); }

    // The control of that name; a test that needs it fails when there is none.
    template <class T = DuiLib::CControlUI>
    T* Find(const std::wstring& name) const {
        T* c = Lookup<T>(name);
        EXPECT_NE(c, nullptr) << "no control " << deadline::Narrow(name) << " in "
                              << (mWindow ? deadline::Describe(mWindow->GetHWND()) : std::string("no window"));
        return c;
    }
    // The control of that name, or null.
    template <class T = DuiLib::CControlUI>
    T* Lookup(const std::wstring& name) const {
        return mWindow ? mWindow->GetPaintManager().FindControlAs<T>(name) : nullptr;
    }
    // The name of the control with the focus, or empty.
    std::wstring Focused() const {
        DuiLib::CControlUI* f = mWindow ? Pm().GetFocus() : nullptr;
        return f ? f->GetName() : L"";
    }

    // A real left click at the middle of the control, once laid out.
    void Click(const std::wstring& name) const { Click(Find(name)); }
    void Click(DuiLib::CControlUI* control) const {
        ASSERT_NE(control, nullptr);
        ASSERT_NE(mWindow, nullptr);
        tktest::ClickControl(Hwnd(), control);
        Settle(mSettling.afterClick);
    }

    // The native line edit open over an edit control, or null.
    QLineEdit* NativeEdit(const std::wstring& name) const { return NativeEdit(Find(name)); }
    static QLineEdit* NativeEdit(DuiLib::CControlUI* control) {
        auto* edit = dynamic_cast<DuiLib::CEditUI*>(control);
        DuiLib::CEditWnd* native = edit ? edit->GetNativeWindow() : nullptr;
        return native ? native->GetLineEdit() : nullptr;
    }

    // Clicks the edit, replaces its whole text with text (which may be empty) and ends with
    // the key (Tab leaves the edit, Enter stays in it; Qt::Key_unknown: no key).
    void Type(const std::wstring& edit, const QString& text, Qt::Key end) const { Type(Find(edit), text, end); }
    void Type(DuiLib::CControlUI* edit, const QString& text, Qt::Key end) const {
        ASSERT_NE(edit, nullptr);
        Click(edit);
        QWidget* focus = Typed(edit);
        ASSERT_NE(focus, nullptr) << "no native edit open on " << deadline::Narrow(edit->GetName());
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focus, Qt::Key_Backspace);
        EnterText(focus, text);
        if (end != Qt::Key_unknown) QTest::keyClick(focus, end);
        Settle(mSettling.afterTyping);
    }
    // A key pressed in an edit (clicked first when it is not being typed in).
    void Key(const std::wstring& edit, Qt::Key key) const { Key(Find(edit), key); }
    void Key(DuiLib::CControlUI* edit, Qt::Key key) const {
        ASSERT_NE(edit, nullptr);
        QWidget* focus = Pm().GetFocus() == edit ? NativeEdit(edit) : nullptr;
        if (!focus) {
            Click(edit);
            focus = Typed(edit);
        }
        ASSERT_NE(focus, nullptr) << "no native edit open on " << deadline::Narrow(edit->GetName());
        QTest::keyClick(focus, key);
        Settle(mSettling.afterTyping);
    }
    // A key that reaches the window itself (no control has the focus).
    void KeyToWindow(Qt::Key key) const {
        ASSERT_NE(mWindow, nullptr);
        Pm().SetFocus(nullptr);
        QWidget* w = Widget();
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, key);
        Settle(mSettling.afterTyping);
    }

    // One wheel notch over a control (away from the user when up).
    void Wheel(const std::wstring& name, bool up) const {
        DuiLib::CControlUI* c = Find(name);
        ASSERT_NE(c, nullptr);
        Pm().UpdateLayout();
        QWidget* w = Widget();
        QTest::mouseMove(w, tktest::Center(c));
        tktest::WheelAt(w, tktest::Center(c), up);
        Settle(mSettling.afterClick);
    }
    // Drags a horizontal slider's thumb to the fraction of its track.
    void DragSlider(const std::wstring& name, double fraction) const {
        auto* slider = Find<DuiLib::CSliderUI>(name);
        ASSERT_NE(slider, nullptr);
        Pm().UpdateLayout();
        const RECT thumb = slider->GetThumbRect();
        const RECT track = slider->GetPos();
        const QPoint from((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
        const QPoint to(track.left + static_cast<int>((track.right - track.left) * fraction), from.y());
        QWidget* widget = Widget();
        QTest::mouseMove(widget, from);
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
        for (int s = 1; s <= 5; ++s) QTest::mouseMove(widget, QPoint(from.x() + (to.x() - from.x()) * s / 5, from.y()));
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, to);
        Settle(mSettling.afterClick);
    }

private:
    // Where the keys of an edit just clicked go: its native line edit, else the focus.
    static QWidget* Typed(DuiLib::CControlUI* edit) {
        if (QWidget* native = NativeEdit(edit)) return native;
        return QApplication::focusWidget();
    }
    static void Settle(DWORD ms) {
        if (ms) Pump(ms);
    }

    DuiLib::WindowImplBase* mWindow = nullptr;
    Settling mSettling;
};

// A driver of w (for the one action of a script's step).
inline WindowDriver Drive(DuiLib::WindowImplBase& w, Settling settling = kNoSettling) {
    return WindowDriver(&w, settling);
}
inline WindowDriver Drive(DuiLib::WindowImplBase* w, Settling settling = kNoSettling) {
    return WindowDriver(w, settling);
}

}  // namespace testsupport
