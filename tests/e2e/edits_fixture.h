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
#include "tests/support/device_on_sim.h"

namespace e2e {

using testsupport::Cmd;
using testsupport::Describe;
using deadline::Narrow;

// The mixer's two commands: the inputs routed to an output (a mask, bit 0 the first input)
// and the level of one input (numbered from 0) on an output.
inline Cmd MixMask(int source, int output, int mask) {
    const auto o = static_cast<std::uint8_t>(output);
    return Cmd{DSP_SUB_MIX_CH, {0, static_cast<std::uint8_t>(source), o, o, static_cast<std::uint8_t>(mask)}};
}
inline Cmd MixLevel(int source, int input, int output, int level) {
    const auto o = static_cast<std::uint8_t>(output);
    return Cmd{DSP_SUB_INPUT_MIX_TRIM,
               {0, static_cast<std::uint8_t>(source), static_cast<std::uint8_t>(input), o, o,
                static_cast<std::uint8_t>(level)}};
}

class EditsTest : public MainWindowTest {
protected:
    // Every command of the DSP group queued so far, in the order the processor received
    // them (since the last call).
    std::vector<Cmd> Sent() { return testsupport::DspCommands(testsupport::Drained(Device(), mSim)); }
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
    // Opens a list and clicks its item index in the drop-down. The click is handled before
    // it returns: the drop-down closes and the list's "itemselect" runs inside it.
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
        EXPECT_EQ(combo->GetDropWindow(), nullptr) << "the click on item " << index << " missed it";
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
                    testsupport::Drive(w, testsupport::kSettleAll).Click(name);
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
        testsupport::Pump(30);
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
