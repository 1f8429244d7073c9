// EqualizerManager: the program's model and controller of the processor. It owns the live
// profile, the ten device scenes and their names, the main window's named controls (it updates
// them itself) and, last, the device link and the device session (manager/device_session.h: the
// long device sequences and their workers). One member of the main window for the whole run;
// never copied, never on the stack (eleven profiles). The window builds it (queued mode off until
// a connection), calls Init once its layout is built and routes each notification to a handler
// below, which names its control or notice (a repeated control's index is its user data); the
// rules stand beside the definitions. Threads: the user-interface thread unless a method says
// otherwise. Nothing is done to a control the layout lacks (its pointer stays null).
//
// Files by concern, in the order of the sections below:
//   equalizer_manager.cpp             construction, the binding of the controls, boxes and dialogs
//   equalizer_manager_curves.cpp      response curves, which are drawn, the band rows' refresh
//   equalizer_manager_band_edits.cpp  equaliser band edits: curve drags, rows, enables
//   equalizer_manager_crossover.cpp   the crossover's display and edits
//   equalizer_manager_levels.cpp      trim, mute, phase, delay, main volume; automatic effect, 3C
//   equalizer_manager_outputs.cpp     output edited, roles, link, lock, bypass, resets, re-sending
//   equalizer_manager_input.cpp       input source, routing, the mixer, the noise gate
//   equalizer_manager_connection.cpp  connection, handshake and read-back
//   equalizer_manager_replies.cpp     the device value callbacks
//   equalizer_manager_scenes.cpp      device scenes and the scene and file workers' notices
//   equalizer_manager_files.cpp       profile files and the display from the live profile
//   equalizer_manager_update.cpp      the factory reset and the forced firmware update
//   equalizer_manager_menus.cpp       the pop-up menus
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "device/dsp_device.h"
#include "manager/cs_auto_block.h"
#include "manager/device_session.h"
#include "manager/dialog_host.h"
#include "manager/message_sink.h"
#include "manager/profile.h"
#include "platform/win_types.h"

namespace DuiLib {
class CButtonUI; class CComboUI; class CControlUI; class CEditUI; class CLabelUI; class CMenuElementUI;
class CMenuWnd; class COptionUI; class CPaintManagerUI; class CSButtonUI; class CSliderUI;
}  // namespace DuiLib

class IEqualizerView;

class EqualizerManager {
public:
    static constexpr int kRoutingInputs = kMaxSourceInputs;  // routing options per output
    static constexpr int kSpeakerCount = 24;   // speaker buttons 1 to 24, one per role

    // ---- Construction, binding, boxes and dialogs (equalizer_manager.cpp) ----
    EqualizerManager();   // the profiles reset, the device link's worker started
    ~EqualizerManager();  // stops and joins the workers; does not close the device
    EqualizerManager(const EqualizerManager&) = delete;
    EqualizerManager& operator=(const EqualizerManager&) = delete;
    // Binds the controls by name and brings the window into its first state (its selections must
    // reach SetInputSource and SetCurChannelChange(0) through Notify); hwnd receives the device
    // link's replies from now on. Once; a null pm binds nothing.
    void Init(DuiLib::CPaintManagerUI* pm, HWND hwnd);
    void InitInputSourceList(DuiLib::CComboUI* combo);  // the input-source combo's items
    Profile& GetProfile() { return mProfile; }  // the live profile
    const Profile& GetProfile() const { return mProfile; }
    DspDevice& GetDevice() { return mDevice; }  // the device link, for the windows
    // config.ini's "factoryEQ" flag, which the main window reads at start (nothing else uses it).
    void SetFactoryEQ(std::int32_t value) { mFactoryEQ = value; }
    std::int32_t GetFactoryEQ() const { return mFactoryEQ; }
    // The sink of the boxes (manager/message_sink.h) and the host of the windows the manager opens
    // (manager/dialog_host.h): not owned, they outlive it; set by the owner before Init, while no
    // worker runs. Null (the default): nothing shown or opened, questions answer no, windows 0.
    void SetMessageSink(MessageSink* sink) { mSink = sink; }
    void SetDialogHost(DialogHost* host) { mDialogs = host; }
    MessageSink* GetMessageSink() const { return mSink; }  DialogHost* GetDialogHost() const { return mDialogs; }
    int RunDialog(const DialogHost::Request& request);  // the host's Run; 0 without a host
    void CloseDialog(DialogHost::Window window);        // the host's Close; nothing without one

