// Device scenes: the scene menu's three actions and the start of a scene operation, whose
// worker the device session runs (manager/device_session.h), as it runs the file workers;
// and what every scene and file worker shares: one worker at a time, joined before the next; its requests through Ask (each sent once more when its reply does not come, a
// Disconnect stops the sequence) and only while the connection it started on is open; its
// end, told to the window whose loading window waits for it and to the main window.
//
// Workers touch no control: what the display needs after them runs on the user-interface
// thread in OnWorkerSync, which the worker posts after the replies it made the device send,
// so it runs after they have been applied.
//
// Scene k (1 to 10) is always row k - 1 of the scene list, name slot k - 1 and
// mScenes[k - 1]. The scene list window (ui/scene_wnd.h, opened through the dialog host)
// asks its questions, writes the name slot and starts one operation at a time through
// StartSceneWork while its loading window is modal. The three workers talk to the device
// directly; each ends with WM_CLOSE_LOADING to the scene list, then WM_WORKER_DONE to the
// main window.
#include <cstring>

#include "device/debug_log.h"
#include "manager/equalizer_manager.h"
#include "manager/manager_notices.h"
#include "manager/scene_names.h"
#include "platform/messaging.h"

namespace {

using WorkKind = DeviceSession::WorkKind;

bool ValidScene(int scene) { return scene >= 1 && scene <= kSceneCount; }

// The notice a failed worker of kind shows; null for none.
const wchar_t* FailureNotice(DeviceSession::WorkKind kind) {
    switch (kind) {
        case DeviceSession::WorkKind::LoadScene: return L"${load_scene_fail}";
        case DeviceSession::WorkKind::LoadSceneFile:
        case DeviceSession::WorkKind::LoadWholeFile: return L"${profile_send_fail}";
        case DeviceSession::WorkKind::SaveWholeFile: return L"${profile_read_fail}";
        // The scene list tells of a save or delete that was not acknowledged.
        case DeviceSession::WorkKind::SaveScene:
        case DeviceSession::WorkKind::DeleteScene:
        case DeviceSession::WorkKind::None: break;
    }
    return nullptr;
}

// The scene list over parent in mode, through the manager's dialog host.
void ShowSceneList(EqualizerManager& manager, HWND parent, DialogHost::SceneMode mode) {
    manager.RunDialog(
        {.window = DialogHost::Window::SceneList, .owner = parent, .manager = &manager, .sceneMode = mode});
}

}  // namespace

// ---- The scene menu ----

// "scene_item_load_scene", "scene_item_saveas_scene", "scene_item_delete_scene": the
// scene list in its mode over parent; the window object is gone when they return.
void EqualizerManager::LoadSenceConfigFromDSP(HWND parent) {
    LogPrintfA("%s\n", "EqualizerManager::LoadSenceConfigFromDSP");
    ShowSceneList(*this, parent, DialogHost::SceneMode::Load);
}

void EqualizerManager::SaveSenceConfigToDSP(HWND parent) {
    LogPrintfA("%s\n", "EqualizerManager::SaveSenceConfigToDSP");
    ShowSceneList(*this, parent, DialogHost::SceneMode::SaveAs);
}

void EqualizerManager::DeleteDSPSenceConfig(HWND parent) {
    LogPrintfA("%s\n", "EqualizerManager::DeleteDSPSenceConfig");
    ShowSceneList(*this, parent, DialogHost::SceneMode::Delete);
}

// ---- Names ----

// The name slot 0 to 9 written (at most 8 units, whole characters, zero-filled); an
// index outside 0 to 9 changes nothing.
void EqualizerManager::SetSceneName(int index, std::u16string_view name) {
    if (index < 0 || index >= kSceneCount) return;
    scene_names::StoreSlot(mSceneNames[index], name);
}

// What the device keeps of a typed name: 8 units at most, through its 16 ANSI bytes.
std::u16string EqualizerManager::KeptSceneName(std::u16string_view typed) {
    char wire[scene_names::kWireBytes];
    return scene_names::KeptName(typed, wire);
}

// ---- Starting an operation ----

