// Edits and sliders through real input: typing (Chinese too) in the native edit, Enter,
// the arrow keys, Tab and focus loss; the wheel on edits and sliders; slider presses,
// drags and releases at 100 % and 150 %.
#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "tests/toolkit/inputs_test_util.h"
#include "toolkit/edit_ui.h"
#include "toolkit/slider_ui.h"
#include "toolkit/win_api.h"

using namespace DuiLib;
using tktest::RecordingWnd;

namespace {

// The window is 400 wide with insets of 10, so "hs" and "hs_move" run from x = 10 to 390. Their
// 10-pixel thumb leaves a track of 370 pixels, on which the numbers in the tests rest. "tiny" is
// exactly as large as its thumb and so has no track at all. A change of size, inset or control
// order here shifts the expected values below.
const wchar_t* kLayout = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="400,330">
  <Font id="0" name="Sans" size="12" default="true"/>
  <VerticalLayout name="root" inset="10,10,10,10" childpadding="10">
    <Edit name="edit_a" height="24" text="12"/>
    <Edit name="edit_b" height="24" prompttext="type here" maxchar="6"/>
    <Edit name="edit_off" height="24" enabled="false" text="7"/>
    <Edit name="edit_num" height="24" numberonly="true"/>
    <Slider name="hs" height="20" min="0" max="40" value="10" step="1" thumbsize="10,20"/>
    <Slider name="hs_move" height="20" min="0" max="40" value="0" sendmove="true" thumbsize="10,20"/>
    <HorizontalLayout height="100">
      <Slider name="vs" width="20" hor="false" min="0" max="10" value="5" thumbsize="20,10"/>
      <Slider name="tiny" width="10" height="10" min="0" max="10" value="3" thumbsize="10,10"/>
      <Control/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";

// Each test gets a fresh window from SetUp. Input goes to its Qt widget as mouse, wheel and key
// events, and the results are read back from the controls and from the notes the window recorded.
class EditSliderTest : public tktest::InputWindowTest {
protected:
    void SetUp() override {
        w = Open(kLayout);
        widget = tktest::WidgetOf(w->GetHWND());
    }
    // The cast is unchecked: a name that belongs to another kind of control would give a wrong
    // pointer, not null.
    CEditUI* Edit(const wchar_t* name) { return static_cast<CEditUI*>(w->Find(name)); }
    CSliderUI* Slider(const wchar_t* name) { return static_cast<CSliderUI*>(w->Find(name)); }
    // Null means that the edit has no native window at the moment. Ask again after every focus
    // change, as a pointer kept from before may belong to a closed one.
    QLineEdit* NativeOf(CEditUI* e) {
        CEditWnd* wnd = e->GetNativeWindow();
        return wnd ? wnd->GetLineEdit() : nullptr;
    }
    // Counts over all controls since the notes were last cleared, so tests clear them before the
    // step they measure.
    size_t Count(const wchar_t* type) { return w->NotesOf(type).size(); }
    // The pointer is moved to the spot first, so the window has seen it there before the button
    // goes down.
    void Press(QPoint pt) {
        QTest::mouseMove(widget, pt);
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, pt);
    }
    // The first button argument is "none" because no button changes during a move; the second says
    // that the left one is held. sendEvent returns after the event is handled, so the value can be
    // checked on the next line.
    void MoveTo(QPoint pt) {
        // A move with the button held, as the window system delivers it.
        QMouseEvent ev(QEvent::MouseMove, QPointF(pt), QPointF(widget->mapToGlobal(pt)), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &ev);
    }
    void Release(QPoint pt) { QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, pt); }
    // For horizontal sliders, where only x decides the value and y just has to hit the control.
    int MidY(CControlUI* c) { return (c->GetPos().top + c->GetPos().bottom) / 2; }

    RecordingWnd* w = nullptr;
    QWidget* widget = nullptr;
};

