// Profile files: the scene menu's four file actions, the uploads of a loaded file to the
// device, the whole-device read-back into a file, and the refresh of the main window from
// the live profile.
//
// A load changes the profiles only when the reader took the whole file (it has told the
// user otherwise). The uploads and the whole-device read-back are the device session's
// (manager/device_session.h). Uploads go one direct command at a time, each sent once more
// when its reply does not come; a second silence or a closed device ends the upload, the
// refresh and the closing of the loading window still follow, and the worker's end
// (OnWorkerDone) disconnects a silent device and says so. The whole-device save writes its file only when
// every request of its read-back was answered, so a failed one leaves the old file.
//
// The dialogs (platform/file_dialogs.h) open in the current directory with the file type
// first; a cancelled one does nothing more. A load is sent and shown only when the reader
// took the file; the workers run while the main window's loading window is modal.
#include <filesystem>
#include <string>

#include "device/debug_log.h"
#include "manager/control_helpers.h"
#include "manager/edit_values.h"
#include "manager/equalizer_manager.h"
#include "manager/manager_notices.h"
#include "manager/output_types.h"
#include "manager/profile_json.h"
#include "platform/file_dialogs.h"
#include "platform/messaging.h"
#include "toolkit/button_ui.h"
#include "toolkit/edit_ui.h"
#include "toolkit/option_ui.h"
#include "toolkit/sbutton_ui.h"
#include "toolkit/slider_ui.h"

namespace {

using WorkKind = DeviceSession::WorkKind;

std::wstring CurrentDirectory() {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::current_path(ec);
    return ec ? std::wstring() : dir.wstring();
}

// The dialog of a scene file (whole false) or a whole-device file, for opening or saving.
platform::FileDialogRequest FileRequest(HWND owner, bool whole, bool save) {
    platform::FileDialogRequest r;
    r.kind = save ? platform::FileDialogRequest::Kind::Save : platform::FileDialogRequest::Kind::Open;
    r.owner = owner;
    r.filters = {
        whole ? platform::FileFilter{L"整机配置文件(*.wpf)", L"*.wpf"}
              : platform::FileFilter{L"场景配置文件(*.spf)", L"*.spf"},
        platform::FileFilter{L"所有文件(*.*)", L"*.*"},
    };
    r.initialDirectory = CurrentDirectory();
    if (save) r.defaultExtension = whole ? L"wpf" : L"spf";
    return r;
}

}  // namespace

// ---- The menu actions ----

// "scene_item_load_file": reads a scene file into the live profile; with a device open
// the worker SetCurSceneThread sends it, without one the display alone is refreshed.
void EqualizerManager::LoadSenceConfigFromFile() {
    LogPrintfA("%s\n", "EqualizerManager::LoadSenceConfigFromFile");
    const std::wstring path = platform::ShowOpenFileDialog(FileRequest(mHwnd, false, false));
    if (path.empty()) return;
    LogPrintfW(L"GetOpenFileName %ls ok\n", path.c_str());
    ProfileJson json;
    json.SetOwner(mHwnd, mSink);
    if (!json.LoadSceneFile(path.c_str(), mProfile)) return;
    // No device: nothing to send, the display shows the file.
    if (!mDevice.IsOpen()) {
        UpdateProfileUI();
        return;
    }
    PostMessage(mHwnd, WM_SHOW_LOADING, 0, 0);
    if (!StartWorker(WorkKind::LoadSceneFile)) {
        PostMessage(mHwnd, WM_CLOSE_LOADING, 0, 0);
        UpdateProfileUI();
    }
}

// "scene_item_save_file": the live profile written to a scene file, and the result box.
void EqualizerManager::SaveSenceConfigToFile() {
    LogPrintfA("%s\n", "EqualizerManager::SaveSenceConfigToFile");
    const std::wstring path = platform::ShowSaveFileDialog(FileRequest(mHwnd, false, true));
    if (path.empty()) return;
    LogPrintfW(L"GetOpenFileName %ls ok\n", path.c_str());
    ProfileJson json;
    json.SetOwner(mHwnd, mSink);
    json.SaveSceneFile(mProfile, path.c_str());
}

// "scene_item_load_whole": reads a whole-device file (live profile, ten scenes, names)
// and starts SetWholeProfileThread. Without a device open nothing is read.
void EqualizerManager::LoadWholeConfigFromFile() {
    LogPrintfA("%s\n", "EqualizerManager::LoadWholeConfigFromFile");
    mWholeFilePath.clear();
    mWholeFilePath = platform::ShowOpenFileDialog(FileRequest(mHwnd, true, false));
    if (mWholeFilePath.empty()) return;
    LogPrintfW(L"GetOpenFileName %ls ok\n", mWholeFilePath.c_str());
    // The file's scenes are meant for a device: with none open nothing is taken.
    if (!mDevice.IsOpen()) {
        LogPrintfW(L"LoadWholeConfigFromFile: no device open\n");
        return;
    }
    ProfileJson json;
    json.SetOwner(mHwnd, mSink);
    if (!json.LoadWholeFile(mWholeFilePath.c_str(), mProfile, mScenes, mSceneNames)) return;
    PostMessage(mHwnd, WM_SHOW_LOADING, 0, 0);
    if (!StartWorker(WorkKind::LoadWholeFile)) {
        PostMessage(mHwnd, WM_CLOSE_LOADING, 0, 0);
        UpdateProfileUI();
    }
}

