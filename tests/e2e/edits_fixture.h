// The main window's edits of whole outputs against the virtual processor: the end-to-end
// fixture with the program's message boxes installed, every command that reached the
// processor in order, answers given by clicks on the real boxes, and list items and keys
// through real input.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/main_window_fixture.h"

namespace e2e {

// One command as the processor received it.
struct Cmd {
    std::uint8_t sub;
    std::vector<std::uint8_t> payload;
    bool operator==(const Cmd&) const = default;
};

inline void PrintTo(const Cmd& c, std::ostream* os) {
    *os << "[" << static_cast<int>(c.sub) << ":";
    for (std::uint8_t b : c.payload) *os << " " << static_cast<int>(b);
    *os << "]";
}

inline std::string Describe(const std::vector<Cmd>& cmds) {
    std::string s;
    for (const Cmd& c : cmds) {
        s += "[" + std::to_string(c.sub) + ":";
        for (std::uint8_t b : c.payload) s += " " + std::to_string(b);
        s += "] ";
    }
    return s;
}

inline std::string Narrow(const std::wstring& w) { return QString::fromStdWString(w).toStdString(); }

class EditsTest : public MainWindowTest {
protected:
    static constexpr std::uint16_t kMarker = 0xBEEF;

    // Every command of the DSP group queued so far, in the order the processor received
    // them: a marker command goes last and what came before it (since the last call) is
    // returned.
    std::vector<Cmd> Sent() {
        Device().Sel_Remote_CH_Ctrl(kMarker, false);
        auto isMarker = [](const sim::ReceivedFrame& f) {
            return f.group == MCMD_DSP && f.subCommand == DSP_SUB_REMOTE_CH && f.payload.size() == 2 &&
                   f.payload[0] == (kMarker >> 8) && f.payload[1] == (kMarker & 0xFF);
        };
        const bool arrived = tktest::WaitUntil(
            [&] {
                for (const sim::ReceivedFrame& f : mSim.ReceivedFrames())
                    if (isMarker(f)) return true;
                return false;
            },
            5000);
        EXPECT_TRUE(arrived) << "queued commands did not reach the processor";
        std::vector<Cmd> out;
        for (const sim::ReceivedFrame& f : mSim.ReceivedFrames()) {
            if (isMarker(f)) break;
            if (f.group == MCMD_DSP) out.push_back(Cmd{f.subCommand, f.payload});
        }
        mSim.ClearRecording();
        return out;
    }
    // The commands of one sub-command among them.
    static std::vector<Cmd> Only(const std::vector<Cmd>& cmds, std::uint8_t sub) {
        std::vector<Cmd> out;
        for (const Cmd& c : cmds)
            if (c.sub == sub) out.push_back(c);
        return out;
    }

    DuiLib::CControlUI* C(const std::wstring& name) { return Find<DuiLib::CControlUI>(name); }
    static std::wstring Nth(const wchar_t* prefix, int i) { return prefix + std::to_wstring(i); }
    std::wstring Shown(const wchar_t* key) { return DuiLib::CResourceManager::GetInstance()->GetText(key); }

