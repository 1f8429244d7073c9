// Profile files: the scene menu's four file actions, the uploads of a loaded file to the
// device, the whole-device read-back into a file, and the refresh of the main window from
// the live profile.
//
// A load changes the profiles only when the reader took the whole file (it has told the
// user otherwise). Uploads go one direct command at a time, each sent once more when its
// reply does not come; a second silence or a closed device ends the upload, the refresh and
// the closing of the loading window still follow, and the worker's end (OnWorkerDone)
// disconnects a silent device and says so. The whole-device save writes its file only when
// every request of its read-back was answered, so a failed one leaves the old file.
#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/debug_log.h"
#include "manager/edit_values.h"
#include "manager/equalizer_manager.h"
#include "manager/manager_notices.h"
#include "manager/message_sink.h"
#include "manager/output_types.h"
#include "manager/profile_json.h"
#include "manager/scene_names.h"
#include "platform/codepage.h"
#include "platform/file_dialogs.h"
#include "platform/file_util.h"
#include "platform/messaging.h"
#include "toolkit/button_ui.h"
#include "toolkit/edit_ui.h"
#include "toolkit/option_ui.h"
#include "toolkit/sbutton_ui.h"
#include "toolkit/slider_ui.h"

namespace {

using Request = std::function<bool(DspDevice&)>;

constexpr std::uint8_t kFirstOutput = 0;
constexpr std::uint8_t kLastOutput = kOutputCount - 1;
constexpr std::uint8_t kLowPass = 1;
constexpr std::uint8_t kHighPass = 2;
constexpr std::uint8_t kStoreAsSent = 1;  // SaveScene's second byte: keep the values sent to the scene
constexpr DWORD kStoreWaitMs = 20000;     // the device stores ten scenes after the upload
constexpr DWORD kLiveQueueWaitMs = 200;
constexpr std::uint8_t kNameBytes = static_cast<std::uint8_t>(scene_names::kWireBytes);

std::uint8_t Low(std::int32_t v) { return static_cast<std::uint8_t>(v & 0xFF); }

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

// One output's crossover halves and bands for scene byte scene.
void AddOutputRequests(std::vector<Request>& out, const Profile& p, std::uint8_t scene, int o, bool immediate) {
    const auto ch = static_cast<std::uint8_t>(o);
    const FreqDivider& x = p.channels[o].crossover;
    const auto lpFs = static_cast<std::uint16_t>(x.getLPFs());
    const auto lpSlope = Low(x.getLPSlope());
    const auto lpType = Low(x.getLPType());
    const auto hpFs = static_cast<std::uint16_t>(x.getHPFs());
    const auto hpSlope = Low(x.getHPSlope());
    const auto hpType = Low(x.getHPType());
    out.push_back(
        [=](DspDevice& d) { return d.Filter_Ctrl(scene, 0, ch, kLowPass, lpFs, lpSlope, lpType, immediate); });
    out.push_back(
        [=](DspDevice& d) { return d.Filter_Ctrl(scene, 0, ch, kHighPass, hpFs, hpSlope, hpType, immediate); });
    const int bands = std::min(p.GetEqSize(o), Profile::BandCapacity(o));
    const EqBand* band = p.GetEqBands(o);
    for (int b = 0; b < bands; ++b) {
        const auto n = static_cast<std::uint8_t>(b);
        const auto freq = static_cast<std::uint16_t>(band[b].freq);
        const float q = band[b].q;
        const float gain = band[b].gain;  // as stored: a disabled band or a bypassed output too
        out.push_back([=](DspDevice& d) { return d.EQ_Ctrl(scene, 0, ch, n, freq, q, gain, immediate); });
    }
}

// Everything a profile file carries of one configuration, for scene byte scene: the
// crossovers and bands, roles, trims, mutes, phases, delays, bypasses and the routing of every
// source. The live upload puts the main volume and mute first (withVolume).
std::vector<Request> ProfileRequests(const Profile& p, std::uint8_t scene, bool immediate, bool withVolume) {
    std::vector<Request> out;
    if (withVolume) {
        const float volume = MainVolumeCommandValue(p.mainVolume);
        const std::uint8_t mute = Low(p.mainVolumeMute);
        out.push_back([=](DspDevice& d) { return d.Main_Volume_Ctrl(volume, immediate); });
        out.push_back([=](DspDevice& d) { return d.Mute_Ctrl(mute, immediate); });
    }
    for (int o = 0; o < kOutputCount; ++o) AddOutputRequests(out, p, scene, o, immediate);

    std::array<std::uint8_t, kOutputCount> types{}, mutes{}, phases{}, bypass{};
    std::array<float, kOutputCount> trims{}, delays{};
    for (int o = 0; o < kOutputCount; ++o) {
        const OutputChannel& c = p.channels[o];
        types[o] = Low(p.outputs[o]);
        trims[o] = 0.0f - c.gain;
        mutes[o] = Low(c.mute);
        phases[o] = Low(c.phase);
        delays[o] = c.delay;
        bypass[o] = c.bypass;
    }
    constexpr std::uint8_t x = kFirstOutput;
    constexpr std::uint8_t y = kLastOutput;
    out.push_back([=](DspDevice& d) { return d.CH_Type_Ctrl(scene, 0, x, y, types.data(), immediate); });
    out.push_back([=](DspDevice& d) { return d.Trim_Ctrl(scene, 0, x, y, trims.data(), immediate); });
    out.push_back([=](DspDevice& d) { return d.Mute_Ch_Ctrl(scene, 0, x, y, mutes.data(), immediate); });
    out.push_back([=](DspDevice& d) { return d.Phase_Ctrl(scene, 0, x, y, phases.data(), immediate); });
    out.push_back([=](DspDevice& d) { return d.Delay_Ctrl(scene, 0, x, y, delays.data(), immediate); });
    out.push_back([=](DspDevice& d) { return d.PEQ_Bypass_Ctrl(scene, 0, x, y, bypass.data(), immediate); });
    // Every source's routing: the display shows the file's for whichever source is chosen.
    for (int s = 0; s < kSourceCount; ++s) {
        const auto source = static_cast<std::uint8_t>(s);
        std::array<std::int32_t, kOutputCount> masks{};
        for (int o = 0; o < kOutputCount; ++o) masks[o] = static_cast<std::int32_t>(p.inputs[s][o]);
        out.push_back([=](DspDevice& d) { return d.Mix_Ch_Ctrl(scene, source, x, y, masks.data(), immediate); });
    }
    return out;
}

void SetText(DuiLib::CControlUI* control, const std::wstring& text) {
    if (control) control->SetText(text.c_str());
}

void SelectQuietly(DuiLib::COptionUI* option, bool on) {
    if (option) option->Selected(on, true);
}

void Select(DuiLib::CSButtonUI* button, bool on) {
    if (button) button->Selected(on);
}

}  // namespace

