// WindowImplBase: the base of every window of the program. It creates the paint manager,
// loads the window's layout in WM_CREATE, routes notifications through the message map
// and gives each kind of window message a virtual handler.
//
// How to write a window
// ---------------------
//     class CVolumeWnd : public DuiLib::WindowImplBase {
//     public:
//         DUI_DECLARE_MESSAGE_MAP(CVolumeWnd)
//     protected:
//         LPCTSTR GetWindowClassName() const override { return L"VolumeWnd"; }
//         std::wstring GetSkinFile() override { return L"XML_VOLUME"; }  // layout id of res.xml
//         void InitWindow() override;            // layout built: bind controls here
//         void OnClick(DuiLib::TNotifyUI& msg) override;
//         void OnFinalMessage(HWND hWnd) override { WindowImplBase::OnFinalMessage(hWnd); delete this; }
//     private:
//         DuiLib::CButtonUI* mOkBtn = nullptr;
//         DuiLib::CSliderUI* mVolume = nullptr;
//     };
//     DUI_BEGIN_MESSAGE_MAP(CVolumeWnd, DuiLib::WindowImplBase)
//         DUI_ON_MSGTYPE(DUI_MSGTYPE_CLICK, OnClick)
//     DUI_END_MESSAGE_MAP()
//
//     void CVolumeWnd::InitWindow() {
//         // Once, by type and name: null when the layout lacks the control or holds
//         // another kind under that name (the paint manager then logs the mismatch).
//         mOkBtn = m_pm.FindControlAs<DuiLib::CButtonUI>(L"ok_btn");
//         mVolume = m_pm.FindControlAs<DuiLib::CSliderUI>(L"volume");
//         if (mVolume) mVolume->SetValue(50);
//     }
//     void CVolumeWnd::OnClick(DuiLib::TNotifyUI& msg) {
//         if (msg.pSender && msg.pSender == mOkBtn) Close(1);   // compare pointers, not names
//     }
//
//     auto* wnd = new CVolumeWnd;
//     wnd->Create(parent, L"volumewnd", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW);
//     wnd->CenterWindow();
//     UINT result = wnd->ShowModal();           // n of the Close(n) that ended it
//
// Never static_cast what FindControl returns: a renamed or retyped control in a layout
// would then be used as the wrong class. Custom layout tags come from CreateControl. A
// layout that cannot be loaded ends the program with the toolkit's error box. (The
// program's own windows derive from a base that does the scale, the title-bar buttons and
// the self-deletion once: ui/program_wnd.h.)
//
// Message order: HandleMessage gives each message to its slot handler (OnCreate,
// OnClose, OnDestroy, OnSize, OnChar, OnSysCommand, OnKeyDown, OnKillFocus, OnSetFocus,
// OnLButtonDown, OnLButtonUp, OnMouseMove, OnMouseHover, OnGetMinMaxInfo); what the slot
// leaves unhandled (bHandled false) goes to HandleCustomMessage, then to the paint
// manager (message filters first, MessageHandler among them), then to DefWindowProc.
#pragma once

#include <string>

#include "toolkit/dialog_builder.h"
#include "toolkit/notify_pump.h"
#include "toolkit/paint_manager.h"
#include "toolkit/window_wnd.h"

namespace DuiLib {

class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback {
public:
    WindowImplBase() = default;
    ~WindowImplBase() override { DestroyFromDestructor(); }

    DUI_DECLARE_MESSAGE_MAP(WindowImplBase)

public:
    CPaintManagerUI& GetPaintManager() { return m_pm; }
    CPaintManagerUI* GetPaintManagerUI() { return &m_pm; }

    // Called after the layout is built, inside Create.
    virtual void InitWindow() {}
    // Routes every notification through the message map.
    void Notify(TNotifyUI& msg) override;
    // The base click handling: "closebtn" closes with result 1; "minbtn", "maxbtn" and
    // "restorebtn" send WM_SYSCOMMAND SC_MINIMIZE, SC_MAXIMIZE and SC_RESTORE.
    virtual void OnClick(TNotifyUI& msg);
    // Custom layout tags; null when the window has none.
    CControlUI* CreateControl(LPCTSTR pstrClass) override;
    // Sees every message before the paint manager handles it.
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);

protected:
    LPCTSTR GetWindowClassName() const override = 0;
    // The layout: an id of the skin index ("XML_MAIN"), a skin file path, or XML text.
    virtual std::wstring GetSkinFile() = 0;
    void OnFinalMessage(HWND hWnd) override;
    void OnNativeDestroyed() override;

    // Slot handlers; each leaves bHandled false unless it says otherwise.
    virtual LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);  // handled
    virtual LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnChar(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnKillFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnSetFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnLButtonUp(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnMouseMove(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnMouseHover(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    virtual LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);

    CPaintManagerUI m_pm;
};

}  // namespace DuiLib
