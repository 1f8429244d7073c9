/*
 * Shows the device's scenes as a modal list and carries out one operation on the chosen row, with
 * a second dialog for typing a name. A click or double click leads through ChooseRow to one of
 * three actions, which records the operation in Begin and hands the slow part to the manager's
 * worker. From there, control comes back as window messages: acknowledgements set mAcked, and
 * WM_CLOSE_LOADING brings EndOperation, which keeps the new name or puts the old one back. The
 * pending fields tie these steps together, so they are set before a message is posted or the
 * worker starts.
 */
#include "ui/scene_wnd.h"

#include <memory>
#include <string_view>

#include "device/debug_log.h"
#include "device/reply_records.h"
#include "manager/manager_notices.h"
#include "manager/message_sink.h"
#include "manager/scene_names.h"
#include "platform/codepage.h"
#include "toolkit/edit_ui.h"
#include "toolkit/list_ui.h"
#include "toolkit/resource_manager.h"
#include "ui/loading_wnd.h"

using namespace DuiLib;

namespace {

// The list's header, in layout units (the toolkit scales them).
constexpr int kHeaderHeight = 25;
// A message that nothing in the program posts; the list closes its loading window on it.
constexpr UINT WM_SCENE_CLOSE_LOADING = WM_USER + 212;

struct ModeTexts {
    const wchar_t* log;  // the log line of a chosen row
    const wchar_t* fail; // the notice of an operation the device did not acknowledge
};
// Indexed by CSceneWnd::Mode, so the rows must stay in the order 0 load, 1 save, 2 delete. Load
// has no failure text because EndOperation looks one up for a save or delete only.
constexpr ModeTexts kModeTexts[] = {
    {L"SENCE_LOAD id = %d\n", nullptr},
    {L"SENCE_SAVE id = %d\n", L"${save_scene_fail}"},
    {L"SENCE_DELETE id = %d\n", L"${delete_scene_fail}"},
};

std::wstring Wide(std::u16string_view text) { return platform::Utf16ToWide(text); }

// The boxes go through the manager's message sink; without a manager nothing is asked.
MessageSink* SinkOf(EqualizerManager* manager) { return manager ? manager->GetMessageSink() : nullptr; }

}  // namespace

// ---- CSceneWnd ----

DUI_BEGIN_MESSAGE_MAP(CSceneWnd, CProgramWnd)
DUI_END_MESSAGE_MAP()

CSceneWnd::~CSceneWnd() { CloseLoadingWnd(mLoadingWnd); }

int CSceneWnd::Run(HWND parent, int mode, EqualizerManager* manager) {
    // The list is constructed as OwnedByOpener, so the base does not delete it when its window
    // goes; the unique_ptr does, after the modal loop has returned.
    auto wnd = std::make_unique<CSceneWnd>();
    switch (mode) {
        case kLoad: return wnd->ShowLoadScene(parent, manager);
        case kSaveAs: return wnd->ShowSaveAsScene(parent, manager);
        case kDelete: return wnd->ShowDeleteScene(parent, manager);
        default: return 0;
    }
}

int CSceneWnd::ShowLoadScene(HWND parent, EqualizerManager* manager) {
    return Show(parent, manager, kLoad, L"${load_scene}", L"${load}");
}

int CSceneWnd::ShowSaveAsScene(HWND parent, EqualizerManager* manager) {
    return Show(parent, manager, kSaveAs, L"${save_as_scene}", L"${save}");
}

int CSceneWnd::ShowDeleteScene(HWND parent, EqualizerManager* manager) {
    return Show(parent, manager, kDelete, L"${delete_scene}", L"${delete}");
}

int CSceneWnd::Show(HWND parent, EqualizerManager* manager, int mode, const wchar_t* title, const wchar_t* confirm) {
    // Open already runs OnInitWindow, at which time mManager is still null. The rows are therefore
    // bound there but filled by UpdateSceneList below, once the manager is set.
    if (!manager || !Open(this, parent, L"scenewnd")) return 0;
    mMode = mode;
    mManager = manager;
    SetTitle(title);
    SetButtonText(confirm, L"${exit}");
    UpdateSceneList();
    return RunModal(this);
}