// Starts the operation on scene 1 to 10 after joining the previous worker: the scene
// becomes mSelectedScene, sceneWnd gets the acknowledgements and the closing
// WM_CLOSE_LOADING (DspDevice::mSceneWnd), and a save sends name as the device keeps
// it (KeptSceneName; its wire bytes in mSceneNameAnsi). False, with nothing started,
// for a scene outside 1 to 10, no device open or a thread that cannot be started.
bool EqualizerManager::StartSceneWork(SceneWork work, int scene, HWND sceneWnd, std::u16string_view name) {
    if (!ValidScene(scene)) {
        LogPrintfW(L"scene %d: no such scene\n", scene);
        return false;
    }
    if (!mDevice.IsOpen()) {
        LogPrintfW(L"scene %d: no device open\n", scene);
        mSession.SetWorkOutcome(WorkOutcome::DeviceGone);
        return false;
    }
    // The worker of the last operation has posted its end; it is joined before anything it
    // reads is written again.
    JoinWorker();
    mSelectedScene = static_cast<std::uint8_t>(scene);
    mDevice.mSceneWnd.store(sceneWnd);
    switch (work) {
        case SceneWork::Load: return StartWorker(WorkKind::LoadScene);
        case SceneWork::Save:
            scene_names::ToWire(scene_names::CutTyped(name), mSceneNameAnsi);
            return StartWorker(WorkKind::SaveScene);
        case SceneWork::Delete: return StartWorker(WorkKind::DeleteScene);
    }
    return false;
}

// ---- The workers' common parts (the session runs them) ----

// What the worker of an operation reads: the selected scene, the name to save, the
// profiles, the names and the whole-device file's path.
DeviceSession::WorkInputs EqualizerManager::WorkInputs() const {
    DeviceSession::WorkInputs in;
    in.scene = mSelectedScene;
    std::memcpy(in.sceneName, mSceneNameAnsi, sizeof in.sceneName);
    in.live = &mProfile;
    in.scenes = mScenes;
    in.names = mSceneNames;
    in.filePath = mWholeFilePath;
    return in;
}

// Joins the previous worker and starts the operation kind on the open connection (the
// session's worker); false when the thread cannot be started.
bool EqualizerManager::StartWorker(WorkKind kind) { return mSession.StartWork(kind, WorkInputs()); }

// WM_WORKER_SYNC: the worker has sent everything and its replies have been applied; the
// display is refreshed (a scene load also switches queued mode on, only while the
// connection it ran on is still the open one), or the whole-device save takes its file
// text here. WM_WORKER_DONE: a failed worker's device is disconnected when still open
// and its notice shown (none when the device has gone: the removal notice tells); the
// whole-device save shows its result and then closes the loading window.
void EqualizerManager::OnWorkerSync() {
    switch (mSession.CurrentWorkKind()) {
        case WorkKind::LoadScene:
            // Speakers, labels, curves.
            ShowRoleSpeakers();
            for (int ch = 0; ch < kOutputCount; ++ch) CalcChannelResponse(ch, mProfile.IsBypassed(ch));
            UpdateEqualizer(-1);
            // After an unplug the device is closed or another connection is open: neither
            // gets this load's queued mode.
            if (mSession.WorkConnectionOpen()) mDevice.EnableCmdQueue();
            break;
        case WorkKind::LoadSceneFile:
        case WorkKind::LoadWholeFile: UpdateProfileUI(); break;
        case WorkKind::SaveWholeFile: TakeWholeFileText(); break;
        case WorkKind::SaveScene:
        case WorkKind::DeleteScene:
        case WorkKind::None: break;
    }
}

void EqualizerManager::OnWorkerDone() {
    const WorkOutcome outcome = mSession.LastWorkOutcome();
    const WorkKind kind = mSession.CurrentWorkKind();
    const bool stillOpen = mSession.WorkConnectionOpen();
    // A device that stayed silent (or whose reads failed) is closed, so that the next
    // connection reads it back.
    if (outcome != WorkOutcome::Answered && stillOpen) Disconnect();
    if (kind == WorkKind::SaveWholeFile) {
        const wchar_t* text = outcome != WorkOutcome::Answered ? L"${profile_read_fail}"
                              : mSession.WholeFileWritten()    ? L"${profile_save_ok}"
                                                               : L"${profile_create_error}";
        // A device that has gone: the removal notice tells the user.
        if (outcome != WorkOutcome::DeviceGone) ShowNotice(mHwnd, text);
        PostMessage(mHwnd, WM_CLOSE_LOADING, 0, 0);
        return;
    }
    if (outcome != WorkOutcome::NoReply) return;
    if (const wchar_t* key = FailureNotice(kind)) ShowNotice(mHwnd, key);
}

// ---- The scene workers ----

// Worker bodies. Load: queued mode off, ReadScene (s, 0), the full read-back (UIStatusInit);
// save: SetSceneName (s, mSceneNameAnsi, 16), SaveScene (s, 0); delete: DeleteScene (s).
// A request without reply is sent once more; a second silence or a closed device ends the
// sequence.
void EqualizerManager::LoadSenceThread(EqualizerManager* manager) {
    manager->mSession.LoadSceneWork(manager->WorkInputs());
}

void EqualizerManager::SaveSenceThread(EqualizerManager* manager) {
    manager->mSession.SaveSceneWork(manager->WorkInputs());
}

void EqualizerManager::DeleteSenceThread(EqualizerManager* manager) {
    manager->mSession.DeleteSceneWork(manager->WorkInputs());
}
