// Device scenes: the scene menu's three actions, the start of a scene operation and its three
// workers; and what every scene and file worker shares: one worker at a time, joined before
// the next; its requests through Ask (each sent once more when its reply does not come, a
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
#include "manager/message_sink.h"
#include "manager/scene_names.h"
#include "platform/messaging.h"

namespace {

constexpr std::uint8_t kIntoLive = 0;       // ReadScene's second byte: load the scene into the live configuration
constexpr std::uint8_t kStoreLive = 0;      // SaveScene's second byte: store the live configuration
constexpr std::uint8_t kNameBytes = static_cast<std::uint8_t>(scene_names::kWireBytes);

bool ValidScene(int scene) { return scene >= 1 && scene <= EqualizerManager::kSceneCount; }

}  // namespace

// ---- The scene menu ----

void EqualizerManager::LoadSenceConfigFromDSP(HWND parent) {
    LogPrintfA("%s\n", "EqualizerManager::LoadSenceConfigFromDSP");
    ShowSceneList(parent, MessageSink::kSceneListLoad, this);
}

void EqualizerManager::SaveSenceConfigToDSP(HWND parent) {
    LogPrintfA("%s\n", "EqualizerManager::SaveSenceConfigToDSP");
    ShowSceneList(parent, MessageSink::kSceneListSaveAs, this);
}

void EqualizerManager::DeleteDSPSenceConfig(HWND parent) {
    LogPrintfA("%s\n", "EqualizerManager::DeleteDSPSenceConfig");
    ShowSceneList(parent, MessageSink::kSceneListDelete, this);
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
        mWorkOutcome = WorkOutcome::DeviceGone;
        return false;
    }
    // The worker of the last operation has posted its end; it is joined before anything it
    // reads is written again.
    JoinWorker();
    mSelectedScene = static_cast<std::uint8_t>(scene);
    mDevice.mSceneWnd.store(sceneWnd);
    switch (work) {
        case SceneWork::Load: return StartWorker(WorkKind::LoadScene, &EqualizerManager::LoadSenceThread);
        case SceneWork::Save:
            scene_names::ToWire(scene_names::CutTyped(name), mSceneNameAnsi);
            return StartWorker(WorkKind::SaveScene, &EqualizerManager::SaveSenceThread);
        case SceneWork::Delete: return StartWorker(WorkKind::DeleteScene, &EqualizerManager::DeleteSenceThread);
    }
    return false;
}

// ---- The workers' common parts ----

bool EqualizerManager::StartWorker(WorkKind kind, void (*body)(EqualizerManager*)) {
    JoinWorker();
    mWorkKind = kind;
    mWorkConnection = mConnectionSerial.load();
    mWorkOutcome = WorkOutcome::Answered;
    mWorkResult = kReadBackDone;
    mWholeFileWritten = false;
    mSession.ClearWholeFileText();
    mWorker = std::make_unique<Thread>(body, this);
    if (mWorker->Started()) return true;
    LogPrintfW(L"the scene or file worker could not be started\n");
    mWorker.reset();
    mWorkKind = WorkKind::None;
    mWorkOutcome = WorkOutcome::NoReply;
    return false;
}

void EqualizerManager::JoinWorker() {
    if (!mWorker) return;
    mWorker->Join();
    mWorker.reset();
}

bool EqualizerManager::WorkerConnectionOpen() const {
    return mConnectionSerial.load() == mWorkConnection && mDevice.IsOpen();
}

int EqualizerManager::WorkerAsk(const std::function<bool(DspDevice&)>& request) {
    if (!WorkerConnectionOpen()) return kStopped;
    return Ask(request);
}