void CSceneWnd::OnInitWindow() {
    mList = m_pm.FindControlAs<CListUI>(L"listview");
    if (CControlUI* header = m_pm.FindControl(L"list_header")) header->SetFixedHeight(kHeaderHeight);
    for (int i = 0; i < kRows; ++i) {
        auto* row = m_pm.FindControlAs<CListContainerElementUI>(L"listitem" + std::to_wstring(i));
        // A row or label the layout lacks leaves null here, and the code that writes names skips
        // it.
        mValue[i] = row ? row->FindSubControl(L"value") : nullptr;
    }
}

void CSceneWnd::SetButtonText(const std::wstring& confirm, const std::wstring& cancel) {
    if (CControlUI* button = m_pm.FindControl(L"confirm_btn")) button->SetText(confirm.c_str());
    if (CControlUI* button = m_pm.FindControl(L"cancel_btn")) button->SetText(cancel.c_str());
}

std::u16string CSceneWnd::SlotName(int index) const {
    return mManager ? scene_names::SlotName(mManager->GetSceneName(index)) : std::u16string();
}

void CSceneWnd::UpdateSceneList() {
    for (int i = 0; i < kRows; ++i) {
        if (mValue[i]) mValue[i]->SetText(Wide(SlotName(i)).c_str());
    }
}

// ---- Choosing a row ----

void CSceneWnd::Notify(TNotifyUI& msg) {
    if (msg.sType == L"itemactivate" && msg.pSender &&
        std::wstring_view(msg.pSender->GetName()).starts_with(L"listitem")) {
        // The action works on the list's current selection, not on the row that sent the message.
        ChooseRow();
    }
    CProgramWnd::Notify(msg);
}

void CSceneWnd::OnClick(TNotifyUI& msg) {
    const std::wstring name = msg.pSender ? msg.pSender->GetName() : std::wstring();
    // The confirm button is taken here because it must leave the list open. Cancel is only logged,
    // then passed to the base, which finds it in kClosing and closes with 0.
    if (name == L"confirm_btn") {
        LogPrintfW(L"Click confirm_btn\n");
        ChooseRow();
        return;
    }
    if (name == L"cancel_btn") LogPrintfW(L"Click cancel_btn\n");
    CProgramWnd::OnClick(msg);
}

void CSceneWnd::ChooseRow() {
    const int index = mList ? mList->GetCurSel() : -1;
    // An unknown mode borrows the load texts so that the table is not read out of range; the
    // switch below then does nothing for it.
    const ModeTexts& texts = kModeTexts[mMode >= kLoad && mMode <= kDelete ? mMode : kLoad];
    LogPrintfW(texts.log, index);
    // No selection gives -1 and stops here, after the log line. IsBusy keeps a second action from
    // overwriting the pending scene and old name that EndOperation still needs. Rows count from 0
    // and scenes from 1, so row 3 runs scene 4.
    if (index < 0 || index >= kRows || !mManager || IsBusy()) return;
    switch (mMode) {
        case kLoad: LoadSence(index + 1); break;
        case kSaveAs: SaveSence(index + 1); break;
        case kDelete: DeleteSence(index + 1); break;
        default: break;
    }
}

// ---- The actions ----

void CSceneWnd::LoadSence(int scene) {
    LogPrintfW(L"LoadSence\n");
    if (!mManager || scene < 1 || scene > kRows) return;
    const std::u16string name = SlotName(scene - 1);
    CResourceManager* rm = CResourceManager::GetInstance();
    const std::wstring question = name.empty() ? rm->Format(L"${load_scene_tips2}", scene)
                                               : rm->Format(L"${load_scene_tips1}", scene, Wide(name));
    if (!AskQuestion(SinkOf(mManager), GetHWND(), question.c_str())) return;
    Begin(Pending::Load, scene, name, EqualizerManager::SceneWork::Load);
}

