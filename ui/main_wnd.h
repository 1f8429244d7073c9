// CMainWnd: the program's one main window and the owner of the equalizer manager.
//
// The window shows the layout "XML_MAIN" with the channel panel
// "xml/channel_settings_6in.xml" built into its container "channel_settings". The
// manager (a member, alive as long as the window object) binds the controls of both in
// InitWindow and from then on keeps them in step with the model; the window itself only
// routes. The window also owns the program's message sink and dialog host
// (ui/message_sink_ui.h, ui/dialog_host_ui.h), which its constructor hands to the manager:
// the manager's boxes and windows, and the window's own, go through them.
//
// How notifications reach the manager
// -----------------------------------
// Notify looks each notification up in one table of rows {types, name, match, kind,
// handler} (main_wnd_notify.cpp), clicks in OnBtnClick's table of rows {name, match, kind,
// handler}: the first row whose type list holds the notification's type (for a click, any
// row) and whose name matches the sender (begins with, equals, or equals ignoring case) runs
// its handler with the sender's index, which is the sender's user data read as a decimal
// number (the layouts give every repeated control its index). The row's kind says what
// that index counts (a band of the current output, an output, or nothing checked); an
// index outside its range is only logged. The arrow keys' rows, in their order, are the
// ring of edits the focus moves along. A notification that no row takes goes to the
// window base (the title-bar buttons). Adding a control of the manager is one row.
//
// How messages reach the manager
// ------------------------------
// HandleCustomMessage looks each window message up in one table of rows {message,
// handled, handler} (main_wnd_messages.cpp): the device link's decoded replies go to the
// manager's value callbacks, the manager's notices (manager/manager_notices.h) to its
// connection methods or to the loading window, which this window holds from WM_SHOW_LOADING
// to WM_CLOSE_LOADING (or the next WM_SHOW_LOADING). A message no row takes goes to the
// window base.
//
// How menus work
// --------------
// The buttons "btn_advance", "btn_option", "btn_scene" and "ch_output_btn_%d" open their
// pop-up menu through the manager, which keeps it in mMenuWnd (one menu at a time; the
// destructor destroys one still open). A clicked item comes back as WM_MENU_CLICK;
// OnMenuClick (main_wnd_menu.cpp) frees its record and looks the item's name up in one
// table of rows {name, match, action}: the first matching row acts. An output menu's item
// acts on the output whose button opened the menu (mCurOutputIndex).
//
// The program's main window and a test's
// ----------------------------------------
// RunProgram (ui/run_program.h) marks its window as the program's (SetProgramWindow) before
// creating it. Only the program's window takes the single-instance lock, makes the first
// connection attempt, follows the system's HID device notices and display changes, ends
// the message loop when it closes and restarts the program on a display change. A window
// without the mark (the tests' windows) shows and routes the same but leaves the device
// closed until it is told otherwise.
//
// Start (InitWindow): the channel panel, no maximise box or sizing border, this window as
// the text manager's query interface, both language tables with the language and the
// factory-EQ flag of config.ini, the skin-change notices, "edt_dpi", the window sized to
// its layout at the screen scale and placed at the widest monitor's corner, the manager
// bound; then, for the program's window, the lock "PELCORHUB_VL42.10": held elsewhere, the
// notice "${mutex_tips}" and the close; else Connect(false) and the notice registrations.
//
// End: a close is refused while a dialog runs over the window (the window is disabled
// then), a loading window is shown or a firmware update holds the device; otherwise it
// disconnects (the processor hears that the PC leaves) and, for the program's window, posts
// the quit. StopWorkers, before the object goes, ends every worker that uses the manager or
// the device: the calibration window's, the firmware windows', the manager's.
//
// Lifetime: whoever creates the object deletes it after the window is gone (it does not
// delete itself: the program's entry function and the tests own it). Everything runs on
// the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "manager/equalizer_manager.h"
#include "platform/single_instance.h"
#include "toolkit/resource_manager.h"
#include "ui/dialog_host_ui.h"
#include "ui/main_page.h"
#include "ui/message_sink_ui.h"
#include "ui/program_wnd.h"
#include "ui/skin_changed.h"

class CLoadingWnd;

namespace DuiLib {
class CEditUI;
}