    // ---- Response curves (equalizer_manager_curves.cpp) ----
    // Output ch's curve into the live profile. The caller's thread (workers too), one at a time.
    void CalcChannelResponse(int ch, bool bypassed);
    void UpdateEqualizer(int currentBand);   // the curve control refreshed (-1: no band selected)
    void RefreshEqualizer(int currentBand);  // the same, under a second name
    void UpdateEqEdit(int ch);               // the 31 band rows for output ch
    void SetChShow(int ch);                  // "selectchanged" on "ch_show_%d": curve drawn or not
    void RefreshEqDisplay();  // rows, bypass text and curves again, after another window changed the bands

    // ---- Band edits (equalizer_manager_band_edits.cpp) ----
    // "equalizer_eq" (cmd 0), "equalizer_hp" (1), "equalizer_lp" (2) from "equalizer".
    void EqualizerCallback(int index, int cmd);
    void SetChEqEdit(int band);    // "return"/"killfocus" on a band's frequency, Q or gain edit
    void SetChEqSlider(int band);  // "valuechanged"/"movevaluechanged" on "eq_slider_%d"
    // "valuechangedup"/"valuechangeddown" on a band's frequency, Q or gain edit: one step.
    void SetEqFreqUp(int band, bool up);
    void SetEqQUp(int band, bool up);
    void SetEqGainUp(int band, bool up);
    void OnEqEnable(int band);  // "click" on "pt_enable_%d": the band between its gain and 0 dB
    // The band edits' shared rules for values already read: false when nothing was done.
    bool ApplyBandEdit(int band, int freqHz, float q, float gainDb, bool evenUnchanged = false);
    void ToggleBandEnable(int band, float shownGainDb);  // the enable button's rule
    static int StepFreqLog(int freqHz, bool up);         // the frequency edits' step; any thread
    void SetBypassButtonText(bool bypassText);           // "${bypass_eq}" or "${restore_eq}"

    // ---- Crossover (equalizer_manager_crossover.cpp) ----
    void SetFreqDivider(int ch);  // output ch's crossover shown in its six controls
    // The halves' twins: "return"/"killfocus" on "hp_freq"/"lp_freq", their steps, "itemselect"
    // on "hp_slop"/"lp_slop" and on "hp_type"/"lp_type".
    void SetHpFreq();           void SetLpFreq();
    void SetHpFreqUp(bool up);  void SetLpFreqUp(bool up);
    void SetHpSlope();          void SetLpSlope();
    void SetHpType();           void SetLpType();

    // ---- Levels and the main volume (equalizer_manager_levels.cpp) ----
    void SetChVolume(int ch);              // "valuechanged"/"movevaluechanged" on "slider_ch_volume_%d"
    void SetChVolumeEdit(int ch);          // "return"/"killfocus" on "edit_ch_volume_%d"
    void SetChVolumeUp(int ch, bool up);   // steps of "edit_ch_volume_%d"
    void SetChMute(int ch);                // "selectchanged" on "ch_mute_%d"
    void SetChPhase(int ch);               // "selectchanged" on "ch_phase_%d"
    void SetChDelay(int ch);               // "valuechanged"/"movevaluechanged" on "slider_ch_delay_%d"
    void SetChDelayEdit(int ch);           // "return"/"killfocus" on "edit_ch_delay_%d"
    void SetChDelayUp(int ch, bool up);    // steps of "edit_ch_delay_%d"
    void SetChDelayUnit();                 // "itemselect" on "comb_ch_unit"
    void BeginDelayEdit(int ch);           // "setfocus" on output ch's delay edit or slider
    void ResetDelayEditors();              // "setfocus" elsewhere: the delay sliders hidden
    void SetMainVolume();                  // "valuechanged"/"movevaluechanged" on "slider_main_volume"
    void SetMainVolumeEdit();              // "return"/"killfocus" on "edit_main_volume"
    void SetMainVolumeUp(bool up);         // steps of "edit_main_volume"
    void SetMainMute();                    // "selectchanged" on "main_mute"
    void UpdateAllVolumeEdit();            // the level edits written again (language switch)
    // Handlers of controls that change nothing: "btn_channel_select" and "spk_delay_%d".
    void OnChannelSelect() {}
    void SetSpkDelayEdit(int) {}  void SetSpkDelayFocus(int) {}  void SetSpkDelayUp(int, bool) {}
    void SetAutoEffect(DuiLib::COptionUI* option);  // the automatic effect (no layout offers it)
    void SetCmd3C(DuiLib::COptionUI* option);       // command 3C (no layout offers it)
    CsAutoBlock& GetCsAutoBlock() { return mCsAutoBlock; }  // what the custom-sound window sends

