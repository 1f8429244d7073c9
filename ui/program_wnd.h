// CProgramWnd: the base of the program's windows. It does once what every window of the
// program does the same way:
//   - the program's layout tags ("SButton", "CircleProgress", "Curve", ...) in
//     CreateControl (ui/program_controls.h);
//   - the screen-scale rule (ui/screen_info.h) on the window's paint manager, first thing
//     after the layout is built and before any control is looked up;
//   - the title-bar buttons: "closebtn" found at initialisation; its click closes the
//     window with 0 (minimise, maximise and restore send their system commands when a
//     window binds them in mButtons, the menu button does nothing);
//   - the title and text labels "MessageTitle" and "MessageText", found once (SetTitle
//     and SetMsg);
//   - buttons that only close the window with a result, as a table ({name, result});
//   - the opening sequence (created as a frameless tool window over its owner, centred,
//     then modal) and self-deletion once the window is gone;
//   - for a window that others reach through a global while it runs (RunNamed), the
//     global's naming and forgetting, in one order on every path.
//
// How to write a dialog
// ---------------------
//     // name_wnd.h
//     class CNameWnd : public CProgramWnd {
//     public:
//         DUI_DECLARE_MESSAGE_MAP(CNameWnd)
//     public:
//         explicit CNameWnd(std::wstring& name) : mName(name) {}
//     protected:
//         LPCTSTR GetWindowClassName() const override { return L"NameWnd"; }
//         std::wstring GetSkinFile() override { return L"XML_NAME"; }
//         void OnInitWindow() override;                      // scaled; bind controls here
//         std::span<const ButtonResult> ClosingButtons() const override { return kClosing; }
//     private:
//         static constexpr ButtonResult kClosing[] = {{L"cancel_btn", 0}};
//         void OnConfirm(DuiLib::TNotifyUI& msg);
//         std::wstring& mName;
//         DuiLib::CEditUI* mEdit = nullptr;
//     };
//
//     // name_wnd.cpp
//     DUI_BEGIN_MESSAGE_MAP(CNameWnd, CProgramWnd)
//         DUI_ON_CLICK_CTRNAME(L"confirm_btn", OnConfirm)  // the rest: CProgramWnd::OnClick
//     DUI_END_MESSAGE_MAP()
//
//     void CNameWnd::OnInitWindow() {
//         mEdit = m_pm.FindControlAs<DuiLib::CEditUI>(L"name_edt");
//         if (mEdit) mEdit->SetText(mName.c_str());
//     }
//     void CNameWnd::OnConfirm(DuiLib::TNotifyUI&) {
//         if (mEdit) mName = mEdit->GetText();
//         Close(1);
//     }
//
//     // the opener: title and text are language keys or ready-made texts
//     auto* wnd = new CNameWnd(name);
//     if (!CProgramWnd::Open(wnd, hParent, L"namewnd")) return 0;   // wnd is gone then
//     wnd->SetTitle(L"${scene_name}");
//     return CProgramWnd::RunModal(wnd);         // wnd deletes itself when its window goes
//
// (or in one step: return CProgramWnd::OpenModal(new CNameWnd(name), hParent, L"namewnd");)
//
// A window that needs a click handling of its own overrides OnClick and passes what it
// does not take to CProgramWnd::OnClick. A window whose opener deletes it passes
// Lifetime::OwnedByOpener to the constructor. Everything here runs on the user-interface
// thread.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <type_traits>

#include "toolkit/duilib.h"
#include "ui/window_buttons.h"

class CProgramWnd : public DuiLib::WindowImplBase {
public:
    DUI_DECLARE_MESSAGE_MAP(CProgramWnd)

public:
    // Who deletes the object: the object itself when its window is gone, or its opener.
    enum class Lifetime { DeletesItself, OwnedByOpener };

    // A button that closes the window with a result.
    struct ButtonResult {
        const wchar_t* name;  // compared without regard to case
        int result;
    };
    // The message box's answers: "confirm_btn" 1, "cancel_btn" 0, "third_btn" 2.
    static constexpr ButtonResult kAnswerButtons[] = {{L"confirm_btn", 1}, {L"cancel_btn", 0}, {L"third_btn", 2}};

