// Device scenes: the scene menu's three actions and the start of a scene operation, whose
// worker the device session runs (manager/device_session.h), as it runs the file workers;
// and what every scene and file worker shares: one worker at a time, joined before the next; its requests through Ask (each sent once more when its reply does not come, a
// Disconnect stops the sequence) and only while the connection it started on is open; its
// end, told to the window whose loading window waits for it and to the main window.
//
// Workers touch no control: what the display needs after them runs on the user-interface
// thread in OnWorkerSync, which the worker posts after the replies it made the device send,
// so it runs after they have been applied.
#include <cstring>

#include "device/debug_log.h"
#include "manager/equalizer_manager.h"
#include "manager/manager_notices.h"
#include "manager/scene_names.h"
#include "platform/messaging.h"

namespace {

bool ValidScene(int scene) { return scene >= 1 && scene <= kSceneCount; }

}  // namespace

// ---- The scene menu ----

void EqualizerManager::LoadSenceConfigFromDSP(HWND parent) {
    LogPrintfA("%s\n", "EqualizerManager::LoadSenceConfigFromDSP");
    ShowSceneList(parent, DialogHost::SceneMode::Load);
}

void EqualizerManager::SaveSenceConfigToDSP(HWND parent) {
    LogPrintfA("%s\n", "EqualizerManager::SaveSenceConfigToDSP");
    ShowSceneList(parent, DialogHost::SceneMode::SaveAs);
}

void EqualizerManager::DeleteDSPSenceConfig(HWND parent) {
    LogPrintfA("%s\n", "EqualizerManager::DeleteDSPSenceConfig");
    ShowSceneList(parent, DialogHost::SceneMode::Delete);
}

void EqualizerManager::ShowSceneList(HWND parent, DialogHost::SceneMode mode) {
    RunDialog({.window = DialogHost::Window::SceneList, .owner = parent, .manager = this, .sceneMode = mode});
}

// ---- Names ----

void EqualizerManager::SetSceneName(int index, std::u16string_view name) {
    if (index < 0 || index >= kSceneCount) return;
    scene_names::StoreSlot(mSceneNames[index], name);
}

std::u16string EqualizerManager::KeptSceneName(std::u16string_view typed) {
    char wire[scene_names::kWireBytes];
    return scene_names::KeptName(typed, wire);
}

// ---- Starting an operation ----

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

bool EqualizerManager::StartWorker(WorkKind kind) { return mSession.StartWork(kind, WorkInputs()); }

const wchar_t* EqualizerManager::FailureNotice(WorkKind kind) {
    switch (kind) {
        case WorkKind::LoadScene: return L"${load_scene_fail}";
        case WorkKind::LoadSceneFile:
        case WorkKind::LoadWholeFile: return L"${profile_send_fail}";
        case WorkKind::SaveWholeFile: return L"${profile_read_fail}";
        // The scene list tells of a save or delete that was not acknowledged.
        case WorkKind::SaveScene:
        case WorkKind::DeleteScene:
        case WorkKind::None: break;
    }
    return nullptr;
}

void EqualizerManager::OnWorkerSync() {
    switch (mSession.CurrentWorkKind()) {
        case WorkKind::LoadScene:
            RefreshAfterSceneLoad();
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

void EqualizerManager::RefreshAfterSceneLoad() {
    ShowRoleSpeakers();
    for (int ch = 0; ch < kOutputCount; ++ch) CalcChannelResponse(ch, IsBypassed(ch));
    UpdateEqualizer(-1);
}

void EqualizerManager::LoadSenceThread(EqualizerManager* manager) {
    manager->mSession.LoadSceneWork(manager->WorkInputs());
}

void EqualizerManager::SaveSenceThread(EqualizerManager* manager) {
    manager->mSession.SaveSceneWork(manager->WorkInputs());
}

void EqualizerManager::DeleteSenceThread(EqualizerManager* manager) {
    manager->mSession.DeleteSceneWork(manager->WorkInputs());
}