class CMainWnd : public CProgramWnd,
                 public DuiLib::CWebBrowserEventHandler,
                 public SkinChangedReceiver,
                 public DuiLib::IQueryControlText {
public:
    CMainWnd();
    ~CMainWnd() override;

    // The name of the single-instance lock: "PELCORHUB_" and the model name.
    static constexpr const char* kInstanceLockName = "PELCORHUB_VL42.10";
    // The DPI "btnDpi" accepts from "edt_dpi" (a test aid): 50 % to 400 %.
    static constexpr int kMinTestDpi = 48;
    static constexpr int kMaxTestDpi = 384;

    // The layout of the channel panel, built into "channel_settings".
    static constexpr const wchar_t* kChannelPanel = L"xml/channel_settings_6in.xml";

    // Creates the main window (visible, overlapped, 1230 x 650 before the scale) without
    // an owner; false when the window cannot be created.
    bool CreateMainWindow();

    EqualizerManager& GetManager() { return mEqualizerManager; }

    // Marks the window as the program's (see the guide above); before CreateMainWindow.
    void SetProgramWindow(bool program);
    bool IsProgramWindow() const { return mProgramWindow; }

    // Ends every worker that uses the manager or the device through its owner: the
    // calibration window (DestroyAutoCalWnd), the firmware windows (JoinUpdateWorkers), then
    // the manager (StopAndJoinWorkers: the device closed first, so that none of its workers
    // waits for it). For the program's end, after the message loop and before the object
    // goes; the destructor does it too.
    void StopWorkers();

    // Whether a close or restart must wait: a dialog runs over the window, a loading window
    // is shown (or waits to be), or a firmware update holds the device.
    bool IsBusy();

    // "btnDpi": the text of "edt_dpi" as a decimal DPI of 48 to 384 becomes the window's;
    // anything else (no edit, no number, out of range) is only logged.
    void ApplyTestDpi();

    // The skin-change notice: "root" gets the colour and no image, or colour 0 and the
    // image. Always true (the next receiver gets the notice too).
    int Receive(SkinChangedParam param) override;
    // Asked for a language key the current table lacks: no text.
    const wchar_t* QueryControlText(const wchar_t* key, const wchar_t* type) override;

    // The notification router (see the guide above); public so that the table's handlers
    // can reach the window's own actions.
    void Notify(DuiLib::TNotifyUI& msg) override;
    // The click handler: Notify hands it every click but the minimise button's (before the
    // window base's click handling). It looks the sender's name up in the table of click
    // rows {name, match, kind, handler}; the first matching row runs with the sender's
    // index (an index outside its kind's range is only logged). A null sender, or one no
    // row names, does nothing.
    void OnBtnClick(DuiLib::CControlUI* sender);

    // Moves the keyboard focus to the control named name (nothing when there is none).
    void FocusControl(const std::wstring& name);

    // The menus (see the guide above): the button's menu opened, and WM_MENU_CLICK with
    // its record in wParam (freed here whatever the item; a null record does nothing).
    // The language switch: Chinese and English swap, "lan" in config.ini of the current
    // directory becomes "0" (English) or "1" (Chinese), the window shows the new texts.
    void ShowAdvanceMenu(DuiLib::CControlUI* button);
    void ShowOutputMenu(DuiLib::CControlUI* button, int output);
    void ShowOptionMenu(DuiLib::CControlUI* button);
    void ShowSceneMenu(DuiLib::CControlUI* button);
    LRESULT OnMenuClick(WPARAM wParam, LPARAM lParam);
    void SwitchLanguage();
    // The menu opened last (its windows may have closed since), or null.
    DuiLib::CMenuWnd* GetMenuWnd() const { return mMenuWnd; }
    // The output whose button opened the output menu last.
    int GetCurOutputIndex() const { return mCurOutputIndex; }

    // The message router (see the guide above; main_wnd_messages.cpp).
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    // WM_SHOW_LOADING: closes a shown loading window, then shows a new one modally (returns
    // when it has closed). Asked inside the modal loop of a window that has gone, it shows
    // the new one once that loop has returned (see PutOff). WM_CLOSE_LOADING: closes
    // the shown one with 1, if any, and forgets one that waits to be shown.
    void ShowLoading();
    void CloseLoading();
    // The loading window shown now, or null.
    CLoadingWnd* GetLoadingWnd() const { return mLoadingWnd; }
    // Whether a loading window waits for a closed window's loop to return.
    bool IsLoadingPutOff() const { return mLoadingPutOff; }

    // The handlers of the messages that are more than one call (main_wnd_messages.cpp).
    // WM_CLOSE: refused (handled) while busy; else the goodbye, an open "${tips}" box ended,
    // the quit for the program's window. False when refused.
    bool OnCloseRequest();
    // WM_DISPLAYCHANGE: the restart (below), or, while busy, a retry every second until it
    // is not.
    void OnDisplayChange();
    // WM_DEVICECHANGE: the notice's record freed; true when it was an arrival or removal
    // of a device interface (handled).
    bool OnDeviceChange(WPARAM event, LPARAM record);
    // WM_DEVICE_STATUS_ABNORMAL: the notice, then the firmware update window.
    void OnDeviceStatusAbnormal();
    // The timer of the display-change retry.
    static constexpr UINT_PTR kRestartTimer = 1;
    void OnTimer(UINT_PTR id);
    // Whether a restart waits for the window to be idle.
    bool IsRestartPending() const { return mRestartPending; }
    // The single-instance lock (held by the program's first copy).
    bool HoldsInstanceLock() const { return mInstanceLock.IsHeld(); }

    // The processor's device path test: "HID", "5750" and "0483" in it, case counting.
    static bool IsProcessorPath(const std::wstring& path);

protected:
    LPCTSTR GetWindowClassName() const override { return L"MainWnd"; }
    std::wstring GetSkinFile() override { return L"XML_MAIN"; }
    UINT GetClassStyle() const override { return CS_DBLCLKS; }
    void OnInitWindow() override;
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
    LRESULT OnKillFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

private:
    // Both language tables; the language config.ini chooses becomes current, its factory-EQ
    // flag goes to the manager.
    void LoadLanguages();
    // Sized to the layout at the screen scale, at the widest monitor's corner.
    void PlaceOnWidestMonitor();
    // The program window's start after the binding: the lock, then the first connection and
    // the notice registrations (or, for a second copy, the notice and the close).
    void StartAsProgram();
    // The restart of a display change: goodbye, the lock released, a new copy started and
    // this one closed; when the copy cannot start, the lock retaken and the device
    // reconnected.
    void Restart();
    // Ends open notices before a plug notice is handled: the "${tips}" window (EndTipsWindow)
    // and the topmost "msgwnd" box close with 0.
    void CloseOpenNotices();
    // Ends this program's window titled with the "${tips}" text, if one is open (never this
    // window itself), with 0.
    void EndTipsWindow();
    // Ends the notice registrations.
    void EndNoticeRegistrations();
    // A window opened inside the modal loop of a window that has gone (a firmware update
    // window the connection closed, a box a plug notice ended) would nest in that loop, and
    // the loop and its opener would wait for it. While the innermost modal loop is such a
    // loop, call waits until it has returned and runs then on this window (if it is still
    // there): true. Otherwise nothing happens here: false, and the caller goes on.
    bool PutOff(std::function<void(CMainWnd&)> call);
    // Builds the channel panel into "channel_settings"; false when the container or the
    // panel's layout is missing (the window then shows no panel).
    bool BuildChannelPanel();

    DuiLib::CEditUI* mDpiEdit = nullptr;  // "edt_dpi", or null
    // The program's message boxes and dialogs, handed to the manager by the constructor
    // (tests may hand it their own afterwards); before the manager, so that they outlive it.
    CProgramMessageSink mMessageSink;
    CProgramDialogHost mDialogHost;
    EqualizerManager mEqualizerManager;
    bool mProgramWindow = false;
    // The one menu object (owned; deleted when the next opens and by the destructor), the
    // output of the last output menu, and the menu check table (unused by these menus).
    DuiLib::CMenuWnd* mMenuWnd = nullptr;
    int mCurOutputIndex = 0;
    std::map<std::wstring, bool> mMenuCheckInfo;
    // The registrations for HID device notices and display changes (0: none).
    std::uintptr_t mDevNotify = 0;
    std::uintptr_t mDisplayNotify = 0;
    CMainPage mMainPage;
    // Set from WM_SHOW_LOADING on; the window clears it when it goes (CLoadingWnd's holder).
    CLoadingWnd* mLoadingWnd = nullptr;
    // A WM_SHOW_LOADING waits for a closed window's loop to return (ShowLoading).
    bool mLoadingPutOff = false;
    platform::SingleInstanceLock mInstanceLock;
    bool mRestartPending = false;  // a display change waits for the window to be idle
};