    // ---- Outputs: selection, roles, link, lock, bypass, resets (equalizer_manager_outputs.cpp) ----
    void SetCurChannelChange(int ch);  // "click" on "ch_enable_%d": output ch is the one edited
    void SetOutputValue(int output, const wchar_t* itemName);  // a role item of the output menu
    void SetOutputReset();    // "click" on "btn_reset_output"
    void SetOutpuLock();      // "click" on "btn_lock_output"
    void SetOutputLink();     // "click" on "btn_link_output"
    void SetOutputBypass();   // "click" on "btn_bypass"
    void SetEqMode();         // "click" on "btn_arg_eq": graphic or parametric editing
    void SetOutputEqReset();  // "click" on "btn_reset_eq"
    void SetSpeakerFocus(int speaker);  // "click" on "speaker_%d" (the number is the role)
    // The two-choice box over parent: First or Second, None when closed, cancelled or no sink.
    MessageSink::Answer ShowMsgCheckBoxWnd(HWND parent, const wchar_t* title, const wchar_t* text,
                                           const wchar_t* options[2]);
    void SendChannelConfig(int ch);  // output ch to the device again as the model holds it
    void SetChSync(int ch, DuiLib::COptionUI* option);  // the synchronise option (no layout offers it)

    // ---- Input, routing and the mixer (equalizer_manager_input.cpp) ----
    void SetInputSource();             // "itemselect" on "btn_input_source"
    void ShowInputRouting(int source); // the routing options show source's masks, quietly
    // "selectchanged" on "option_ch_in1_%d" to "option_ch_in6_%d": one body, SetChInput.
    void SetChInput1(int output) { SetChInput(1, output); }  void SetChInput2(int output) { SetChInput(2, output); }
    void SetChInput3(int output) { SetChInput(3, output); }  void SetChInput4(int output) { SetChInput(4, output); }
    void SetChInput5(int output) { SetChInput(5, output); }  void SetChInput6(int output) { SetChInput(6, output); }
    void SetChInput(int input, int output);
    int OpenMixer();  // "advance_item_mixer": the mixer window; returns its result
    // The mixer window through the dialog host: 0 cancelled, closed or no host, 1 confirmed, 2 third.
    static int ShowMixerWnd(HWND parent, int source, EqualizerManager* manager);
    void SetNoiseGate(DuiLib::COptionUI* option);  // the input noise gate (no layout offers it)

    // ---- Connection, handshake and read-back (equalizer_manager_connection.cpp) ----
    enum class ConnectLook { Disconnected, Connecting, Connected };  // of "btnConnect"
    void SetConnectLook(ConnectLook look);
    // "click" on "btnConnect" (true), start-up and arrival (false): disconnect, or connect.
    void Connect(bool showFailBox);
    void Disconnect();              // the device closed; a read-back asked to stop, not joined
    void OnDeviceConnected();       // WM_DEVICE_CONNECTED
    void OnReadBackDisconnected();  // WM_DEVICE_DISCONNECTED
    void OnConnectFail();           // WM_CONNECT_FAIL
    void DevicePlugin();            // the processor arrived
    void DevicePlugOut(const wchar_t* path);  // the processor was removed
    void OnPlugOutNotice();         // WM_DEVICE_PLUGOUT
    bool HasReadBackWorker() const { return mSession.HasReadBackWorker(); }
    void StopAndJoinWorkers();  // the main window's tear-down: the device closed, every worker joined
    // The read-back's worker body and sequences (their results: manager/device_session.h). Worker threads.
    static void ReadMcuValueThread(EqualizerManager* manager);
    int UIStatusInit();
    bool ReadSceneStatus(std::uint8_t scene);

