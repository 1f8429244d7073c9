// CMainWnd: the program's one main window and the owner of the equalizer manager.
//
// The window shows the layout "XML_MAIN" with the channel panel
// "xml/channel_settings_6in.xml" built into its container "channel_settings". The
// manager (a member, alive as long as the window object) binds the controls of both in
// InitWindow and from then on keeps them in step with the model; the window itself only
// routes.
//
// How notifications reach the manager
// -----------------------------------
// Notify looks each notification up in one table of rows {types, name, match, handler}
// (main_wnd_notify.cpp): the first row whose type list holds the notification's type
// and whose name matches the sender (begins with, equals, or equals ignoring case) runs
// its handler with the sender's index, which is the sender's user data read as a
// decimal number (the layouts give every repeated control its index). A notification
// that no row takes goes to the window base (the title-bar buttons). Adding a control of
// the manager is one row.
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
// Lifetime: whoever creates the object deletes it after the window is gone (it does not
// delete itself: the program's entry function and the tests own it). Everything runs on
// the user-interface thread.
#pragma once

#include <map>
#include <string>

#include "manager/equalizer_manager.h"
#include "ui/program_wnd.h"

class CLoadingWnd;

class CMainWnd : public CProgramWnd {
public:
    CMainWnd();
    ~CMainWnd() override;

    // The layout of the channel panel, built into "channel_settings".
    static constexpr const wchar_t* kChannelPanel = L"xml/channel_settings_6in.xml";

    // Creates the main window (visible, overlapped, 1230 x 650 before the scale) without
    // an owner; false when the window cannot be created.
    bool CreateMainWindow();

    EqualizerManager& GetManager() { return mEqualizerManager; }

    // Whether the window's end ends the message loop (the program's main window; a test's
    // window does not).
    void SetEndsProgram(bool ends);

    // The notification router (see the guide above); public so that the table's handlers
    // can reach the window's own actions.
    void Notify(DuiLib::TNotifyUI& msg) override;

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
    // when it has closed). WM_CLOSE_LOADING: closes the shown one with 1, if any.
    void ShowLoading();
    void CloseLoading();
    // The loading window shown now, or null.
    CLoadingWnd* GetLoadingWnd() const { return mLoadingWnd; }

protected:
    LPCTSTR GetWindowClassName() const override { return L"MainWnd"; }
    std::wstring GetSkinFile() override { return L"XML_MAIN"; }
    UINT GetClassStyle() const override { return CS_DBLCLKS; }
    void OnInitWindow() override;
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

private:
    // Both language tables; the language config.ini chooses becomes current.
    void LoadLanguages();
    // Builds the channel panel into "channel_settings"; false when the container or the
    // panel's layout is missing (the window then shows no panel).
    bool BuildChannelPanel();

    EqualizerManager mEqualizerManager;
    bool mEndsProgram = false;
    // The one menu object (owned; deleted when the next opens and by the destructor), the
    // output of the last output menu, and the menu check table (unused by these menus).
    DuiLib::CMenuWnd* mMenuWnd = nullptr;
    int mCurOutputIndex = 0;
    std::map<std::wstring, bool> mMenuCheckInfo;
    // Set from WM_SHOW_LOADING on; the window clears it when it goes (CLoadingWnd's holder).
    CLoadingWnd* mLoadingWnd = nullptr;
};