void CSceneWnd::SaveSence(int scene) {
    LogPrintfW(L"SaveSence\n");
    if (!mManager || scene < 1 || scene > kRows) return;
    const std::u16string current = SlotName(scene - 1);
    // An empty slot has nothing to lose, so the overwrite question is asked only when the slot has
    // a name.
    if (!current.empty()) {
        const std::wstring question = CResourceManager::GetInstance()->Format(L"${save_scene_overwrite}", scene);
        if (!AskQuestion(SinkOf(mManager), GetHWND(), question.c_str())) return;
    }
    char16_t buffer[scene_names::kSlotUnits] = {};
    scene_names::StoreSlot(buffer, current);
    // Only 1 means a confirmed name; after 0 or 2 the slot, the row and the device stay as they
    // were.
    if (ShowNameMsgWnd(GetHWND(), buffer) != 1) return;
    // The list shows, and the duplicate test compares, what the device will keep.
    const std::u16string name = EqualizerManager::KeptSceneName(scene_names::SlotName(buffer));
    // Empty names are left out of the duplicate test, since several unnamed slots would match each
    // other.
    if (!name.empty()) {
        for (int other = 1; other <= kRows; ++other) {
            // The scene's own slot is skipped, so saving again under the same name is allowed. If
            // scene 3 is to get the name scene 7 holds, the loop stops at other = 7 and the notice
            // names scene 7.
            if (other == scene || SlotName(other - 1) != name) continue;
            const std::wstring text =
                CResourceManager::GetInstance()->Format(L"${same_name_tips}", Wide(name), other, Wide(name));
            ShowNotice(SinkOf(mManager), GetHWND(), text.c_str());
            return;  // the slot keeps its name; nothing is sent
        }
    }
    mManager->SetSceneName(scene - 1, name);
    if (mValue[scene - 1]) mValue[scene - 1]->SetText(Wide(name).c_str());
    // The previous name goes along as oldName, because the slot has already been overwritten and
    // EndOperation may have to restore it.
    Begin(Pending::Save, scene, current, EqualizerManager::SceneWork::Save, name);
}

void CSceneWnd::DeleteSence(int scene) {
    LogPrintfW(L"DeleteSence\n");
    if (!mManager || scene < 1 || scene > kRows) return;
    const std::u16string current = SlotName(scene - 1);
    // The slot is emptied before the device has answered, so its name is read first and kept for
    // EndOperation.
    mManager->SetSceneName(scene - 1, u"");
    UpdateSceneList();
    Begin(Pending::Delete, scene, current, EqualizerManager::SceneWork::Delete);
}

void CSceneWnd::Begin(Pending what, int scene, std::u16string oldName, EqualizerManager::SceneWork work,
                      std::u16string_view name) {
    mPending = what;
    mPendingScene = scene;
    mAcked = false;
    mOldName = std::move(oldName);
    // Posted before the worker starts, so it arrives before the worker's WM_CLOSE_LOADING.
    ::PostMessage(GetHWND(), WM_SHOW_LOADING, 0, 0);
    // With no worker there is nobody to report the end, so the list posts it to itself. It queues
    // behind WM_SHOW_LOADING, and EndOperation then treats a save or delete as unacknowledged and
    // restores the name.
    if (!mManager->StartSceneWork(work, scene, GetHWND(), name)) ::PostMessage(GetHWND(), WM_CLOSE_LOADING, 0, 0);
}

// ---- Messages ----

LRESULT CSceneWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    switch (uMsg) {
        case WM_SHOW_LOADING: ShowLoading(); break;
        case WM_CLOSE_LOADING: EndOperation(); break;
        case WM_SCENE_VALUE:
            OnSaveAck(wParam);
            // Done whether or not OnSaveAck accepted the message, so an ignored acknowledgement is
            // cleaned up too.
            DeleteReplyRecord(uMsg, wParam, lParam);
            break;
        case WM_SCENE_DELETE_ACK: OnDeleteAck(wParam); break;
        case WM_SCENE_CLOSE_LOADING: CloseLoading(); break;
        default: return CProgramWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    }
    bHandled = true;
    return 0;
}

void CSceneWnd::ShowLoading() {
    CloseLoading();
    mLoadingWnd = new CLoadingWnd(&mLoadingWnd);
    // Modal: returns once the window has closed; the list's messages keep coming meanwhile.
    ShowLoadingWnd(GetHWND(), mLoadingWnd);
}

void CSceneWnd::CloseLoading() { CloseLoadingWnd(mLoadingWnd); }