    // ---- Device value callbacks (equalizer_manager_replies.cpp) ----
    // WM_DSP_VALUE, WM_MCU_VALUE, WM_SCENE_VALUE, WM_KTV_VALUE: each frees the record lParam carries.
    void ReadDspValueCallback(WPARAM code, LPARAM value);
    void ReadMcuValueCallback(WPARAM code, LPARAM value);
    void ReadSenceValueCallback(WPARAM code, LPARAM value);
    void ReadKtvValueCallback(WPARAM code, LPARAM value);
    Profile* GetSceneProfile(int scene);          // stored scene 1 to 10's profile, else null
    const char16_t* GetSceneName(int index) const;  // name slot 0 to 9, else null
    std::uint32_t GetFlashSceneValid() const { return mFlashSceneValid; }  // scenes the device holds

    // ---- Device scenes (equalizer_manager_scenes.cpp) ----
    // "scene_item_load_scene", "scene_item_saveas_scene", "scene_item_delete_scene".
    void LoadSenceConfigFromDSP(HWND parent);  void SaveSenceConfigToDSP(HWND parent);
    void DeleteDSPSenceConfig(HWND parent);
    enum class SceneWork { Load, Save, Delete };
    // One scene operation started for the scene list; false when nothing was started.
    bool StartSceneWork(SceneWork work, int scene, HWND sceneWnd, std::u16string_view name = {});
    void SetSceneName(int index, std::u16string_view name);     // name slot 0 to 9 written
    static std::u16string KeptSceneName(std::u16string_view typed);  // what the device keeps
    std::uint8_t GetSelectedScene() const { return mSelectedScene; }
    using WorkOutcome = DeviceSession::WorkOutcome;  // how the last worker's requests ended
    WorkOutcome LastWorkOutcome() const { return mSession.LastWorkOutcome(); }
    void OnWorkerSync();  // WM_WORKER_SYNC
    void OnWorkerDone();  // WM_WORKER_DONE
    bool HasWorker() const { return mSession.HasWork(); }  // a scene or file worker not yet joined
    void JoinWorker() { mSession.JoinWork(); }             // Connect and the destructor join too
    // Worker bodies: see manager/device_session.h. Worker threads.
    static void LoadSenceThread(EqualizerManager* manager);  static void SaveSenceThread(EqualizerManager* manager);
    static void DeleteSenceThread(EqualizerManager* manager);

    // ---- Profile files (equalizer_manager_files.cpp) ----
    void LoadSenceConfigFromFile();  // "scene_item_load_file"
    void SaveSenceConfigToFile();    // "scene_item_save_file"
    void LoadWholeConfigFromFile();  // "scene_item_load_whole"
    void SaveWholeConfigToFile();    // "scene_item_save_whole"
    const std::wstring& WholeFilePath() const { return mWholeFilePath; }  // the last whole-device dialog's
    void UpdateProfileUI();  // the main window's controls from the live profile, sending nothing
    // The uploads and the worker bodies: see manager/device_session.h. Worker threads.
    int SetReadCurProfileToMCU(const Profile& profile);
    int SetReadWholeProfileToMCU();
    static void SetCurSceneThread(EqualizerManager*);  static void SetWholeProfileThread(EqualizerManager*);
    static void SaveWholeSceneThread(EqualizerManager*);