    // ---- Real input ----
    void Click(const std::wstring& name) { MainWindowTest::Click(C(name)); }
    // A key pressed in an edit (clicked first when it is not being typed in).
    void KeyIn(const std::wstring& edit, Qt::Key key) {
        QWidget* focus = Pm().GetFocus() == C(edit) ? NativeEdit(edit) : nullptr;
        if (!focus) {
            Click(edit);
            focus = NativeEdit(edit);
        }
        ASSERT_NE(focus, nullptr) << "no native edit open on " << Narrow(edit);
        QTest::keyClick(focus, key);
        smallwnd::Pump(20);
    }
    // The native line edit open over an edit control, or null.
    QWidget* NativeEdit(const std::wstring& name) {
        auto* edit = Find<DuiLib::CEditUI>(name);
        DuiLib::CEditWnd* native = edit ? edit->GetNativeWindow() : nullptr;
        return native ? native->GetLineEdit() : nullptr;
    }
    // Clicks the edit, replaces its whole text with text (which may be empty) and ends with
    // the key (Tab leaves the edit, Enter stays in it).
    void TypeText(const std::wstring& edit, const QString& text, Qt::Key end = Qt::Key_Tab) {
        Click(edit);
        QWidget* focus = NativeEdit(edit);
        ASSERT_NE(focus, nullptr) << "no native edit open on " << Narrow(edit);
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(focus, Qt::Key_Backspace);
        QTest::keyClicks(focus, text);
        QTest::keyClick(focus, end);
        smallwnd::Pump(20);
    }
    // Opens a list and clicks its item index in the drop-down.
    void Choose(const std::wstring& comboName, int index) {
        auto* combo = Find<DuiLib::CComboUI>(comboName);
        ASSERT_NE(combo, nullptr);
        MainWindowTest::Click(combo);
        DuiLib::CComboWnd* drop = combo->GetDropWindow();
        ASSERT_NE(drop, nullptr) << "the list did not open";
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(drop->GetHWND())));
        DuiLib::CControlUI* item = combo->GetItemAt(index);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->IsVisible()) << "item " << index << " is hidden";
        tktest::ClickAt(drop->GetHWND(), tktest::Center(item));
        smallwnd::Pump(20);
        if (combo->GetDropWindow()) combo->CloseDropDown();
        // The main window is the active one again, as after a real drop-down.
        QWidget* main = tktest::WidgetOf(Hwnd());
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main));
    }

    // ---- The boxes ----
    // What a box showed and how it was answered.
    struct Box {
        std::wstring cls;       // window class, empty when none opened
        std::wstring textKey;   // the message as stored (a language key)
        std::vector<std::wstring> buttons;  // the visible buttons' stored texts
    };
    // Runs act (which opens a box of class cls) and answers the box with clicks on the
    // named controls in order.
    Box Answer(const wchar_t* cls, const std::vector<const wchar_t*>& clicks, const std::function<void()>& act) {
        Box box;
        smallwnd::DriveModal(
            cls,
            [&](DuiLib::WindowImplBase& w) {
                box.cls = cls;
                DuiLib::CPaintManagerUI& pm = w.GetPaintManager();
                if (DuiLib::CControlUI* text = pm.FindControl(L"MessageText")) box.textKey = text->GetRawText();
                for (const wchar_t* b : {L"confirm_btn", L"cancel_btn", L"third_btn"})
                    if (DuiLib::CControlUI* c = pm.FindControl(b); c && c->IsVisible()) box.buttons.push_back(c->GetRawText());
                for (const wchar_t* name : clicks) {
                    ASSERT_TRUE(IsWindow(w.GetHWND())) << "closed before " << Narrow(name);
                    tktest::ClickControl(w.GetHWND(), pm.FindControl(name));
                    smallwnd::Pump(20);
                }
            },
            [&] {
                act();
                return 0;
            });
        return box;
    }
    // A question answered with its confirm (true) or cancel button.
    Box AnswerQuestion(bool confirm, const std::function<void()>& act) {
        return Answer(L"MsgWnd", {confirm ? L"confirm_btn" : L"cancel_btn"}, act);
    }
    // Runs act and fails when any box opens (closing it, so that the test goes on).
    void ExpectNoBox(const std::function<void()>& act) {
        bool opened = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (const wchar_t* cls : {L"MsgWnd", L"MsgCheckBoxWnd"}) {
                if (DuiLib::WindowImplBase* w = smallwnd::FindWindowOfClass(cls)) {
                    opened = true;
                    ::PostMessage(w->GetHWND(), WM_CLOSE, 0, 0);
                }
            }
        });
        poll.start(5);
        act();
        smallwnd::Pump(30);
        EXPECT_FALSE(opened) << "a box was shown";
    }

    // The link button, answered with the copy direction (1 left to right, 2 right to left).
    void LinkOutputs(int direction) {
        const Box box = Answer(L"MsgCheckBoxWnd", {direction == 1 ? L"check_box_0" : L"check_box_1", L"confirm_btn"},
                               [&] { Click(L"btn_link_output"); });
        EXPECT_EQ(box.textKey, L"${link_tips}");
    }

};

}  // namespace e2e