// Follows one edit through its whole life: no native edit before the click, one while focused,
// none after the focus has moved on. The control's text is compared after each stage, as it must
// keep up with the native edit while typing goes on.
TEST_F(EditSliderTest, TypingLatinAndChineseGoesThroughTheNativeEdit) {
    CEditUI* a = Edit(L"edit_a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(NativeOf(a), nullptr);
    tktest::ClickControl(w->GetHWND(), a);
    QLineEdit* native = NativeOf(a);
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->isVisible());
    EXPECT_EQ(w->GetPaintManager().GetFocus(), a);
    EXPECT_EQ(w->NotesOf(L"setfocus"), std::vector<std::wstring>{L"edit_a"});
    // Opening selects the whole text, so typing replaces it.
    EXPECT_EQ(native->selectedText(), QStringLiteral("12"));
    QTest::keyClicks(native, QStringLiteral("34"));
    EXPECT_EQ(a->GetText(), L"34");
    // Chinese typed as key text, then committed by an input method.
    for (QChar ch : QString::fromUtf8("音量")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(native, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(native, &release);
    }
    // Text still being composed is not part of the edit's text: "zhong" must not show up in the
    // result below, just the committed characters.
    QInputMethodEvent preedit(QString::fromUtf8("zhong"), {});
    QApplication::sendEvent(native, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("中文"));
    QApplication::sendEvent(native, &commit);
    EXPECT_EQ(a->GetText(), L"34音量中文");
    // The text goes through "3", "34", two key-typed characters and one commit, which is five
    // changes; the check asks for at least four.
    EXPECT_GE(Count(L"textchanged"), 4u);

    // Enter reports "return" and changes nothing.
    QTest::keyClick(native, Qt::Key_Return);
    EXPECT_EQ(w->NotesOf(L"return"), std::vector<std::wstring>{L"edit_a"});
    EXPECT_EQ(a->GetText(), L"34音量中文");

    // Clicking another edit: "killfocus" from this one, its native edit goes, the text stays.
    tktest::ClickControl(w->GetHWND(), Edit(L"edit_b"));
    // The notes have not been cleared since the test began, so a single entry also shows that
    // Enter did not take the focus away.
    EXPECT_EQ(w->NotesOf(L"killfocus"), std::vector<std::wstring>{L"edit_a"});
    EXPECT_EQ(NativeOf(a), nullptr);
    EXPECT_NE(NativeOf(Edit(L"edit_b")), nullptr);
    EXPECT_EQ(a->GetText(), L"34音量中文");
}

// An arrow key in an edit is a request to change a value, which the window answers; the edit
// itself just reports the direction.
TEST_F(EditSliderTest, ArrowKeysReportTheirDirectionAndLeaveCaretAndText) {
    CEditUI* a = Edit(L"edit_a");
    tktest::ClickControl(w->GetHWND(), a);
    QLineEdit* native = NativeOf(a);
    ASSERT_NE(native, nullptr);
    // Between the two characters the caret has room on both sides, so a Left or Right that moved
    // it would be noticed. This also drops the selection made on opening.
    native->setCursorPosition(1);
    struct Case {
        Qt::Key key;
        const wchar_t* note;
    } cases[] = {{Qt::Key_Left, L"valuechangedleft"},
                 {Qt::Key_Right, L"valuechangedright"},
                 {Qt::Key_Up, L"valuechangedup"},
                 {Qt::Key_Down, L"valuechangeddown"}};
    for (const Case& c : cases) {
        w->notes.clear();
        QTest::keyClick(native, c.key);
        EXPECT_EQ(w->NotesOf(c.note), std::vector<std::wstring>{L"edit_a"});
        // Exactly one note: no "textchanged" and no second direction comes with it.
        EXPECT_EQ(w->notes.size(), 1u);
        EXPECT_EQ(native->cursorPosition(), 1);
        EXPECT_EQ(a->GetText(), L"12");
    }
}

// Tab, Shift+Tab and focus changes from code all have to keep two things in step: the manager's
// focused control and the one open native edit.
TEST_F(EditSliderTest, TabMovesToTheNextEditAndFocusLossClosesTheNativeEdit) {
    CEditUI* a = Edit(L"edit_a");
    CEditUI* b = Edit(L"edit_b");
    tktest::ClickControl(w->GetHWND(), a);
    QLineEdit* native = NativeOf(a);
    ASSERT_NE(native, nullptr);
    QTest::keyClick(native, Qt::Key_Tab);
    EXPECT_EQ(w->GetPaintManager().GetFocus(), b);
    EXPECT_EQ(NativeOf(a), nullptr);
    ASSERT_NE(NativeOf(b), nullptr);
    // The disabled edit is no tab stop: Tab from b goes on to the number edit.
    QTest::keyClick(NativeOf(b), Qt::Key_Tab);
    EXPECT_EQ(w->GetPaintManager().GetFocus(), Edit(L"edit_num"));
    // Backwards the disabled edit is passed over as well, so this lands on edit_b.
    QTest::keyClick(NativeOf(Edit(L"edit_num")), Qt::Key_Backtab);
    EXPECT_EQ(w->GetPaintManager().GetFocus(), b);
    // Focus taken away by code: "killfocus" and the native edit is gone.
    w->notes.clear();
    w->GetPaintManager().SetFocus(nullptr);
    EXPECT_EQ(w->NotesOf(L"killfocus"), std::vector<std::wstring>{L"edit_b"});
    EXPECT_EQ(NativeOf(b), nullptr);
}

// A window that moves the focus on Enter, as the band editors do.
class FocusMovingWnd : public RecordingWnd {
public:
    using RecordingWnd::RecordingWnd;

protected:
    // The base class records first, so "return" is in the notes before anything that SetFocus sets
    // off. The sender is tested for null before its name is read. Just edit_a moves the focus on;
    // Enter in edit_b leaves it there.
    void Notify(TNotifyUI& msg) override {
        RecordingWnd::Notify(msg);
        if (msg.sType == L"return" && msg.pSender && msg.pSender->GetName() == L"edit_a") {
            if (CControlUI* next = m_pm.FindControl(L"edit_b")) next->SetFocus();
        }
    }
};

// The handler takes the focus from edit_a while its Enter key is being dealt with, so the native
// edit that got the key has to go and the next one has to open.
TEST_F(EditSliderTest, EnterHandlerThatMovesTheFocusOpensTheNextEdit) {
    auto* mover = new FocusMovingWnd(kLayout);
    // Entered in the fixture's list before the first ASSERT, which would leave the test at once
    // when it fails.
    mWindows.push_back(mover);
    ASSERT_NE(mover->Create(nullptr, L"mover", WS_POPUP | WS_VISIBLE, 0, 420, 0), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(mover->GetHWND())));
    auto* a = static_cast<CEditUI*>(mover->Find(L"edit_a"));
    auto* b = static_cast<CEditUI*>(mover->Find(L"edit_b"));
    tktest::ClickControl(mover->GetHWND(), a);
    QLineEdit* native = NativeOf(a);
    ASSERT_NE(native, nullptr);
    QTest::keyClicks(native, QStringLiteral("5"));
    QTest::keyClick(native, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(mover->GetPaintManager().GetFocus(), b);
    EXPECT_EQ(NativeOf(a), nullptr);
    // Opening had selected "12", so the typed "5" replaced it.
    EXPECT_EQ(a->GetText(), L"5");
    ASSERT_NE(NativeOf(b), nullptr);
    // keyClicks sends to the widget it is given, focused or not. Typing below would therefore work
    // even without the real focus, so that is checked on its own.
    EXPECT_TRUE(NativeOf(b)->hasFocus());
    QTest::keyClicks(NativeOf(b), QStringLiteral("x"));
    EXPECT_EQ(b->GetText(), L"x");
    EXPECT_EQ(mover->NotesOf(L"killfocus"), std::vector<std::wstring>{L"edit_a"});
}

// The native edit covers the area inside the text padding, so a press on the padding goes to the
// main window instead. It must not count as leaving the edit.
TEST_F(EditSliderTest, PressOnTheEditsPaddingKeepsTheNativeEditOpen) {
    const wchar_t* padded = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,120">
  <VerticalLayout inset="10,10,10,10">
    <Edit name="edit_pad" height="30" width="200" textpadding="6,6,6,6" text="12"/>
    <Control/>
  </VerticalLayout>
</Window>)";
    RecordingWnd* pw = Open(padded, 420, 0);
    auto* e = static_cast<CEditUI*>(pw->Find(L"edit_pad"));
    tktest::ClickControl(pw->GetHWND(), e);
    ASSERT_NE(NativeOf(e), nullptr);
    QTest::keyClicks(NativeOf(e), QStringLiteral("5"));
    // Inside the control, outside the native edit's rectangle.
    tktest::ClickAt(pw->GetHWND(), QPoint(e->GetPos().left + 2, e->GetPos().top + 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(pw->GetPaintManager().GetFocus(), e);
    ASSERT_NE(NativeOf(e), nullptr);
    EXPECT_TRUE(NativeOf(e)->hasFocus());
    QTest::keyClicks(NativeOf(e), QStringLiteral("6"));
    // "56" shows that the same editing session went on. A native edit closed and opened again
    // would have selected the "5", and the "6" would have replaced it.
    EXPECT_EQ(e->GetText(), L"56");
}

// Characters that do not fit are dropped while typing and the rest is kept: of eight letters the
// first six stay.
TEST_F(EditSliderTest, MaximumLengthAndNumberOnlyFilterTyping) {
    CEditUI* b = Edit(L"edit_b");
    tktest::ClickControl(w->GetHWND(), b);
    ASSERT_NE(NativeOf(b), nullptr);
    QTest::keyClicks(NativeOf(b), QStringLiteral("abcdefgh"));
    EXPECT_EQ(b->GetText(), L"abcdef");
    CEditUI* num = Edit(L"edit_num");
    tktest::ClickControl(w->GetHWND(), num);
    ASSERT_NE(NativeOf(num), nullptr);
    QTest::keyClicks(NativeOf(num), QStringLiteral("1a-2"));
    // The minus sign is refused along with the letter.
    EXPECT_EQ(num->GetText(), L"12");
}

// The wheel needs no focus: the first turns come while no native edit is open. As with the arrow
// keys, the edit reports a direction and leaves its text alone.
TEST_F(EditSliderTest, WheelOverAnEnabledEditReportsOneStepAndNothingWhenDisabled) {
    CEditUI* a = Edit(L"edit_a");
    tktest::WheelAt(widget, tktest::Center(a), true);
    EXPECT_EQ(w->NotesOf(L"valuechangedup"), std::vector<std::wstring>{L"edit_a"});
    tktest::WheelAt(widget, tktest::Center(a), false);
    EXPECT_EQ(w->NotesOf(L"valuechangeddown"), std::vector<std::wstring>{L"edit_a"});
    EXPECT_EQ(a->GetText(), L"12");
    w->notes.clear();
    tktest::WheelAt(widget, tktest::Center(Edit(L"edit_off")), true);
    EXPECT_TRUE(w->notes.empty());
    // Over the open native edit the wheel reaches the control as well.
    tktest::ClickControl(w->GetHWND(), a);
    QLineEdit* native = NativeOf(a);
    ASSERT_NE(native, nullptr);
    w->notes.clear();
    // The native edit lies over the control and gets the wheel first, so it has to pass the turn
    // on. The point is in the native edit's own coordinates.
    tktest::WheelAt(native, QPoint(5, 5), false);
    EXPECT_EQ(w->NotesOf(L"valuechangeddown"), std::vector<std::wstring>{L"edit_a"});
}

TEST_F(EditSliderTest, SetTextAndSelectAllReachTheOpenNativeEdit) {
    CEditUI* a = Edit(L"edit_a");
    tktest::ClickControl(w->GetHWND(), a);
    QLineEdit* native = NativeOf(a);
    ASSERT_NE(native, nullptr);
    // Opening selected the whole text. That is undone here, so the selection found below comes
    // from SetSelAll.
    native->deselect();
    a->SetText(L"-5dB");
    a->SetSelAll();
    EXPECT_EQ(native->text(), QStringLiteral("-5dB"));
    EXPECT_EQ(native->selectedText(), QStringLiteral("-5dB"));
    // Text set from code is not reported, unlike typed text; a window that fills its edits gets no
    // echo.
    EXPECT_EQ(Count(L"textchanged"), 0u);
}

// ---- sliders ----

TEST_F(EditSliderTest, WheelAndClicksAtTheEndsOfTheRangeDoNothing) {
    CSliderUI* s = Slider(L"hs");
    ASSERT_NE(s, nullptr);
    // Both cases would step past the maximum of 40: 40 + 1 = 41 and 39 + 3 = 42. The second shows
    // that a step which does not fit is dropped whole and not cut down to 40.
    struct Case {
        int value;
        int step;
    } cases[] = {{40, 1}, {39, 3}};
    for (const Case& c : cases) {
        s->SetValue(c.value);
        s->SetChangeStep(c.step);
        w->notes.clear();
        tktest::WheelAt(widget, QPoint(s->GetPos().left + 20, MidY(s)), true);
        RECT thumb = s->GetThumbRect();
        tktest::ClickAt(w->GetHWND(), QPoint((thumb.right + s->GetPos().right) / 2, MidY(s)));
        // At 39 the thumb ends at 10 + 370 * 39 / 40 + 10 = 380, which leaves room for a click on
        // the last pixel, 389. At 40 it ends at 390 and that pixel would be on the thumb itself.
        if (thumb.right < s->GetPos().right - 1) {
            tktest::ClickAt(w->GetHWND(), QPoint(s->GetPos().right - 1, MidY(s)));
        }
        EXPECT_EQ(s->GetValue(), c.value) << "value " << c.value << " step " << c.step;
        EXPECT_EQ(Count(L"valuechanged"), 0u);
    }
}

// The wheel changes and reports the value at once, while a press beside the thumb waits for the
// release.
TEST_F(EditSliderTest, WheelStepsAndClickBesideTheThumbStepsAtTheRelease) {
    CSliderUI* s = Slider(L"hs");
    tktest::WheelAt(widget, QPoint(s->GetPos().left + 20, MidY(s)), true);
    EXPECT_EQ(s->GetValue(), 11);
    tktest::WheelAt(widget, QPoint(s->GetPos().left + 20, MidY(s)), false);
    tktest::WheelAt(widget, QPoint(s->GetPos().left + 20, MidY(s)), false);
    EXPECT_EQ(s->GetValue(), 9);
    // One report for each of the three turns: 11, 10 and 9.
    EXPECT_EQ(Count(L"valuechanged"), 3u);
    s->SetValue(10);
    w->notes.clear();
    QPoint left(s->GetThumbRect().left - 30, MidY(s));
    Press(left);
    EXPECT_EQ(s->GetValue(), 10);
    EXPECT_EQ(Count(L"valuechanged"), 0u);
    Release(left);
    EXPECT_EQ(s->GetValue(), 9);
    EXPECT_EQ(w->NotesOf(L"valuechanged"), std::vector<std::wstring>{L"hs"});
    // Right of the thumb: one step up.
    tktest::ClickAt(w->GetHWND(), QPoint(s->GetThumbRect().right + 30, MidY(s)));
    EXPECT_EQ(s->GetValue(), 10);
    // The hand cursor over the whole slider.
    QTest::mouseMove(widget, QPoint(s->GetPos().right - 3, MidY(s)));
    EXPECT_EQ(w->GetPaintManager().GetCursorShape(), IDC_HAND);
}

TEST_F(EditSliderTest, DragWithoutSendMoveReportsTheFinalValueOnceAtTheRelease) {
    CSliderUI* s = Slider(L"hs");
    // Track from 10 + 5 to 390 - 5 over 370 pixels: x = 108 gives 40 * 93 / 370 = 10.
    EXPECT_EQ(s->GetPos().left, 10);
    EXPECT_EQ(s->GetPos().right, 390);
    // The left edge is 10 + 370 * 10 / 40 = 102, rounded down. Top and bottom are compared with
    // themselves, so just the horizontal place is tested.
    EXPECT_EQ(s->GetThumbRect(), (RECT{102, s->GetThumbRect().top, 112, s->GetThumbRect().bottom}));
    // 108 lies on the thumb (102 to 112), so this press starts a drag and not a step.
    Press(QPoint(108, MidY(s)));
    EXPECT_EQ(s->GetValue(), 10);
    EXPECT_NE(s->GetButtonState() & UISTATE_CAPTURED, 0u);
    // Values set from code are ignored while the thumb is held.
    s->SetValue(3);
    EXPECT_EQ(s->GetValue(), 10);
    MoveTo(QPoint(200, MidY(s)));
    EXPECT_EQ(s->GetValue(), 20);  // 40 * 185 / 370
    MoveTo(QPoint(250, MidY(s)));
    EXPECT_EQ(s->GetValue(), 25);  // 40 * 235 / 370 = 25.4
    // Notes of other kinds may have arrived; what counts is that neither of the two value notes is
    // sent during the drag.
    EXPECT_TRUE(w->notes.empty() || Count(L"valuechanged") + Count(L"movevaluechanged") == 0u);
    Release(QPoint(250, MidY(s)));
    EXPECT_EQ(s->GetValue(), 25);
    EXPECT_EQ(w->NotesOf(L"valuechanged"), std::vector<std::wstring>{L"hs"});
    EXPECT_EQ(Count(L"movevaluechanged"), 0u);
    EXPECT_EQ(s->GetButtonState() & UISTATE_CAPTURED, 0u);
    // A press and release on the thumb that moves nothing reports nothing.
    w->notes.clear();
    QPoint still(tktest::Center(s).x(), MidY(s));
    RECT thumb = s->GetThumbRect();
    // The pixel matters: the thumb starts at 241, and its middle, 246, gives 40 * 231 / 370 = 24.
    // A point right of the middle is needed to give 25 again, so that the press changes nothing.
    still.setX(thumb.left + 7);  // 40 * (248 - 15) / 370 = 25
    Press(still);
    Release(still);
    EXPECT_EQ(s->GetValue(), 25);
    EXPECT_EQ(Count(L"valuechanged"), 0u);
}

// With sendmove the window hears of each new value during the drag, so a release that adds no
// change has nothing left to report.
TEST_F(EditSliderTest, DragWithSendMoveReportsEachMoveAndNothingMoreAtTheRelease) {
    CSliderUI* s = Slider(L"hs_move");
    Press(QPoint(15, MidY(s)));
    EXPECT_EQ(s->GetValue(), 0);
    MoveTo(QPoint(200, MidY(s)));
    MoveTo(QPoint(200, MidY(s)));  // no change, no report
    MoveTo(QPoint(250, MidY(s)));
    EXPECT_EQ(s->GetValue(), 25);
    // Two reports, for 20 and 25; the repeated move to 200 gave the same value.
    EXPECT_EQ(w->NotesOf(L"movevaluechanged"), (std::vector<std::wstring>{L"hs_move", L"hs_move"}));
    Release(QPoint(250, MidY(s)));
    EXPECT_EQ(Count(L"valuechanged"), 0u);
    // Released at a point that gives another value: that one is reported.
    w->notes.clear();
    Press(QPoint(250, MidY(s)));
    MoveTo(QPoint(300, MidY(s)));  // 40 * 285 / 370 = 30
    EXPECT_EQ(s->GetValue(), 30);
    Release(QPoint(s->GetThumbRect().right + 20, MidY(s)));  // beside the thumb: one step
    // A step, not a jump: the thumb ends at 297, so the release is at 317, where the drag formula
    // would give 40 * 302 / 370 = 32.
    EXPECT_EQ(s->GetValue(), 31);
    EXPECT_EQ(Count(L"valuechanged"), 1u);
}

// A window may rebuild its controls from a notification: the slider touches nothing of
// itself after "movevaluechanged" (caught by the address sanitizer).
TEST_F(EditSliderTest, MoveHandlerThatRemovesTheSliderEndsTheDragSafely) {
    // Takes the slider out of its parent in the middle of the slider's own notification, the
    // hardest moment for the code that sent it.
    struct RemoveOnMove : INotifyUI {
        CSliderUI* slider = nullptr;
        int moves = 0;
        void Notify(TNotifyUI& msg) override {
            if (msg.sType != L"movevaluechanged" || msg.pSender != slider) return;
            ++moves;
            static_cast<CContainerUI*>(slider->GetParent())->Remove(slider);
        }
    } remover;
    remover.slider = Slider(L"hs_move");
    // Read now, because the slider cannot be asked for its place once it is removed.
    int y = MidY(remover.slider);
    w->GetPaintManager().AddNotifier(&remover);
    Press(QPoint(15, y));
    MoveTo(QPoint(200, y));
    EXPECT_EQ(remover.moves, 1);
    EXPECT_EQ(w->Find(L"hs_move"), nullptr);
    // The button is still down but the dragged control is gone; the rest of the drag must reach
    // nothing and raise no further move.
    MoveTo(QPoint(250, y));
    Release(QPoint(250, y));
    // The notifier is on this test's stack while the window lives on until TearDown, so it has to
    // be taken off the manager before the test returns.
    w->GetPaintManager().RemoveNotifier(&remover);
    EXPECT_EQ(remover.moves, 1);
}

// While the thumb is held, SetValue is ignored. If the hold outlived a release that is not
// delivered, the slider would refuse values from code from then on.
TEST_F(EditSliderTest, HoldLostWithTheWindowsFocusNoLongerBlocksSetValue) {
    CSliderUI* s = Slider(L"hs");
    Press(QPoint(108, MidY(s)));
    s->SetValue(3);
    EXPECT_EQ(s->GetValue(), 10);
    // The window is deactivated before the release arrives.
    ::SendMessage(w->GetHWND(), WM_KILLFOCUS, 0, 0);
    s->SetValue(3);
    EXPECT_EQ(s->GetValue(), 3);
    EXPECT_EQ(s->GetButtonState() & UISTATE_CAPTURED, 0u);
}

// A value outside the range is ignored, not moved to the nearest end: 41 leaves 10 and does not
// give 40. Both ends, 0 and 40, belong to the range.
TEST_F(EditSliderTest, SetValueIgnoresValuesOutsideTheRange) {
    CSliderUI* s = Slider(L"hs");
    for (int v : {-1, 41, 1000}) {
        s->SetValue(v);
        EXPECT_EQ(s->GetValue(), 10) << v;
    }
    s->SetValue(0);
    EXPECT_EQ(s->GetValue(), 0);
    s->SetValue(40);
    EXPECT_EQ(s->GetValue(), 40);
    // None of the calls above is reported, whether accepted or refused: SetValue is silent.
    EXPECT_EQ(Count(L"valuechanged"), 0u);
}

// On screen y grows downwards, so the value has to run against it: a click above the thumb steps 5
// to 6, and two clicks below bring it to 4.
TEST_F(EditSliderTest, VerticalSliderGrowsUpwards) {
    CSliderUI* s = Slider(L"vs");
    RECT thumb = s->GetThumbRect();
    int x = (thumb.left + thumb.right) / 2;
    tktest::ClickAt(w->GetHWND(), QPoint(x, thumb.top - 10));
    EXPECT_EQ(s->GetValue(), 6);
    tktest::ClickAt(w->GetHWND(), QPoint(x, s->GetThumbRect().bottom + 10));
    // The thumb moved with the click before, so its rectangle is read again.
    tktest::ClickAt(w->GetHWND(), QPoint(x, s->GetThumbRect().bottom + 10));
    EXPECT_EQ(s->GetValue(), 4);
    // The top end is the maximum.
    Press(QPoint(x, (s->GetThumbRect().top + s->GetThumbRect().bottom) / 2));
    // The thumb is 10 high, so its middle cannot get nearer to the top than 5 pixels. At 1 pixel
    // the pointer is beyond the track's end, and the value must stop at the maximum.
    MoveTo(QPoint(x, s->GetPos().top + 1));
    EXPECT_EQ(s->GetValue(), 10);
    Release(QPoint(x, s->GetPos().top + 1));
    EXPECT_EQ(s->GetValue(), 10);
}

// Slider and thumb are both 10 wide, so the track has length 0 and the usual division by it is
// impossible. The test asks for a value within the range, not for a certain one.
TEST_F(EditSliderTest, SliderWithoutTrackKeepsItsValueInRange) {
    CSliderUI* s = Slider(L"tiny");
    ASSERT_EQ(s->GetPos().right - s->GetPos().left, 10);
    QPoint c = tktest::Center(s);
    Press(c);
    MoveTo(QPoint(c.x() + 1, c.y()));
    Release(QPoint(c.x() + 1, c.y()));
    EXPECT_GE(s->GetValue(), 0);
    EXPECT_LE(s->GetValue(), 10);
    // The minimum is raised first, while the maximum is still 10, so the range is valid at each
    // step. Afterwards it has no width either, and placing the thumb must cope with a span of 0 as
    // well.
    s->SetMinValue(5);
    s->SetMaxValue(5);
    EXPECT_EQ(s->ValueAtPoint(POINT{c.x(), c.y()}), 5);
    RECT thumb = s->GetThumbRect();
    EXPECT_EQ(thumb.left, s->GetPos().left);
}

TEST_F(EditSliderTest, At150PercentTheThumbAndTheValueFormulaUseTheScaledThumb) {
    w->GetPaintManager().SetDPI(144);
    w->GetPaintManager().UpdateLayout();
    // The window's new width, 400 * 144 / 96 = 600, may take a while to arrive; rectangles read
    // before that would belong to the old layout.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return widget->width() == 600; }));
    CSliderUI* s = Slider(L"hs");
    RECT rc = s->GetPos();
    RECT thumb = s->GetThumbRect();
    EXPECT_EQ(thumb.right - thumb.left, 15);
    EXPECT_EQ(thumb.bottom - thumb.top, 30);
    int track = rc.right - rc.left - 15;
    // The same formula as at 100 %, with the thumb width of 15 taken off the slider's width.
    EXPECT_EQ(thumb.left, rc.left + track * 10 / 40);
    // A press inside the scaled thumb, 12 pixels from its left (outside a 10-pixel one).
    QPoint press(thumb.left + 12, MidY(s));
    Press(press);
    EXPECT_NE(s->GetButtonState() & UISTATE_CAPTURED, 0u);
    // 7 is half the scaled thumb, 15 / 2 rounded down. On a slider 570 wide the track is 555, so
    // the offsets 100, 333 and 500 give 6, 23 and 35. An unscaled half of 5 would shift the
    // results.
    auto expected = [&](int x) { return 40 * (x - 7 - rc.left) / track; };
    EXPECT_EQ(s->GetValue(), expected(press.x()));
    w->notes.clear();
    for (int x : {rc.left + 100, rc.left + 333, rc.left + 500}) {
        MoveTo(QPoint(x, MidY(s)));
        EXPECT_EQ(s->GetValue(), expected(x)) << x;
    }
    // Half a thumb from the right edge is the end of the track: 40 * 556 / 555 rounds down to 40.
    MoveTo(QPoint(rc.right - 7, MidY(s)));
    EXPECT_EQ(s->GetValue(), 40);
    Release(QPoint(rc.right - 7, MidY(s)));
    EXPECT_EQ(s->GetValue(), 40);
    EXPECT_EQ(Count(L"valuechanged"), 1u);  // the drag's end
}

}  // namespace