    // ---- Factory reset and forced update (equalizer_manager_update.cpp) ----
    // Whether a firmware update holds the device (its update state is not idle). Any thread.
    bool IsUpdateBusy() const { return mDevice.sys_upg_status.load() != UPG_IDLE; }
    void ResetMcuFactoryDefault();  // "option_item_reset_default"
    static void FactoryDefaultThread(EqualizerManager* manager);  // see manager/device_session.h
    void OnDeviceReboot(WPARAM failed);  // WM_DEVICE_REBOOT
    void ForceUpdate();                  // WM_FORCE_UPDATE
    // The forced update window through the dialog host: 1 finished, 0 otherwise or no host.
    int ShowForceUpdateWnd(HWND parent, DspDevice* device, const wchar_t* mcuPath, const wchar_t* flashPath);
    bool IsForceUpdating() const { return mForceUpdating != 0; }  // its window runs
    const std::string& ForceUpdateDirectory() const { return mForceUpdateDir; }  // its images', else empty
    void JoinFactoryResetWorker();  // the destructor does too

    // ---- Pop-up menus (equalizer_manager_menus.cpp) ----
    // "click" on "btn_advance", "ch_output_btn_%d", "btn_option" and "btn_scene".
    void ShowAdvanceMenu(HWND hwnd, DuiLib::CControlUI* button, std::map<std::wstring, bool>* checkInfo,
                         DuiLib::CMenuWnd** menu, DuiLib::CPaintManagerUI* pm);
    void ShowOutputMenu(HWND hwnd, DuiLib::CControlUI* button, std::map<std::wstring, bool>* checkInfo,
                        DuiLib::CMenuWnd** menu, DuiLib::CPaintManagerUI* pm, int output);
    void ShowOptionMenu(HWND hwnd, DuiLib::CControlUI* button, std::map<std::wstring, bool>* checkInfo,
                        DuiLib::CMenuWnd** menu, DuiLib::CPaintManagerUI* pm);
    void ShowSceneMenu(HWND hwnd, DuiLib::CControlUI* button, std::map<std::wstring, bool>* checkInfo,
                       DuiLib::CMenuWnd** menu, DuiLib::CPaintManagerUI* pm);
    // One role item of the output menu for output: its tick and whether it is enabled.
    void SetSubMenu(DuiLib::CMenuElementUI* item, const wchar_t* itemName, int output);

private:
    // ---- Helpers, by file in the files' order (each described beside its definition) ----
    void ShowNotice(HWND owner, const wchar_t* text) const;  // through this manager's sink
    bool AskQuestion(HWND owner, const wchar_t* text) const;
    void ShowEqMode(bool parametric);
    void SendBand(int ch, int band, float gain);  void SendBypass(int ch);
    enum class BandEditFrom { kRow, kCurve };  // a band row, or a drag of the curve's point
    bool ApplyBandEdit(BandEditFrom from, int band, int freqHz, float q, float gainDb, bool evenUnchanged);
    void SendFilter(int ch, bool highPass);
    void TakeCrossoverFreq(bool highPass);  void StepCrossoverFreq(bool highPass, bool up);
    void TakeCrossoverSlope(bool highPass);  void TakeCrossoverType(bool highPass);
    void SendTrim(int ch);  void ShowTrim(int ch, int sliderValue);  void FollowTrim(int ch, int sliderValue);
    std::wstring DelayText(int ch) const;
    void ActivateOutput(int ch);  void EnableRoleButtons(bool enabled);  void ClearLink(bool send);
    void SendCopiedOutput(int ch);  void ShowRoleSpeakers();
    void CloseDevice();  void StartReadBack();
    struct Replies;  // the reply handlers by sub-command
    DeviceSession::WorkInputs WorkInputs() const;  bool StartWorker(DeviceSession::WorkKind kind);
    void TakeWholeFileText();

    // ---- The model ----
    HWND mHwnd = nullptr;
    DuiLib::CPaintManagerUI* mPaintManager = nullptr;
    MessageSink* mSink = nullptr;
    DialogHost* mDialogs = nullptr;
    std::uint8_t mSelectedScene = 1;
    std::wstring mWholeFilePath;
    char mSceneNameAnsi[16] = {};
    Profile mProfile;
    Profile mScenes[kSceneCount];
    char16_t mSceneNames[kSceneCount][kSceneNameUnits] = {};
    std::uint32_t mFlashSceneValid = 0;
    std::int32_t mFactoryEQ = 0;
    CsAutoBlock mCsAutoBlock;