    explicit CProgramWnd(Lifetime lifetime = Lifetime::DeletesItself) : mLifetime(lifetime) {}
    // Forgets the global that names the window (RunNamed), should it still.
    ~CProgramWnd() override;

    // The opening sequence. Open creates wnd's window over hParent with the given name
    // (its window title, which other windows may look for), style WS_POPUP |
    // WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, position and size from the layout, and centres
    // it; the layout is built and initialised inside. False when wnd is null or its window
    // cannot be created; a self-deleting wnd is then deleted.
    static bool Open(CProgramWnd* wnd, HWND hParent, LPCTSTR windowName);
    // Runs the modal loop of an opened window: the n of the Close(n) that ended it, 0 when
    // the window went another way or wnd is null. A self-deleting wnd is gone on return.
    static int RunModal(CProgramWnd* wnd);
    // Open, then RunModal; 0 when the window could not be created.
    static int OpenModal(CProgramWnd* wnd, HWND hParent, LPCTSTR windowName);
    // OpenModal for a window that others reach through global while it runs (the manager's
    // connection closes it, the forced update's continuation goes to it): global names wnd
    // from its making on (also while its window is created), prepare(*wnd) runs once the
    // window is open, before the loop. The name goes at the first of: a failed creation,
    // the window's WM_DESTROY (its controls go from there), the object's deletion, the end
    // of a loop that leaves the window standing (the program's quit ended it); and only
    // while global still names wnd, so that a window opened after it keeps its name. So
    // global is null or an open window with its controls.
    template <class Wnd>
    static int RunNamed(Wnd*& global, Wnd* wnd, HWND hParent, LPCTSTR windowName,
                        const std::type_identity_t<std::function<void(Wnd&)>>& prepare = {}) {
        if (!wnd) return 0;
        global = wnd;
        static_cast<CProgramWnd&>(*wnd).mForgetName = [&global, wnd] {
            if (global == wnd) global = nullptr;
        };
        return RunNamedModal(wnd, hParent, windowName, [&] {
            if (prepare) prepare(*wnd);
        });
    }

    // The texts of the layout's "MessageTitle" and "MessageText" labels (the window title
    // is the name given to Open; CWindowWnd::SetTitle changes it). An empty text leaves
    // the layout's; a label the layout lacks is skipped. Set before the window exists, the
    // text is shown once it does.
    void SetTitle(const std::wstring& title);
    void SetMsg(const std::wstring& text);

    // The program's layout tags. A window with tags of its own overrides this and passes
    // the rest on.
    DuiLib::CControlUI* CreateControl(LPCTSTR pstrClass) override;

protected:
    // The screen scale, then the controls above, then OnInitWindow.
    void InitWindow() final;
    // The window's own initialisation: the scale is set and the common controls are
    // bound; bind the window's controls here (m_pm.FindControlAs).
    virtual void OnInitWindow() {}
    // Title-bar buttons, then ClosingButtons; other clicks do nothing.
    void OnClick(DuiLib::TNotifyUI& msg) override;
    // The buttons that close the window with a result; none by default.
    virtual std::span<const ButtonResult> ClosingButtons() const { return {}; }
    // The toolkit's handling, then, for a self-deleting window, delete this.
    void OnFinalMessage(HWND hWnd) override;
    // Forgets the global that names the window (RunNamed); a window that overrides it calls
    // it.
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    WindowButtons mButtons;
    DuiLib::CControlUI* mTitleLabel = nullptr;  // "MessageTitle", or null
    DuiLib::CControlUI* mTextLabel = nullptr;   // "MessageText", or null

private:
    static void ShowText(DuiLib::CControlUI* label, const std::wstring& text);
    // RunNamed's sequence once the name is set.
    static int RunNamedModal(CProgramWnd* wnd, HWND hParent, LPCTSTR windowName, const std::function<void()>& prepare);
    // Clears the global that names this window while it does, once.
    void ForgetName();

    Lifetime mLifetime;
    bool mInitialised = false;  // InitWindow has run
    std::wstring mPendingTitle;
    std::wstring mPendingText;
    std::function<void()> mForgetName;  // set by RunNamed
};