// ---- The menu actions ----

void EqualizerManager::LoadSenceConfigFromFile() {
    LogPrintfA("%s\n", "EqualizerManager::LoadSenceConfigFromFile");
    const std::wstring path = platform::ShowOpenFileDialog(FileRequest(mHwnd, false, false));
    if (path.empty()) return;
    LogPrintfW(L"GetOpenFileName %ls ok\n", path.c_str());
    ProfileJson json;
    json.SetOwner(mHwnd);
    if (!json.LoadSceneFile(path.c_str(), mProfile)) return;
    // No device: nothing to send, the display shows the file.
    if (!mDevice.IsOpen()) {
        UpdateProfileUI();
        return;
    }
    PostMessage(mHwnd, WM_SHOW_LOADING, 0, 0);
    if (!StartWorker(WorkKind::LoadSceneFile, &EqualizerManager::SetCurSceneThread)) {
        PostMessage(mHwnd, WM_CLOSE_LOADING, 0, 0);
        UpdateProfileUI();
    }
}

void EqualizerManager::SaveSenceConfigToFile() {
    LogPrintfA("%s\n", "EqualizerManager::SaveSenceConfigToFile");
    const std::wstring path = platform::ShowSaveFileDialog(FileRequest(mHwnd, false, true));
    if (path.empty()) return;
    LogPrintfW(L"GetOpenFileName %ls ok\n", path.c_str());
    ProfileJson json;
    json.SetOwner(mHwnd);
    json.SaveSceneFile(mProfile, path.c_str());
}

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
    json.SetOwner(mHwnd);
    if (!json.LoadWholeFile(mWholeFilePath.c_str(), mProfile, mScenes, mSceneNames)) return;
    PostMessage(mHwnd, WM_SHOW_LOADING, 0, 0);
    if (!StartWorker(WorkKind::LoadWholeFile, &EqualizerManager::SetWholeProfileThread)) {
        PostMessage(mHwnd, WM_CLOSE_LOADING, 0, 0);
        UpdateProfileUI();
    }
}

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
    if (!StartWorker(WorkKind::SaveWholeFile, &EqualizerManager::SaveWholeSceneThread)) {
        PostMessage(mHwnd, WM_CLOSE_LOADING, 0, 0);
        ShowNotice(mHwnd, L"${profile_read_fail}");
    }
}

// ---- Uploads ----

int EqualizerManager::SetReadCurProfileToMCU(const Profile& profile) {
    LogPrintfA("%s\n", "EqualizerManager::SetReadCurProfileToMCU");
    for (const Request& request : ProfileRequests(profile, 0, true, true)) {
        const int result = WorkerAsk(request);
        if (result != kReadBackDone) return result;
    }
    return kReadBackDone;
}