void EqualizerManager::EndWork(int result, HWND closeTo) {
    mWorkResult = result;
    switch (result) {
        case kReadBackDone: mWorkOutcome = WorkOutcome::Answered; break;
        case kNoReply:
        case kNoHandshake: mWorkOutcome = WorkOutcome::NoReply; break;
        default: mWorkOutcome = WorkOutcome::DeviceGone; break;
    }
    if (result != kReadBackDone) LogPrintfW(L"the scene or file worker ended early (%d)\n", result);
    if (closeTo) PostMessage(closeTo, WM_CLOSE_LOADING, 0, 0);
    PostMessage(mHwnd, WM_WORKER_DONE, 0, 0);
}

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
    switch (mWorkKind) {
        case WorkKind::LoadScene:
            RefreshAfterSceneLoad();
            // After an unplug the device is closed or another connection is open: neither
            // gets this load's queued mode.
            if (mConnectionSerial.load() == mWorkConnection && mDevice.IsOpen()) mDevice.EnableCmdQueue();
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
    const WorkOutcome outcome = mWorkOutcome.load();
    const bool stillOpen = mConnectionSerial.load() == mWorkConnection && mDevice.IsOpen();
    // A device that stayed silent (or whose reads failed) is closed, so that the next
    // connection reads it back.
    if (outcome != WorkOutcome::Answered && stillOpen) Disconnect();
    if (mWorkKind == WorkKind::SaveWholeFile) {
        const wchar_t* text = outcome != WorkOutcome::Answered ? L"${profile_read_fail}"
                              : mWholeFileWritten.load()       ? L"${profile_save_ok}"
                                                               : L"${profile_create_error}";
        // A device that has gone: the removal notice tells the user.
        if (outcome != WorkOutcome::DeviceGone) ShowNotice(mHwnd, text);
        PostMessage(mHwnd, WM_CLOSE_LOADING, 0, 0);
        return;
    }
    if (outcome != WorkOutcome::NoReply) return;
    if (const wchar_t* key = FailureNotice(mWorkKind)) ShowNotice(mHwnd, key);
}

// ---- The scene workers ----

void EqualizerManager::RefreshAfterSceneLoad() {
    ShowRoleSpeakers();
    for (int ch = 0; ch < kOutputCount; ++ch) CalcChannelResponse(ch, IsBypassed(ch));
    UpdateEqualizer(-1);
}

void EqualizerManager::LoadSenceThread(EqualizerManager* manager) {
    EqualizerManager& m = *manager;
    LogPrintfA("LoadSenceThread start!\n");
    const std::uint8_t scene = m.mSelectedScene;
    // Off for the load's length, so that no queued edit meets the device half way.
    m.mDevice.DisableCmdQueue();
    int result = m.WorkerAsk([scene](DspDevice& d) { return d.ReadScene(scene, kIntoLive); });
    if (result == kReadBackDone) result = m.WorkerConnectionOpen() ? m.UIStatusInit() : kStopped;
    PostMessage(m.mHwnd, WM_WORKER_SYNC, 0, 0);
    m.EndWork(result, m.mDevice.mSceneWnd.load());
    LogPrintfA("LoadSenceThread end!\n");
}

void EqualizerManager::SaveSenceThread(EqualizerManager* manager) {
    EqualizerManager& m = *manager;
    LogPrintfA("SaveSenceThread start!\n");
    const std::uint8_t scene = m.mSelectedScene;
    char name[scene_names::kWireBytes];
    std::memcpy(name, m.mSceneNameAnsi, sizeof name);
    int result = m.WorkerAsk([scene, &name](DspDevice& d) { return d.SetSceneName(scene, name, kNameBytes); });
    // The acknowledgement goes to the scene list (WM_SCENE_VALUE) before WM_CLOSE_LOADING.
    if (result == kReadBackDone) result = m.WorkerAsk([scene](DspDevice& d) { return d.SaveScene(scene, kStoreLive); });
    m.EndWork(result, m.mDevice.mSceneWnd.load());
    LogPrintfA("SaveSenceThread end!\n");
}

void EqualizerManager::DeleteSenceThread(EqualizerManager* manager) {
    EqualizerManager& m = *manager;
    LogPrintfA("DeleteSenceThread start!\n");
    const std::uint8_t scene = m.mSelectedScene;
    const int result = m.WorkerAsk([scene](DspDevice& d) { return d.DeleteScene(scene); });
    m.EndWork(result, m.mDevice.mSceneWnd.load());
    LogPrintfA("DeleteSenceThread end!\n");
}
