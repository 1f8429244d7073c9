// Helpers of the toolkit tests: the application, real input at control positions, and a
// window that records what reaches it (the wait is tests/support/wait.h).
#pragma once

#include <functional>
#include <source_location>
#include <string>
#include <vector>

#include <QApplication>
#include <QPoint>
#include <QTest>
#include <QWidget>

#include "platform/clock.h"
#include "tests/support/wait.h"
#include "toolkit/duilib.h"

namespace tktest {

inline void EnsureApp() { DuiLib::CPaintManagerUI::SetInstance(nullptr); }

inline QPoint Center(DuiLib::CControlUI* c) {
    const RECT& rc = c->GetPos();
    return QPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

inline QWidget* WidgetOf(HWND hwnd) {
    DuiLib::CWindowWnd* w = DuiLib::CWindowWnd::FromHandle(hwnd);
    return w ? w->GetWidget() : nullptr;
}

// A real left click (press and release) at a client point of the window.
inline void ClickAt(HWND hwnd, QPoint pt) {
    QWidget* w = WidgetOf(hwnd);
    ASSERT_NE(w, nullptr);
    // Input goes through the window system, which needs the window shown at its place.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTest::mouseMove(w, pt);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, pt);
}

inline void ClickControl(HWND hwnd, DuiLib::CControlUI* c) {
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->GetManager(), nullptr);
    c->GetManager()->UpdateLayout();  // positions are known once laid out
    ClickAt(hwnd, Center(c));
}

// A window built from layout text that records notifications and custom messages.
class RecordingWnd : public DuiLib::WindowImplBase {
public:
    struct Note {
        std::wstring type;
        std::wstring sender;
        WPARAM wParam;
    };
    struct Msg {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };

    explicit RecordingWnd(std::wstring skin) : mSkin(std::move(skin)) {}

    std::vector<Note> notes;
    std::vector<Msg> messages;
    bool finalCalled = false;
    std::function<void(UINT, WPARAM, LPARAM)> onMessage;

    std::vector<std::wstring> NotesOf(const std::wstring& type) const {
        std::vector<std::wstring> out;
        for (auto& n : notes)
            if (n.type == type) out.push_back(n.sender);
        return out;
    }
    DuiLib::CControlUI* Find(const wchar_t* name) { return m_pm.FindControl(name); }

protected:
    LPCTSTR GetWindowClassName() const override { return L"RecordingWnd"; }
    std::wstring GetSkinFile() override { return mSkin; }
    void Notify(DuiLib::TNotifyUI& msg) override {
        notes.push_back({msg.sType, msg.pSender ? msg.pSender->GetName() : L"", msg.wParam});
        WindowImplBase::Notify(msg);
    }
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override {
        if (uMsg >= WM_USER || uMsg == WM_TIMER) {
            messages.push_back({uMsg, wParam, lParam});
            if (onMessage) onMessage(uMsg, wParam, lParam);
        }
        bHandled = false;
        return 0;
    }
    void OnFinalMessage(HWND hWnd) override {
        WindowImplBase::OnFinalMessage(hWnd);
        finalCalled = true;
    }

private:
    std::wstring mSkin;
};

}  // namespace tktest