void CSceneWnd::OnSaveAck(WPARAM scene) {
    // Ignores an acknowledgement that belongs to no running save, repeats an earlier one or names
    // another scene: with scene 4 pending, one for scene 5 changes nothing. An accepted one leaves
    // mPending set, so the list stays busy until WM_CLOSE_LOADING.
    if (mPending != Pending::Save || mAcked || static_cast<int>(scene) != mPendingScene) return;
    mAcked = true;
    CloseLoading();
    ShowNotice(SinkOf(mManager), GetHWND(), L"${save_scene_ok}");
}

void CSceneWnd::OnDeleteAck(WPARAM scene) {
    if (mPending != Pending::Delete || mAcked || static_cast<int>(scene) != mPendingScene) return;
    mAcked = true;
    CloseLoading();
}

void CSceneWnd::EndOperation() {
    CloseLoading();
    const Pending what = mPending;
    if (what == Pending::None) return;
    // Cleared before the notice below, so that a further WM_CLOSE_LOADING stops at the test above
    // and cannot restore the name or report the failure twice.
    mPending = Pending::None;
    const bool refused = (what == Pending::Save || what == Pending::Delete) && !mAcked;
    // Saving "B" over "A" as scene 4 put "B" into slot 3 at once; without an acknowledgement slot
    // 3 gets "A" back here.
    if (refused && mManager) mManager->SetSceneName(mPendingScene - 1, mOldName);
    // A load has read the names back; a refused save or delete has its old name again.
    UpdateSceneList();
    if (!refused) return;
    LogPrintfW(L"scene %d: the device did not acknowledge\n", mPendingScene);
    if (mManager && mManager->LastWorkOutcome() == EqualizerManager::WorkOutcome::DeviceGone) return;
    ShowNotice(SinkOf(mManager), GetHWND(), kModeTexts[what == Pending::Save ? kSaveAs : kDelete].fail);
}

// ---- CNameMsgWnd ----

DUI_BEGIN_MESSAGE_MAP(CNameMsgWnd, CProgramWnd)
DUI_END_MESSAGE_MAP()

void CNameMsgWnd::OnInitWindow() {
    mEdit = m_pm.FindControlAs<CEditUI>(L"name_edt");
    // Runs inside Open, so the buffer must have been set before the window is opened.
    if (mEdit && mNameBuffer) mEdit->SetText(Wide(scene_names::SlotName(mNameBuffer)).c_str());
}

LRESULT CNameMsgWnd::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // The key still goes on to the base afterwards; only the focus is moved.
    if (uMsg == WM_KEYDOWN && mEdit) mEdit->SetFocus();
    return CProgramWnd::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}

void CNameMsgWnd::Notify(TNotifyUI& msg) {
    // Enter in the edit does the same as the confirm button.
    if (msg.sType == DUI_MSGTYPE_RETURN && msg.pSender == mEdit) Confirm();
    CProgramWnd::Notify(msg);
}

void CNameMsgWnd::OnClick(TNotifyUI& msg) {
    if (msg.pSender && msg.pSender->GetName() == L"confirm_btn") {
        Confirm();
        return;
    }
    CProgramWnd::OnClick(msg);
}

void CNameMsgWnd::Confirm() {
    if (mNameBuffer) {
        const std::wstring text = mEdit ? mEdit->GetText() : std::wstring();
        // Without an edit the text is empty, and a confirmed entry then stores an empty name.
        scene_names::StoreSlot(mNameBuffer, scene_names::CutTyped(platform::WideToUtf16(text)));
    }
    Close(1);
}

int ShowNameMsgWnd(HWND parent, char16_t* buffer) {
    if (!buffer) return 0;
    auto* wnd = new CNameMsgWnd;
    wnd->SetNameBuffer(buffer);
    if (!CProgramWnd::Open(wnd, parent, L"namemsgwnd")) return 0;  // deleted then
    if (CControlUI* edit = wnd->GetPaintManager().FindControl(L"name_edt")) edit->SetFocus();
    // The dialog deletes itself when its window goes, so wnd must not be used after this call. The
    // buffer has to last until it returns; SaveSence's local array does.
    return CProgramWnd::RunModal(wnd);
}