int EqualizerManager::SetReadWholeProfileToMCU() {
    LogPrintfA("%s\n", "EqualizerManager::SetReadWholeProfileToMCU");
    mDevice.LogTimeStamp();
    for (int k = 1; k <= kSceneCount; ++k) {
        LogPrintfA("set scene(%d)\n", k);
        mDevice.LogTimeStamp();
        const auto scene = static_cast<std::uint8_t>(k);
        std::vector<Request> requests = ProfileRequests(mScenes[k - 1], scene, true, false);
        // Scene k's name is slot k - 1, sent right before the scene is stored.
        std::array<char, scene_names::kWireBytes> name{};
        scene_names::ToWire(scene_names::SlotName(mSceneNames[k - 1]), name.data());
        requests.push_back([=](DspDevice& d) { return d.SetSceneName(scene, name.data(), kNameBytes); });
        requests.push_back([=](DspDevice& d) { return d.SaveScene(scene, kStoreAsSent); });
        for (const Request& request : requests) {
            const int result = WorkerAsk(request);
            if (result != kReadBackDone) return result;
        }
        mDevice.LogTimeStamp();
    }
    // The live configuration goes through the queue (dropped while queued mode is off).
    if (!WorkerConnectionOpen()) return kStopped;
    for (const Request& request : ProfileRequests(mProfile, 0, false, true)) request(mDevice);
    if (!mSession.WaitUnlessStopped(kLiveQueueWaitMs)) return kStopped;
    mDevice.LogTimeStamp();
    return kReadBackDone;
}

// ---- The file workers ----

void EqualizerManager::SetCurSceneThread(EqualizerManager* manager) {
    EqualizerManager& m = *manager;
    LogPrintfA("SetCurSceneThread start!\n");
    const int result = m.SetReadCurProfileToMCU(m.mProfile);
    PostMessage(m.mHwnd, WM_WORKER_SYNC, 0, 0);
    m.EndWork(result, m.mHwnd);
    LogPrintfA("SetCurSceneThread end!\n");
}

void EqualizerManager::SetWholeProfileThread(EqualizerManager* manager) {
    EqualizerManager& m = *manager;
    LogPrintfA("SetWholeProfileThread start!\n");
    int result = m.SetReadWholeProfileToMCU();
    PostMessage(m.mHwnd, WM_WORKER_SYNC, 0, 0);
    // The device stores the scenes meanwhile; a failed upload has nothing to wait for.
    if (result == kReadBackDone && !m.mSession.WaitUnlessStopped(kStoreWaitMs)) result = kStopped;
    m.EndWork(result, m.mHwnd);
    LogPrintfA("SetWholeProfileThread end!\n");
}

void EqualizerManager::SaveWholeSceneThread(EqualizerManager* manager) {
    EqualizerManager& m = *manager;
    LogPrintfA("SaveWholeSceneThread start!\n");
    // Why a read-back that returned false ended: a stop or a closed connection, a failed
    // read (the device has gone), or silence.
    auto failure = [&m] {
        if (!m.WorkerConnectionOpen() || m.mSession.StopRequested()) return kStopped;
        return DspDevice::LastReadResult() == DspDevice::ReadResult::Failed ? kDeviceGone : kNoReply;
    };
    int result = kReadBackDone;
    for (int scene = 1; scene <= kSceneCount && result == kReadBackDone; ++scene) {
        if (!m.WorkerConnectionOpen()) result = kStopped;
        else if (!m.ReadSceneStatus(static_cast<std::uint8_t>(scene))) result = failure();
    }
    if (result == kReadBackDone) result = m.WorkerAsk([](DspDevice& d) { return d.ReadScene(0, 0); });
    if (result == kReadBackDone) result = m.WorkerConnectionOpen() ? m.UIStatusInit() : kStopped;

    // The file is written from what the user-interface thread holds once it has applied
    // every reply of the read-back.
    if (result == kReadBackDone) {
        std::string text;
        bool taken = false;
        if (PostMessage(m.mHwnd, WM_WORKER_SYNC, 0, 0)) taken = m.mSession.WaitForWholeFileText(text);
        if (!taken) {
            result = kStopped;
        } else {
            m.mWholeFileWritten = platform::WriteFileReplacing(platform::WideToUtf8(m.mWholeFilePath), text);
            if (!m.mWholeFileWritten.load()) LogPrintfW(L"%ls could not be written\n", m.mWholeFilePath.c_str());
        }
    }
    // The result box, then WM_CLOSE_LOADING, come from OnWorkerDone.
    m.EndWork(result, nullptr);
    LogPrintfA("SaveWholeSceneThread end!\n");
}

void EqualizerManager::TakeWholeFileText() {
    mSession.HandOverWholeFileText(ProfileJson::WholeFileText(mProfile, mScenes, mSceneNames));
}

// ---- The display from the live profile ----

void EqualizerManager::UpdateProfileUI() {
    LogPrintfA("%s\n", "EqualizerManager::UpdateProfileUI");
    Profile& p = mProfile;
    if (p.currChannel < 0 || p.currChannel >= kOutputCount) p.currChannel = 0;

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
    for (int k = 0; k < kOutputCount; ++k) CalcChannelResponse(k, IsBypassed(k));
    UpdateEqualizer(-1);
}
