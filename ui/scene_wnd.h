// CSceneWnd: the scene list, the modal dialog in which the user loads one of the device's ten
// scenes, saves the live configuration as one under a name, or deletes one. Row i
// ("listitem<i>" of "listview", its name in "value") is scene i + 1. A double click on a
// row, or a selected row and "confirm_btn", runs the mode's action; "cancel_btn" and
// "closebtn" close the list with 0; it stays open after an action. Its layout is
// "XML_SENCE_PROFILE".
//
// An action asks its questions (through the manager's message sink), then posts
// WM_SHOW_LOADING to itself and starts the manager's worker (EqualizerManager::
// StartSceneWork); the loading window stays modal over the list until the worker's
// WM_CLOSE_LOADING (or, for a save or delete, the device's acknowledgement) arrives, so one
// operation runs at a time. Save and delete show their new name (or none) at once; when the
// worker ends without the device's READY acknowledgement the slot and the row get their old
// name back and "${save_scene_fail}" or "${delete_scene_fail}" says so (nothing when the
// device has gone: the removal notice tells). After every operation the rows show the names
// as the device holds them.
//
// CNameMsgWnd: the name entry, a modal dialog with the edit "name_edt" ("XML_MSG_NAME"),
// opened by ShowNameMsgWnd. It fills the caller's buffer of 8 UTF-16 units with the typed
// name cut to 8 units at a whole character.
//
// The opener of the scene list deletes it after its modal loop (Lifetime::OwnedByOpener);
// the name entry deletes itself. User-interface thread only.
#pragma once

#include <string>

#include "manager/equalizer_manager.h"
#include "ui/program_wnd.h"

namespace DuiLib {
class CEditUI;
class CListUI;
}  // namespace DuiLib

class CLoadingWnd;

class CSceneWnd : public CProgramWnd {
public:
    DUI_DECLARE_MESSAGE_MAP(CSceneWnd)

public:
    enum Mode { kLoad = 0, kSaveAs = 1, kDelete = 2 };
    static constexpr int kRows = kSceneCount;

    CSceneWnd() : CProgramWnd(Lifetime::OwnedByOpener) {}
    // Closes a loading window of its own that is still open.
    ~CSceneWnd() override;

    // The openers: the window over parent (named "scenewnd"), centred; mode and manager; the
    // title and button labels of the mode; the rows; the modal loop. Return the loop's result
    // (0 when the window could not be created).
    int ShowLoadScene(HWND parent, EqualizerManager* manager);
    int ShowSaveAsScene(HWND parent, EqualizerManager* manager);
    int ShowDeleteScene(HWND parent, EqualizerManager* manager);
    // Runs the list of mode (kLoad, kSaveAs, kDelete; anything else opens nothing) over parent
    // and deletes it afterwards: what the program's dialog host does.
    static int Run(HWND parent, int mode, EqualizerManager* manager);

    // "confirm_btn" and "cancel_btn" labelled (each only when the layout has it).
    void SetButtonText(const std::wstring& confirm, const std::wstring& cancel);
    // Every row's "value" shows its slot's name (at most 8 units).
    void UpdateSceneList();
    // The mode's actions on scene 1 to 10.
    void LoadSence(int scene);
    void SaveSence(int scene);
    void DeleteSence(int scene);

    int GetMode() const { return mMode; }
    CLoadingWnd* GetLoadingWnd() const { return mLoadingWnd; }
    // Whether an operation has started and its worker's end has not yet come.
    bool IsBusy() const { return mPending != Pending::None; }

    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

protected:
    LPCTSTR GetWindowClassName() const override { return L"MsgWnd"; }
    std::wstring GetSkinFile() override { return L"XML_SENCE_PROFILE"; }
    // Double clicks on the rows.
    UINT GetClassStyle() const override { return CS_DBLCLKS; }
    void OnInitWindow() override;
    void OnClick(DuiLib::TNotifyUI& msg) override;
    void Notify(DuiLib::TNotifyUI& msg) override;
    std::span<const ButtonResult> ClosingButtons() const override { return kClosing; }

private:
    static constexpr ButtonResult kClosing[] = {{L"cancel_btn", 0}};
    enum class Pending { None, Load, Save, Delete };

    int Show(HWND parent, EqualizerManager* manager, int mode, const wchar_t* title, const wchar_t* confirm);
    // The selected row's action (an activated row, or "confirm_btn").
    void ChooseRow();
    std::u16string SlotName(int index) const;
    // Posts WM_SHOW_LOADING and starts the worker; without a worker the operation ends at once.
    void Begin(Pending what, int scene, std::u16string oldName, EqualizerManager::SceneWork work,
               std::u16string_view name = {});
    void ShowLoading();
    void CloseLoading();
    // The worker's WM_CLOSE_LOADING: the operation ends.
    void EndOperation();
    void OnSaveAck(WPARAM scene);
    void OnDeleteAck(WPARAM scene);

    int mMode = kLoad;
    CLoadingWnd* mLoadingWnd = nullptr;
    EqualizerManager* mManager = nullptr;
    DuiLib::CListUI* mList = nullptr;
    DuiLib::CControlUI* mValue[kRows] = {};
    // The operation in hand: what, its scene, whether the device acknowledged it, and the
    // name its slot held before.
    Pending mPending = Pending::None;
    int mPendingScene = 0;
    bool mAcked = false;
    std::u16string mOldName;
};

class CNameMsgWnd : public CProgramWnd {
public:
    DUI_DECLARE_MESSAGE_MAP(CNameMsgWnd)

public:
    CNameMsgWnd() = default;
    // The caller's buffer of 8 units (not owned): the edit starts with its name and a
    // confirmed entry is written back, zero-filled after a shorter name.
    void SetNameBuffer(char16_t* buffer) { mNameBuffer = buffer; }

    // Any key-down that reaches the dialog window itself gives the edit the focus again.
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

protected:
    LPCTSTR GetWindowClassName() const override { return L"NameMsgWnd"; }
    std::wstring GetSkinFile() override { return L"XML_MSG_NAME"; }
    void OnInitWindow() override;
    void OnClick(DuiLib::TNotifyUI& msg) override;
    void Notify(DuiLib::TNotifyUI& msg) override;
    std::span<const ButtonResult> ClosingButtons() const override { return kClosing; }

private:
    static constexpr ButtonResult kClosing[] = {{L"cancel_btn", 0}, {L"third_btn", 2}};
    void Confirm();

    char16_t* mNameBuffer = nullptr;
    DuiLib::CEditUI* mEdit = nullptr;
};

// The name entry over parent with buffer (8 units, not null): 1 confirmed (the buffer holds
// the name), 0 cancelled or closed, 2 "third_btn". The edit has the focus.
int ShowNameMsgWnd(HWND parent, char16_t* buffer);