    // ---- Controls of the main window, bound by Init (null until then, or when absent) ----
    IEqualizerView* mEqualizer = nullptr;
    DuiLib::CSButtonUI* mBtnConnect = nullptr;
    DuiLib::CButtonUI* mBtnAdvance = nullptr;
    DuiLib::CComboUI* mBtnInputSource = nullptr;
    // Of each output: its curve's option, its button and role menu, levels, routing, panels.
    DuiLib::COptionUI* mChShow[kOutputCount] = {};
    DuiLib::CSButtonUI* mChEnable[kOutputCount] = {};
    DuiLib::CButtonUI* mChOutputBtn[kOutputCount] = {};
    DuiLib::CSliderUI* mSliderChVolume[kOutputCount] = {};
    DuiLib::CEditUI* mEditChVolume[kOutputCount] = {};
    DuiLib::COptionUI* mChMute[kOutputCount] = {};
    DuiLib::COptionUI* mChPhase[kOutputCount] = {};
    DuiLib::CSliderUI* mSliderChDelay[kOutputCount] = {};
    DuiLib::CEditUI* mEditChDelay[kOutputCount] = {};
    DuiLib::CLabelUI* mDelayLabel[kOutputCount] = {};
    DuiLib::COptionUI* mOptionChIn[kRoutingInputs][kOutputCount] = {};
    DuiLib::CControlUI* mInput123[kOutputCount] = {};
    DuiLib::CControlUI* mInput456[kOutputCount] = {};
    DuiLib::CControlUI* mControlEmpty[kOutputCount] = {};
    DuiLib::CControlUI* mChVolumeBg[kOutputCount] = {};
    DuiLib::CComboUI* mCombChUnit = nullptr;
    // Of each band row.
    DuiLib::CEditUI* mEqFreq[kWideBandCount] = {};
    DuiLib::CEditUI* mEqQ[kWideBandCount] = {};
    DuiLib::CEditUI* mEqGain[kWideBandCount] = {};
    DuiLib::CSliderUI* mEqSlider[kWideBandCount] = {};
    DuiLib::CSButtonUI* mPtEnable[kWideBandCount] = {};
    // The crossover's halves, the main volume, the equaliser's and the output's buttons, the speakers.
    DuiLib::CComboUI* mHpType = nullptr;
    DuiLib::CComboUI* mLpType = nullptr;
    DuiLib::CEditUI* mHpFreq = nullptr;
    DuiLib::CEditUI* mLpFreq = nullptr;
    DuiLib::CComboUI* mHpSlop = nullptr;
    DuiLib::CComboUI* mLpSlop = nullptr;
    DuiLib::CEditUI* mEditMainVolume = nullptr;
    DuiLib::CSliderUI* mSliderMainVolume = nullptr;
    DuiLib::COptionUI* mMainMute = nullptr;
    DuiLib::CButtonUI* mBtnResetEq = nullptr;
    DuiLib::CButtonUI* mBtnBypass = nullptr;
    DuiLib::CSButtonUI* mBtnArgEq = nullptr;
    DuiLib::CButtonUI* mBtnResetOutput = nullptr;
    DuiLib::CSButtonUI* mBtnLockOutput = nullptr;
    DuiLib::CSButtonUI* mBtnLinkOutput = nullptr;
    DuiLib::CSButtonUI* mSpeaker[kSpeakerCount] = {};  // speaker_1 .. speaker_24 (role r at r - 1)

    // ---- The forced update: its window runs; its images and their directory (whole paths) ----
    std::uint8_t mForceUpdating = 0;
    std::wstring mMcuImagePath;
    std::wstring mFlashImagePath;
    std::string mForceUpdateDir;

    // Last, so that they go first: the session (its workers reach the link, the controls and the
    // profiles), then the device link (its worker stops before anything it could reach goes).
    DspDevice mDevice;
    DeviceSession mSession{mDevice};
};