// "scene_item_save_whole": starts SaveWholeSceneThread, which reads the ten scenes and the
// live settings back and writes the file only when every request was answered.
void EqualizerManager::SaveWholeConfigToFile() {
    LogPrintfA("%s\n", "EqualizerManager::SaveWholeConfigToFile");
    mWholeFilePath.clear();
    mWholeFilePath = platform::ShowSaveFileDialog(FileRequest(mHwnd, true, true));
    if (mWholeFilePath.empty()) return;
    LogPrintfW(L"GetOpenFileName %ls ok\n", mWholeFilePath.c_str());
    if (!mDevice.IsOpen()) {
        LogPrintfW(L"SaveWholeConfigToFile: no device open\n");
        return;
    }
    PostMessage(mHwnd, WM_SHOW_LOADING, 0, 0);
    if (!StartWorker(WorkKind::SaveWholeFile)) {
        PostMessage(mHwnd, WM_CLOSE_LOADING, 0, 0);
        ShowNotice(mHwnd, L"${profile_read_fail}");
    }
}

// ---- Uploads and the file workers (the session runs them) ----

// Sends profile to the device's live settings, every command direct (scene 0, source 0):
// main volume (6 - level), mute, each output's filters and bands, roles, trims, mutes,
// phases, delays, bypasses, then the routing of sources 0 to 6. Worker threads. Returns
// DeviceSession's kDone, kNoReply, kDeviceGone or kStopped (the sequence ends at the first).
int EqualizerManager::SetReadCurProfileToMCU(const Profile& profile) { return mSession.SendLiveProfile(profile); }

// Stores scenes 1 to 10 in the device, each with its own values (scene byte k, direct),
// the routing of sources 0 to 6, then its name slot k - 1 and SaveScene (k, 1); then the
// live profile queued, as SetReadCurProfileToMCU sends it. Worker threads; the same
// results; nothing live is queued after a failure.
int EqualizerManager::SetReadWholeProfileToMCU() { return mSession.SendWholeProfile(mScenes, mSceneNames, mProfile); }

// Worker bodies: the scene-file upload, the whole-device upload (and its 20 s wait for the
// device to store the scenes), the whole-device read-back and file.
void EqualizerManager::SetCurSceneThread(EqualizerManager* manager) {
    manager->mSession.SendSceneFileWork(manager->WorkInputs());
}

void EqualizerManager::SetWholeProfileThread(EqualizerManager* manager) {
    manager->mSession.SendWholeFileWork(manager->WorkInputs());
}

void EqualizerManager::SaveWholeSceneThread(EqualizerManager* manager) {
    manager->mSession.SaveWholeFileWork(manager->WorkInputs());
}

// The whole-device save on the user-interface thread: the file text taken, the worker woken.
void EqualizerManager::TakeWholeFileText() {
    mSession.HandOverWholeFileText(ProfileJson::WholeFileText(mProfile, mScenes, mSceneNames));
}

// ---- The display from the live profile ----

// The main window's controls from the live profile, without sending anything: main
// volume and mute, crossover and band rows, roles and speakers, trims, mutes, phases,
// delays in the selected unit, the routing options of the profile's source, link and
// lock (the partners by the link-partner rule), the current output activated, every
// curve.
void EqualizerManager::UpdateProfileUI() {
    LogPrintfA("%s\n", "EqualizerManager::UpdateProfileUI");
    Profile& p = mProfile;
    if (!ValidOutput(p.currChannel)) p.currChannel = 0;

    if (mSliderMainVolume) mSliderMainVolume->SetValue(p.mainVolume);
    SelectQuietly(mMainMute, p.mainVolumeMute != 0);
    if (mEditMainVolume) {
        const int step = mSliderMainVolume ? mSliderMainVolume->GetValue() : p.mainVolume;
        const bool off = mSliderMainVolume ? step == mSliderMainVolume->GetMinValue() : step <= 0;
        SetText(mEditMainVolume, off ? std::wstring(L"${off}") : FormatText(L"%d", step));
    }

    SetFreqDivider(p.currChannel);
    UpdateEqEdit(p.currChannel);

    // Labels and speakers of the roles.
    ShowRoleSpeakers();
    for (int k = 0; k < kOutputCount; ++k) {
        const OutputChannel& c = p.channels[k];
        LogPrintfW(L"set channel %d volume to %.1fdB\n", k, static_cast<double>(c.gain));
        ShowTrim(k, static_cast<int>(c.gain * 10.0f));
        SelectQuietly(mChMute[k], c.mute != 0);
        SelectQuietly(mChPhase[k], c.phase != 0);
        SetText(mChPhase[k], c.phase != 0 ? L"${reverse phase}" : L"${positive_phase}");
        if (mSliderChDelay[k]) mSliderChDelay[k]->SetValue(static_cast<int>(c.delay * 1000.0f));
        SetText(mEditChDelay[k], DelayText(k));
    }
    ShowInputRouting(p.source);

    if (p.linkMode != 0) {
        Select(mBtnLinkOutput, true);
        p.lockMode = 1;
        Select(mBtnLockOutput, true);
        EnableRoleButtons(false);
        p.UpdateLinkOutputs();
    } else {
        Select(mBtnLinkOutput, false);
        for (std::int32_t& partner : p.linkOutputs) partner = -1;
        Select(mBtnLockOutput, p.lockMode != 0);
        EnableRoleButtons(p.lockMode == 0);
    }

    ActivateOutput(p.currChannel);
    for (int k = 0; k < kOutputCount; ++k) CalcChannelResponse(k, mProfile.IsBypassed(k));
    UpdateEqualizer(-1);
}
