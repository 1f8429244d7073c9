// EqualizerManager: the program's model and controller of the processor.
//
// One object, a member of the main window, alive for the whole run (never on the stack:
// it holds eleven profiles). It owns the live profile (what the window shows and what
// edits change), the ten device-scene profiles and their names, pointers to the main
// window's named controls, which it updates itself, and, as its last members, the device
// link and the device session (manager/device_session.h: the long device sequences and the
// workers that run them). It is never copied.
//
// How the main window uses it
// ---------------------------
//   - its constructor builds the manager (the device link's worker starts here, queued
//     mode off, so nothing is sent until a connection switches it on);
//   - InitWindow calls Init(&m_pm, hwnd) once, after the layout is built and while the
//     window already receives notifications: Init selects the high-level input source
//     through the combo ("itemselect" of "btn_input_source" must reach SetInputSource) and
//     output 1 through a click of "ch_enable_0" (which must reach SetCurChannelChange(0));
//   - Notify routes the controls' notifications to the handlers below (each handler says
//     which); a repeated control's index is its user data;
//   - the window's destructor destroys the manager, which stops the device link's worker.
//
// Threads: everything here runs on the user-interface thread unless a method says
// otherwise. A method that touches controls does nothing to a control that the layout
// lacks (its pointer stays null after Init); before Init every control pointer is null.
//
// Files by concern (input routing and the mixer: equalizer_manager_routing.cpp; the pop-up
// menus: equalizer_manager_menus.cpp): construction and binding (equalizer_manager.cpp), curves
// (equalizer_manager_curves.cpp), equaliser editing (equalizer_manager_eq_edit.cpp),
// output selection, curve visibility and main volume (equalizer_manager_channels.cpp),
// crossover display (equalizer_manager_crossover.cpp), input source
// (equalizer_manager_input.cpp), crossover edits (equalizer_manager_crossover_edit.cpp),
// trim, mute, phase, delay and main volume edits (equalizer_manager_levels.cpp), an output
// re-sent and the options no layout offers (equalizer_manager_options.cpp), roles,
// link, lock, bypass and resets (equalizer_manager_roles.cpp), connection, handshake and
// read-back (equalizer_manager_connection.cpp), the device value callbacks
// (equalizer_manager_replies.cpp), the factory reset and the forced firmware update
// (equalizer_manager_update.cpp), device scenes and the scene and file workers
// (equalizer_manager_scenes.cpp), profile files and the display from the live profile
// (equalizer_manager_files.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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
class CButtonUI;
class CComboUI;
class CContainerUI;
class CControlUI;
class CEditUI;
class CLabelUI;
class CMenuElementUI;
class CMenuWnd;
class COptionUI;
class CPaintManagerUI;
class CSButtonUI;
class CSliderUI;
}  // namespace DuiLib

class IEqualizerView;

class EqualizerManager {
public:
    static constexpr int kRoutingInputs = 6;   // routing options per output
    static constexpr int kSpeakerCount = 24;   // speaker buttons 1 to 24, one per role
    static constexpr int kInputSourceItem = 5; // the high-level source, selected by Init

    // ---- Construction and binding (equalizer_manager.cpp) ----

    // The live and the ten scene profiles (reset), empty scene names, the device link
    // (its worker starts; expected model 62, 8 outputs, 6 inputs), the role-to-item map.
    EqualizerManager();
    // Stops and joins a running read-back, empties the role-to-item map and destroys the
    // device link, which stops and joins its worker. Does not close the device: the main
    // window has disconnected before.
    ~EqualizerManager();
    EqualizerManager(const EqualizerManager&) = delete;
    EqualizerManager& operator=(const EqualizerManager&) = delete;

    // Binds the main window's controls by name and brings the window into its first state:
    // main volume slider 30 (unless the profile holds a step 0 to 40), the high-level input
    // source, output 1 selected, every output's label and speaker button, graphic equaliser
    // mode ("btn_arg_eq" unselected), the curves of all eight outputs computed, the focus on
    // "btnConnect". hwnd receives the device link's decoded replies from now on. Called
    // once; a null pm binds nothing.
    void Init(DuiLib::CPaintManagerUI* pm, HWND hwnd);
    // The input-source combo: item heights, drop-down height, every source item shown but
    // the aux source (it keeps its index 3). A null combo is skipped.
    void InitInputSourceList(DuiLib::CComboUI* combo);

    // The live profile and the device link (windows get the link's address from here).
    Profile& GetProfile() { return mProfile; }
    const Profile& GetProfile() const { return mProfile; }
    DspDevice& GetDevice() { return mDevice; }
    // config.ini's "factoryEQ" flag, which the main window reads at start (kept; nothing
    // else uses it).
    void SetFactoryEQ(std::int32_t value) { mFactoryEQ = value; }
    std::int32_t GetFactoryEQ() const { return mFactoryEQ; }

    // ---- Message boxes and dialogs ----
    // The sink that shows the manager's boxes (manager/message_sink.h) and the host that runs
    // the windows it opens (manager/dialog_host.h), handed by the manager's owner before
    // Init; not owned, they outlive the manager. Null (the default): nothing is shown or
    // opened, questions answer no, windows 0. Set on the user-interface thread while no
    // worker of the manager runs.
    void SetMessageSink(MessageSink* sink) { mSink = sink; }
    void SetDialogHost(DialogHost* host) { mDialogs = host; }
    MessageSink* GetMessageSink() const { return mSink; }
    DialogHost* GetDialogHost() const { return mDialogs; }
    // The host's Run (0 without a host) and Close (nothing without one).
    int RunDialog(const DialogHost::Request& request);
    void CloseDialog(DialogHost::Window window);

    // ---- Response curves (equalizer_manager_curves.cpp) ----

    // Recomputes output ch's curve into the live profile (curveFreq and curveGain of ch, and
    // the hpCurve and lpCurve scratch rows) on the fixed 512-point grid: its crossover plus
    // every band's peaking response, bands counting 0 dB when bypassed is true or they are
    // disabled. The stored gains stay. A ch outside 0 to 7 does nothing. Runs on the caller's
    // thread (read-back and file workers too); two computations on one profile must not
    // overlap, nor may the curve control copy the rows meanwhile.
    void CalcChannelResponse(int ch, bool bypassed);
    // Recomputes the current output (and its linked partner) and hands the current output's
    // bands as shown, its handles and all eight curves to the curve control; currentBand is
    // the band the control shows as selected, -1 for none.
    void UpdateEqualizer(int currentBand);
    // The same refresh under a second name: forwards to UpdateEqualizer.
    void RefreshEqualizer(int currentBand);
    // Refreshes the 31 band rows for output ch (the current output): texts, sliders, enable
    // buttons; rows the output does not have are disabled and zeroed; frequency and Q edits
    // are enabled only in parametric mode.
    void UpdateEqEdit(int ch);

    // ---- Equaliser editing (equalizer_manager_eq_edit.cpp) ----
    // Every band edit works on the current output and, while linking is on, its partner; an
    // edit that leaves the band as the row and the curve show it (gain 0 when the band is
    // disabled or the output bypassed) stores, sends and refreshes nothing. Commands go
    // queued with scene 0 and source 0: dropped while queued mode is off.

    // "equalizer_eq" (cmd 0), "equalizer_hp" (1), "equalizer_lp" (2) from "equalizer",
    // index = the control's user data (the window does not call for a negative index).
    void EqualizerCallback(int index, int cmd);
    // "return" or "killfocus" on "eq_freq_%d", "eq_q_%d", "eq_gain_%d": takes the row's
    // three texts (an unreadable or out-of-range frequency falls back to the stored one; Q
    // and gain are clamped and shown as taken).
    void SetChEqEdit(int band);
    // "valuechanged" or "movevaluechanged" on "eq_slider_%d".
    void SetChEqSlider(int band);
    // "valuechangedup" (up true) or "valuechangeddown" (up false) on the band's frequency, Q
    // or gain edit: one step from the value the row shows, then SetChEqEdit. Nothing at the
    // limit in the step's direction.
    void SetEqFreqUp(int band, bool up);
    void SetEqQUp(int band, bool up);
    void SetEqGainUp(int band, bool up);
    // "click" on "pt_enable_%d": switches a band between its stored gain and 0 dB without
    // losing the stored gain.
    void OnEqEnable(int band);
    // The band edits' shared rules, with the values already read and held to their ranges:
    // band of the current output takes freqHz, q and gainDb. Nothing when the band already
    // shows them (unless evenUnchanged); otherwise a bypassed output's stored gains (and its
    // partner's) are zeroed and sent first, the band is stored enabled in the output and its
    // partner, "pt_enable_%d" and "btn_bypass" follow, each output's bypass byte follows its
    // gains (sent when it changes), the curves are refreshed and the band goes to the
    // device, the partner's after. False when nothing was done (also for a band the output
    // lacks or a value that is no finite number). Used by the band rows and the custom
    // equaliser (whose resets send every band).
    bool ApplyBandEdit(int band, int freqHz, float q, float gainDb, bool evenUnchanged = false);
    // The enable button's rule for band of the current output, shownGainDb being the gain
    // its row shows: an enabled band shown off 0 dB is sent at 0 dB and disabled, a disabled
    // one whose stored gain differs from it is enabled and sent again; the partner takes
    // the enable byte and is sent. The stored gain stays.
    void ToggleBandEnable(int band, float shownGainDb);
    // The frequency edits' step (see StepFreqLog in manager/edit_values.h). Any thread.
    static int StepFreqLog(int freqHz, bool up);
    // "btn_bypass" reads "${bypass_eq}" (true: the equaliser is active) or "${restore_eq}".
    void SetBypassButtonText(bool bypassText);

    // ---- Outputs, curve visibility, main volume (equalizer_manager_channels.cpp) ----

    // "click" on "ch_enable_%d" (and Init): makes output ch the one being edited and shows
    // its buttons, speaker, crossover, band rows, bypass text and curves.
    void SetCurChannelChange(int ch);
    // "selectchanged" on "ch_show_%d": whether output ch's curve is drawn.
    void SetChShow(int ch);
    // "valuechanged" or "movevaluechanged" on "slider_main_volume" (and Init): the edit
    // shows the step ("${off}" at 0), the profile stores it, the level is sent.
    void SetMainVolume();

    // ---- Crossover display (equalizer_manager_crossover.cpp) ----

    // Shows output ch's crossover in the six crossover controls; the odd slope items of a
    // half are shown exactly when its type is not Linkwitz-Riley. Sends nothing.
    void SetFreqDivider(int ch);

    // ---- Input source (equalizer_manager_input.cpp) ----

    // "itemselect" on "btn_input_source" (and Init): the selected source becomes the
    // profile's; the routing options show its masks (ShowInputRouting); sent to the device
    // only while "btnConnect" is selected (connected). No selection (or an index outside
    // 0 to 6) changes nothing.
    void SetInputSource();
    // The routing options of every output show source's masks, without "selectchanged":
    // options 3 to 6 shown (3 and 4 also enabled) for a six-input source, hidden (3 and 4
    // also disabled) for a two-input one; a source without inputs sets output 1's options
    // only. Runs after a source change, a file load and the mixer. A source outside 0 to 6
    // changes nothing.
    void ShowInputRouting(int source);

    // ---- Crossover edits (equalizer_manager_crossover_edit.cpp) ----
    // Each works on the current output and, while linking is on, its partner, and sends the
    // changed half of each (current output first) with Filter_Ctrl, queued: filter 2 the
    // high-pass, 1 the low-pass, with the half's stored frequency, slope and type.

    // "return" or "killfocus" on "hp_freq" / "lp_freq": the text read by the frequency rule
    // (an unreadable one is 0), held to 20 to 20000 Hz and to the other half (high-pass at
    // most the low-pass frequency, low-pass at least the high-pass one), shown as "%dHz".
    // Sent even when unchanged.
    void SetHpFreq();
    void SetLpFreq();
    // "valuechangedup" (up true) or "valuechangeddown" on "hp_freq" / "lp_freq": one
    // StepFreqLog step, stopping at the other half; nothing at 20000 Hz up or 20 Hz down.
    void SetHpFreqUp(bool up);
    void SetLpFreqUp(bool up);
    // "itemselect" on "hp_slop" / "lp_slop": the item index is the slope (0 off); the stored
    // slope again sends nothing.
    void SetHpSlope();
    void SetLpSlope();
    // "itemselect" on "hp_type" / "lp_type": the item index is the type 1 to 3; the stored
    // type again sends nothing. The half's odd slope items are hidden for Linkwitz-Riley.
    void SetHpType();
    void SetLpType();

    // ---- Trim, mute, phase, delay, main volume and mute (equalizer_manager_levels.cpp) ----
    // Commands go queued (dropped while queued mode is off), scene 0, source 0, one output
    // as both ends of the range. Trims travel as the attenuation 0 - gain. A linked partner
    // follows the trim; the subwoofer-left (22) and -right (23) outputs always share their
    // trim; mute, phase and delay never follow another output.

    // "valuechanged" or "movevaluechanged" on "slider_ch_volume_%d" (and the step keys):
    // output ch becomes the one edited when it is not; its edit shows "%ddB" ("${off}" at
    // -60 dB) and takes the focus; partner and subwoofer pair follow.
    void SetChVolume(int ch);
    // "return" or "killfocus" on "edit_ch_volume_%d": the whole dB of the text ("${off}" is
    // -60; an unreadable text 0), held to -60 to 0.
    void SetChVolumeEdit(int ch);
    // "valuechangedup" / "valuechangeddown" on "edit_ch_volume_%d": 1 dB, nothing at the end.
    void SetChVolumeUp(int ch, bool up);
    // "selectchanged" on "ch_mute_%d" / "ch_phase_%d".
    void SetChMute(int ch);
    void SetChPhase(int ch);
    // "valuechanged" or "movevaluechanged" on "slider_ch_delay_%d" (microseconds): the edit
    // shows the delay in the unit of "comb_ch_unit" and takes the focus.
    void SetChDelay(int ch);
    // "return" or "killfocus" on "edit_ch_delay_%d": the text in the selected unit (ms 0 to
    // 15, cm 0 to 519, in 0 to 204; no finite number reads as 0).
    void SetChDelayEdit(int ch);
    // "valuechangedup" / "valuechangeddown" on "edit_ch_delay_%d": 21 microseconds, nothing
    // at the end.
    void SetChDelayUp(int ch, bool up);
    // "itemselect" on "comb_ch_unit": every delay edit in the new unit.
    void SetChDelayUnit();
    // "setfocus" on "edit_ch_delay_%d" or "slider_ch_delay_%d": output ch's delay slider
    // shows in place of "control_empty_%d" and "input_456_%d"; every other one hides.
    void BeginDelayEdit(int ch);
    // "setfocus" on any other control: every delay slider hidden, the controls it replaces
    // shown.
    void ResetDelayEditors();
    // "return" or "killfocus" on "edit_main_volume": the step 0 to 40 ("${off}" is 0).
    void SetMainVolumeEdit();
    // "valuechangedup" / "valuechangeddown" on "edit_main_volume": one step.
    void SetMainVolumeUp(bool up);
    // "selectchanged" on "main_mute".
    void SetMainMute();
    // Handlers of controls that change nothing: "btn_channel_select" and "spk_delay_%d".
    void OnChannelSelect() {}
    void SetSpkDelayEdit(int /*ch*/) {}
    void SetSpkDelayFocus(int /*ch*/) {}
    void SetSpkDelayUp(int /*ch*/, bool /*up*/) {}

    // ---- An output re-sent, and options no layout offers (equalizer_manager_options.cpp) ----
    // The main window binds no control to these: each option handler takes the option whose
    // state it reads (a null option, like an output outside 0 to 7, does nothing). Commands
    // go queued (dropped while queued mode is off) with the live profile's scene byte.

    // Output ch to the device again as the model holds it: its trim, every band (a disabled
    // band at 0 dB, as the edits leave it on the device) with the profile's source byte,
    // then the low-pass and the high-pass half with their stored slopes. Changes nothing.
    void SendChannelConfig(int ch);
    // The automatic effect on or off as the option shows: its text "Auto On" or "Auto Off",
    // AUTO_ON_Ctrl with 1 or 0. The profile's autoEffect stays what the device last reported.
    void SetAutoEffect(DuiLib::COptionUI* option);
    // Set_Cmd_3C with 1 or 0 as the option shows.
    void SetCmd3C(DuiLib::COptionUI* option);
    // The input noise gate as the option shows: "${noise_open}" and a threshold of -60 dB, or
    // "${noise_close}" and -100 dB. The profile's noiseThreshold (the noise window's value)
    // stays.
    void SetNoiseGate(DuiLib::COptionUI* option);
    // Output ch's synchronise option: when it shows selected, every other output below the
    // profile's output count takes output ch's equaliser, crossover, bypass and trim (as a
    // link copy does), each is sent whole, and the display shows the current output again.
    void SetChSync(int ch, DuiLib::COptionUI* option);

    // ---- Roles, link, lock, bypass and resets (equalizer_manager_roles.cpp) ----
    // Questions go through the message sink and go ahead only when confirmed; without a sink
    // nothing is asked and nothing goes ahead. The lock and link commands carry scene 0.

    // A role item of the output menu (or the reset) for output o: its role, label, crossover
    // preset, type and filter commands, the speakers shown; the subwoofer pair shares o's
    // trim. An item that names no role changes nothing.
    void SetOutputValue(int output, const wchar_t* itemName);
    // "click" on "btn_reset_output": asks "${default}", "${cancel}" or "${emptied}"; gives
    // every output its default role or the empty one, unlocks, unlinks, resends all trims.
    void SetOutputReset();
    // "click" on "btn_lock_output": asks to lock or unlock; unlocking unlinks. The lock
    // command goes after every click.
    void SetOutpuLock();
    // "click" on "btn_link_output": links (asking the copy direction, then copying and
    // sending each receiving output's settings) or unlinks; linking locks, unlinking unlocks.
    void SetOutputLink();
    // "click" on "btn_bypass": asks to bypass the current output's equaliser (any band shown
    // off 0) or to restore stored gains; the partner takes the same byte.
    void SetOutputBypass();
    // "click" on "btn_arg_eq": asks to switch between graphic and parametric editing.
    void SetEqMode();
    // "click" on "btn_reset_eq": asks, then flattens the current output's bands (and its
    // partner's) to their default frequencies; the device's reset is followed by each
    // reset output's own bypass byte.
    void SetOutputEqReset();
    // "click" on "speaker_%d" (the number is the role): selects the speaker and makes each
    // output of that role the one edited.
    void SetSpeakerFocus(int speaker);
    // The two-choice box over parent through the message sink: First or Second for the
    // option chosen, None when closed or cancelled (and without a sink).
    MessageSink::Answer ShowMsgCheckBoxWnd(HWND parent, const wchar_t* title, const wchar_t* text,
                                           const wchar_t* options[2]);

    // ---- Connection, handshake and read-back (equalizer_manager_connection.cpp) ----
    // Connect opens the device, switches queued mode off, posts WM_SHOW_LOADING and starts
    // the read-back worker (ReadMcuValueThread), which asks the device for everything; the
    // replies' records reach the callbacks below on this thread, then the worker's end
    // notice (manager/manager_notices.h) reaches OnDeviceConnected, which switches queued
    // mode on. While a firmware update holds the device (sys_upg_status UPG_ENTER or
    // UPG_START) connecting, disconnecting and the plug notices do nothing.

    // The three looks of "btnConnect": red "${btn_disconnected}", red "${btn_connecting}",
    // white and selected "${btn_connected}".
    enum class ConnectLook { Disconnected, Connecting, Connected };
    void SetConnectLook(ConnectLook look);

    // "click" on "btnConnect" (true), start-up and arrival (false): disconnects an open
    // device (the button toggles), else opens one and starts the read-back (or, when a forced
    // update waits for the device to come back, continues that update). A device that cannot
    // be opened shows "${device_connect_fail}" only when showFailBox is set. A previous
    // read-back worker is joined first (it has been asked to stop).
    void Connect(bool showFailBox);
    // Closes the mixer and calibration windows, switches queued mode off, closes the device
    // (telling it that the PC leaves), gives "btnConnect" its disconnected look and sets the
    // live model to -1. A running read-back is asked to stop: its remaining requests and its
    // wait end at once and it posts only WM_CLOSE_LOADING. Does not wait for the worker.
    void Disconnect();
    // WM_DEVICE_CONNECTED: every output's curve, then for a device still open in normal mode
    // the connected look and queued mode on, a disconnect for a model other than 62 and
    // WM_FORCE_UPDATE for MCU firmware older than 1.6. The notice of a read-back that a later
    // Connect replaced changes nothing.
    void OnDeviceConnected();
    // WM_DEVICE_DISCONNECTED: Disconnect, and WM_CONNECT_FAIL: "${device_connect_fail}";
    // both ignored when they come from a read-back that a later Connect replaced.
    void OnReadBackDisconnected();
    void OnConnectFail();
    // The processor arrived (the main window has tested the path): connects unless a device
    // is open already.
    void DevicePlugin();
    // The processor was removed: disconnects and posts WM_DEVICE_PLUGOUT (not while a forced
    // update waits for the device's restart).
    void DevicePlugOut(const wchar_t* path);
    // WM_DEVICE_PLUGOUT: the notice "${device_plugout}", unless a device is open again.
    void OnPlugOutNotice();
    // Whether a read-back worker has been started and not yet joined.
    bool HasReadBackWorker() const { return mSession.HasReadBackWorker(); }

    // Body of the read-back worker: UIStatusInit, then the end notices by its result; after a
    // full read it waits 1000 ms (cut short by Disconnect) before WM_DEVICE_CONNECTED.
    static void ReadMcuValueThread(EqualizerManager* manager);

    // What UIStatusInit returns (manager/device_session.h).
    static constexpr int kReadBackDone = DeviceSession::kDone;        // read (or nothing to read: not model 62, boot mode)
    static constexpr int kNoHandshake = DeviceSession::kNoHandshake;  // the handshake got no reply, twice
    static constexpr int kNoReply = DeviceSession::kNoReply;          // a request got no reply, twice
    static constexpr int kDeviceGone = DeviceSession::kDeviceGone;    // a read failed: no device, or it has gone
    static constexpr int kStopped = DeviceSession::kStopped;          // Disconnect asked the read-back to stop
    // The handshake and, for a model-62 device in normal mode, the full read-back of the live
    // configuration (63 requests), all direct on the calling thread; a request whose reply
    // does not come within its time-out is sent once more. Any thread but the user-interface
    // thread (it waits for the device).
    int UIStatusInit();
    // The read-back of stored scene 1 to 10 into its scene profile (77 requests); true when
    // every request was answered (again with one repeat each). Worker threads.
    bool ReadSceneStatus(std::uint8_t scene);
    // The main volume and every output's trim edit written again (after a language switch).
    void UpdateAllVolumeEdit();

    // ---- Device value callbacks (equalizer_manager_replies.cpp) ----
    // The main window hands each decoded reply here: WM_DSP_VALUE, WM_MCU_VALUE,
    // WM_SCENE_VALUE and WM_KTV_VALUE with their wParam (the sub-command) and lParam. Each
    // callback owns the record lParam carries (device/reply_records.h) and frees it before it
    // returns, for the codes it ignores too. A DSP record of scene 0 changes the live profile
    // and its controls, of scene 1 to 10 that scene's profile alone. Device values are held
    // to the model's ranges (20 to 20000 Hz, Q 0.5 to 9, band gain -18 to +12 dB, delay 0 to
    // 15 ms, trim -60 to 0 dB, mix level 0 to 100, slope 0 to 8); a record naming an output,
    // scene, source, band or role outside its range changes nothing.
    void ReadDspValueCallback(WPARAM code, LPARAM value);
    void ReadMcuValueCallback(WPARAM code, LPARAM value);
    void ReadSenceValueCallback(WPARAM code, LPARAM value);
    void ReadKtvValueCallback(WPARAM code, LPARAM value);

    // Stored scene 1 to 10's profile; null for another number.
    Profile* GetSceneProfile(int scene);
    // Scene slot 0 to 9's name (kSceneNameUnits units, zero-filled; terminated only when
    // shorter); null for another index. The mask of the scenes the device holds.
    const char16_t* GetSceneName(int index) const;
    std::uint32_t GetFlashSceneValid() const { return mFlashSceneValid; }

    // ---- Factory reset and forced update (equalizer_manager_update.cpp) ----

    // Whether a firmware update holds the device: its update state is not idle (entering
    // update mode, transferring, finishing). Connect and Disconnect do nothing meanwhile
    // (only the removal notice closes a device that has gone mid-transfer), and the main
    // window neither closes nor restarts the program. Any thread.
    bool IsUpdateBusy() const { return mDevice.sys_upg_status.load() != UPG_IDLE; }
    // "option_item_reset_default": asks "${factory_default_tips}"; confirmed, posts
    // WM_SHOW_LOADING and starts the factory-reset worker (after joining an earlier one).
    void ResetMcuFactoryDefault();
    // The factory-reset worker: the reset, direct, then WM_DEVICE_REBOOT to the main window
    // with wParam 0 when the device acknowledged it (it restarts now), 1 when it refused or
    // stayed silent for 30 seconds.
    static void FactoryDefaultThread(EqualizerManager* manager);
    // WM_DEVICE_REBOOT, after the main window has closed the loading window: the notice
    // "${device_reboot}" (wParam 0) or "${factory_default_fail}" (any other).
    void OnDeviceReboot(WPARAM failed);
    // WM_FORCE_UPDATE: asks "${update_tips}" with the device's and the required firmware
    // versions; confirmed, writes the built-in images ("BIN" resources "IDR_MCU_BIN" and
    // "IDR_FLASH_BIN", unchanged) as MCU_UPG.bin and FLASH_UPG.bin into a new private
    // directory and runs the forced update window on them. When an image is missing or
    // empty or cannot be written whole, the box "File prepare error. error code %d" says
    // which (kPrepare... below) and nothing is left behind. The directory goes once the
    // window has closed. A finished update, or a window left unfinished with the device open
    // and queued mode off, is followed by the read-back.
    void ForceUpdate();
    // Runs the forced update window over parent for device and the two image paths (through
    // the dialog host); 1 when the sequence finished, 0 otherwise (also without a host).
    int ShowForceUpdateWnd(HWND parent, DspDevice* device, const wchar_t* mcuPath, const wchar_t* flashPath);
    // Whether the forced update window runs (its restarts are expected: no unplug notice,
    // and each reconnection continues the update instead of reading back).
    bool IsForceUpdating() const { return mForceUpdating != 0; }
    // The private directory of the forced update's images while its window runs, else
    // empty.
    const std::string& ForceUpdateDirectory() const { return mForceUpdateDir; }
    // Waits for the factory-reset worker (the destructor does too). The main window's
    // tear-down calls it before the manager and the device link go.
    void JoinFactoryResetWorker();

    // The image-preparation errors of ForceUpdate, shown in its box.
    static constexpr int kPrepareMcuMissing = 1;
    static constexpr int kPrepareMcuEmpty = 3;
    static constexpr int kPrepareMcuCreate = 5;
    static constexpr int kPrepareMcuWrite = 6;   // a short write, or the close failed
    static constexpr int kPrepareFlashMissing = 7;
    static constexpr int kPrepareFlashEmpty = 9;
    static constexpr int kPrepareFlashCreate = 11;
    static constexpr int kPrepareFlashWrite = 12;

    // ---- Input routing and the mixer (equalizer_manager_routing.cpp) ----
    // Commands go queued (dropped while queued mode is off) for the profile's source.

    // "selectchanged" on "option_ch_in1_%d" to "option_ch_in6_%d": input channel 1 to 6
    // feeds output o or not, as its option now shows. The output's mask goes to the device;
    // a path switched on whose level is 0 gets level 100, sent too. One body (SetChInput)
    // serves all six; an output outside 0 to 7, an input outside 1 to 6 or a profile
    // source outside 0 to 6 does nothing.
    void SetChInput1(int output) { SetChInput(1, output); }
    void SetChInput2(int output) { SetChInput(2, output); }
    void SetChInput3(int output) { SetChInput(3, output); }
    void SetChInput4(int output) { SetChInput(4, output); }
    void SetChInput5(int output) { SetChInput(5, output); }
    void SetChInput6(int output) { SetChInput(6, output); }
    void SetChInput(int input, int output);
    // "advance_item_mixer": the mixer window over the main window for the profile's source
    // (nothing, logged, for a source outside 0 to 6); afterwards the routing options show
    // what the mixer changed. Returns the window's result.
    int OpenMixer();
    // Runs the mixer window of source modally over parent through manager's dialog host: 0
    // cancelled or closed, 1 confirmed, 2 the third button; 0 without a host or for a
    // source outside 0 to 6. The window edits manager's live profile and sends its levels
    // and masks.
    static int ShowMixerWnd(HWND parent, int source, EqualizerManager* manager);

    // ---- Pop-up menus (equalizer_manager_menus.cpp) ----
    // Each opener destroys the menu *menu holds (every open menu window closes, the object
    // is deleted), opens a new one from its layout with its top-left corner at button's
    // bottom-left corner on the screen and stores it in *menu (null when it could not be
    // opened). The items' clicks reach hwnd's window as WM_MENU_CLICK (toolkit/menu_wnd.h).
    // checkInfo is the window's check table, which these menus do not use. A null button,
    // menu or pm opens nothing.

    // "click" on "btn_advance": only "advance_item_autocal" shown.
    void ShowAdvanceMenu(HWND hwnd, DuiLib::CControlUI* button, std::map<std::wstring, bool>* checkInfo,
                         DuiLib::CMenuWnd** menu, DuiLib::CPaintManagerUI* pm);
    // "click" on "ch_output_btn_%d": the speaker roles for output (SetSubMenu on each).
    void ShowOutputMenu(HWND hwnd, DuiLib::CControlUI* button, std::map<std::wstring, bool>* checkInfo,
                        DuiLib::CMenuWnd** menu, DuiLib::CPaintManagerUI* pm, int output);
    // "click" on "btn_option": "option_item_reset_default" disabled while no device is open.
    void ShowOptionMenu(HWND hwnd, DuiLib::CControlUI* button, std::map<std::wstring, bool>* checkInfo,
                        DuiLib::CMenuWnd** menu, DuiLib::CPaintManagerUI* pm);
    // "click" on "btn_scene": the device-scene and whole-device items disabled while no
    // device is open; the two scene-file items always enabled.
    void ShowSceneMenu(HWND hwnd, DuiLib::CControlUI* button, std::map<std::wstring, bool>* checkInfo,
                       DuiLib::CMenuWnd** menu, DuiLib::CPaintManagerUI* pm);
    // One role item of the output menu for output: the tick "right.png" (18 x 18) when
    // some output has the role, enabled exactly when output may take it. A null item or a
    // name of no role is left alone.
    void SetSubMenu(DuiLib::CMenuElementUI* item, const wchar_t* itemName, int output);

    // ---- The dialogs no menu offers (equalizer_manager_dialogs.cpp) ----

    // The custom-sound block that the custom-sound window edits and sends: zeroed at
    // construction, byte 0 filled from the live profile's autoEffect when the window opens.
    CsAutoBlock& GetCsAutoBlock() { return mCsAutoBlock; }
    // The main window's band rows, bypass text and curves shown again from the live profile,
    // after another window changed the current output's bands.
    void RefreshEqDisplay();

    // ---- Device scenes (equalizer_manager_scenes.cpp) ----
    // Scene k (1 to 10) is always row k - 1 of the scene list, name slot k - 1 and
    // mScenes[k - 1]. The scene list window (ui/scene_wnd.h, opened through the message
    // sink) asks its questions, writes the name slot and starts one operation at a time
    // through StartSceneWork while its loading window is modal. The three workers talk to the
    // device directly; each ends with WM_CLOSE_LOADING to the scene list, then WM_WORKER_DONE
    // to the main window.

    // "scene_item_load_scene", "scene_item_saveas_scene", "scene_item_delete_scene": the
    // scene list in its mode over parent; the window object is gone when they return.
    void LoadSenceConfigFromDSP(HWND parent);
    void SaveSenceConfigToDSP(HWND parent);
    void DeleteDSPSenceConfig(HWND parent);

    enum class SceneWork { Load, Save, Delete };
    // Starts the operation on scene 1 to 10 after joining the previous worker: the scene
    // becomes mSelectedScene, sceneWnd gets the acknowledgements and the closing
    // WM_CLOSE_LOADING (DspDevice::mSceneWnd), and a save sends name as the device keeps
    // it (KeptSceneName; its wire bytes in mSceneNameAnsi). False, with nothing started,
    // for a scene outside 1 to 10, no device open or a thread that cannot be started.
    bool StartSceneWork(SceneWork work, int scene, HWND sceneWnd, std::u16string_view name = {});
    // The name slot 0 to 9 written (at most 8 units, whole characters, zero-filled); an
    // index outside 0 to 9 changes nothing.
    void SetSceneName(int index, std::u16string_view name);
    // What the device keeps of a typed name: 8 units at most, through its 16 ANSI bytes.
    static std::u16string KeptSceneName(std::u16string_view typed);
    std::uint8_t GetSelectedScene() const { return mSelectedScene; }

    // How the last scene or file worker's requests ended, for the window its WM_CLOSE_LOADING
    // reaches: every request answered (NOT_READY counts as an answer), a request unanswered
    // twice, or the device closed or gone (also a stop at tear-down). Written by the worker
    // before that message.
    using WorkOutcome = DeviceSession::WorkOutcome;
    WorkOutcome LastWorkOutcome() const { return mSession.LastWorkOutcome(); }

    // Worker bodies. Load: queued mode off, ReadScene (s, 0), the full read-back (UIStatusInit);
    // save: SetSceneName (s, mSceneNameAnsi, 16), SaveScene (s, 0); delete: DeleteScene (s).
    // A request without reply is sent once more; a second silence or a closed device ends the
    // sequence.
    static void LoadSenceThread(EqualizerManager* manager);
    static void SaveSenceThread(EqualizerManager* manager);
    static void DeleteSenceThread(EqualizerManager* manager);

    // ---- Profile files (equalizer_manager_files.cpp) ----
    // The dialogs (platform/file_dialogs.h) open in the current directory with the file type
    // first; a cancelled one does nothing more. A load is sent and shown only when the reader
    // took the file; the workers run while the main window's loading window is modal.

    // "scene_item_load_file": reads a scene file into the live profile; with a device open
    // the worker SetCurSceneThread sends it, without one the display alone is refreshed.
    void LoadSenceConfigFromFile();
    // "scene_item_save_file": the live profile written to a scene file, and the result box.
    void SaveSenceConfigToFile();
    // "scene_item_load_whole": reads a whole-device file (live profile, ten scenes, names)
    // and starts SetWholeProfileThread. Without a device open nothing is read.
    void LoadWholeConfigFromFile();
    // "scene_item_save_whole": starts SaveWholeSceneThread, which reads the ten scenes and the
    // live settings back and writes the file only when every request was answered.
    void SaveWholeConfigToFile();
    // The path of the last whole-device dialog (whole: never cut).
    const std::wstring& WholeFilePath() const { return mWholeFilePath; }

    // Sends profile to the device's live settings, every command direct (scene 0, source 0):
    // main volume (6 - level), mute, each output's filters and bands, roles, trims, mutes,
    // phases, delays, bypasses, then the routing of sources 0 to 6. Worker threads. Returns
    // kReadBackDone, kNoReply, kDeviceGone or kStopped (the sequence ends at the first).
    int SetReadCurProfileToMCU(const Profile& profile);
    // Stores scenes 1 to 10 in the device, each with its own values (scene byte k, direct),
    // the routing of sources 0 to 6, then its name slot k - 1 and SaveScene (k, 1); then the
    // live profile queued, as SetReadCurProfileToMCU sends it. Worker threads; the same
    // results; nothing live is queued after a failure.
    int SetReadWholeProfileToMCU();
    // The main window's controls from the live profile, without sending anything: main
    // volume and mute, crossover and band rows, roles and speakers, trims, mutes, phases,
    // delays in the selected unit, the routing options of the profile's source, link and
    // lock (the partners by the link-partner rule), the current output activated, every
    // curve.
    void UpdateProfileUI();

    // Worker bodies: the scene-file upload, the whole-device upload (and its 20 s wait for the
    // device to store the scenes), the whole-device read-back and file.
    static void SetCurSceneThread(EqualizerManager* manager);
    static void SetWholeProfileThread(EqualizerManager* manager);
    static void SaveWholeSceneThread(EqualizerManager* manager);

    // ---- The scene and file workers' notices (manager/manager_notices.h) ----
    // WM_WORKER_SYNC: the worker has sent everything and its replies have been applied; the
    // display is refreshed (a scene load also switches queued mode on, only while the
    // connection it ran on is still the open one), or the whole-device save takes its file
    // text here. WM_WORKER_DONE: a failed worker's device is disconnected when still open
    // and its notice shown (none when the device has gone: the removal notice tells); the
    // whole-device save shows its result and then closes the loading window.
    void OnWorkerSync();
    void OnWorkerDone();
    // Whether a scene or file worker has been started and not yet joined; and the join (the
    // destructor and Connect join too).
    bool HasWorker() const { return mSession.HasWork(); }
    void JoinWorker() { mSession.JoinWork(); }

private:
    // ---- Helpers of the edits (equalizer_manager_eq_edit.cpp) ----
    int CurrentChannel() const;
    int BandCount(int ch) const;
    // The linked partner of output ch while linking is on, else -1.
    int LinkedPartner(int ch) const;
    bool IsBypassed(int ch) const;
    // A band's gain as the row and the curve show it: 0 when disabled or bypassed.
    float ShownGain(int ch, int band) const;
    // Whether freq, q and gain are the band as shown.
    bool IsShownBand(int ch, int band, int freq, float q, float gain) const;
    // The gain limits of a band's slider in dB (its range / 10, integer division).
    int GainMinDb(int band) const;
    int GainMaxDb(int band) const;
    void SendBand(int ch, int band, float gain);
    void SendBypass(int ch);
    void LeaveBypass(int ch, int partner);                 // R2
    int NewBypassState(int ch, int band, bool gainIsZero); // R3
    void StoreBypassState(int ch, int state);              // R4 for one output
    void StoreBand(int ch, int partner, int band, int freq, float q, float gain);
    // Where a band edit comes from: a row (edit, slider, step, the custom equaliser) or a
    // drag of the curve's band point. The two differ in when a gain counts as off and in
    // the order of the band and bypass commands (see ApplyBandEdit's body).
    enum class BandEditFrom { kRow, kCurve };
    bool ApplyBandEdit(BandEditFrom from, int band, int freqHz, float q, float gainDb, bool evenUnchanged);
    // The frequency a band's edit shows, falling back to the stored one when unreadable.
    int RowFrequency(int ch, int band) const;
    float RowQ(int ch, int band) const;

    // ---- Boxes through the message sink (equalizer_manager.cpp) ----
    // The notice and the question of manager/message_sink.h through this manager's sink.
    void ShowNotice(HWND owner, const wchar_t* text) const;
    bool AskQuestion(HWND owner, const wchar_t* text) const;

    // The scene list over parent in mode, through the dialog host (equalizer_manager_scenes.cpp).
    void ShowSceneList(HWND parent, DialogHost::SceneMode mode);

    // ---- Helpers of the binding (equalizer_manager.cpp) ----
    void SetComboItemHeights(DuiLib::CComboUI* combo);
    // Graphic (false) or parametric (true) equaliser mode on "btn_arg_eq" and the curve.
    void ShowEqMode(bool parametric);

    // ---- Helpers of the crossover, level and role edits (their files) ----
    // One crossover half of output ch to the device (filter 2 high-pass, 1 low-pass).
    void SendFilter(int ch, bool highPass);
    // The high-pass (true) or low-pass frequency edit's text taken over, and its step.
    void TakeCrossoverFreq(bool highPass);
    void StepCrossoverFreq(bool highPass, bool up);
    void TakeCrossoverSlope(bool highPass);
    void TakeCrossoverType(bool highPass);
    // Shows items 1, 3, 5, 7 of a slope list exactly when its half's type is not
    // Linkwitz-Riley.
    static void ShowOddSlopeItems(DuiLib::CComboUI* slopes, int type);
    void SendTrim(int ch);
    void SendDelay(int ch);
    // Output ch's trim shown: slider at sliderValue (tenths of a dB), edit "%ddB" of the
    // whole dB or "${off}" when the slider stands at its minimum.
    void ShowTrim(int ch, int sliderValue);
    // After output ch's trim changed: the partner (when linked) and the other subwoofer role
    // take the same slider value and gain; then the commands, ch's first.
    void FollowTrim(int ch, int sliderValue);
    // The delay edit's text of output ch in the unit selected in "comb_ch_unit".
    std::wstring DelayText(int ch) const;
    int DelayUnit() const;
    // Makes output ch the one edited through its button's click (or directly without it).
    void ActivateOutput(int ch);
    // The eight role buttons enabled or not.
    void EnableRoleButtons(bool enabled);
    // Linking off in the model and on "btn_link_output"; with send the device is told.
    void ClearLink(bool send);
    // Everything a link copy changed on output ch sent: bands (as shown), both crossover
    // halves, bypass, trim; and its trim controls and curve refreshed.
    void SendCopiedOutput(int ch);
    // The speaker buttons of the outputs' roles shown, every other one hidden.
    void ShowRoleSpeakers();
    // Whether the edit's text is the "${off}" the window shows.
    static bool ShowsOff(const DuiLib::CControlUI* edit);

    // ---- Helpers of the connection (equalizer_manager_connection.cpp) ----
    // One direct request through the session (sent again once when its reply does not come).
    int Ask(const std::function<bool(DspDevice&)>& request) { return mSession.Ask(request); }

    // Disconnect without its guard: the removal notice's (the device has gone).
    void CloseDevice();
    // Switches queued mode off, posts WM_SHOW_LOADING and starts the read-back worker (an
    // earlier one stopped and joined first; its notices still on their way are dropped).
    void StartReadBack();

    // ---- Helpers of the forced update (equalizer_manager_update.cpp) ----
    // Writes both built-in images into a new private directory (mForceUpdateDir and the two
    // paths set); 0, or the kPrepare... error with nothing left behind.
    int PrepareForceUpdateImages();
    // Removes the private directory and forgets the paths.
    void RemoveForceUpdateImages();

    // ---- Reply handlers by sub-command (equalizer_manager_replies.cpp) ----
    struct Replies;
    // Band b's row of the current output ch as stored (flat while the output is bypassed).
    void ShowBandRow(int ch, int b);

    // ---- The scene and file workers (equalizer_manager_scenes.cpp) ----
    using WorkKind = DeviceSession::WorkKind;
    // What the worker of an operation reads: the selected scene, the name to save, the
    // profiles, the names and the whole-device file's path.
    DeviceSession::WorkInputs WorkInputs() const;
    // Joins the previous worker and starts the operation kind on the open connection (the
    // session's worker); false when the thread cannot be started.
    bool StartWorker(WorkKind kind);
    // The notice a failed worker of kind shows; null for none.
    static const wchar_t* FailureNotice(WorkKind kind);
    // The refresh after a scene load: speakers, labels, curves.
    void RefreshAfterSceneLoad();
    // The whole-device save on the user-interface thread: the file text taken, the worker woken.
    void TakeWholeFileText();

    // ---- Fields, in the order of the records they mirror ----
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

    // Controls of the main window, bound by Init (null until then, or when absent).
    IEqualizerView* mEqualizer = nullptr;
    DuiLib::CSButtonUI* mBtnConnect = nullptr;
    DuiLib::CButtonUI* mBtnAdvance = nullptr;
    DuiLib::CComboUI* mBtnInputSource = nullptr;
    DuiLib::COptionUI* mChShow[kOutputCount] = {};
    DuiLib::CSButtonUI* mChEnable[kOutputCount] = {};
    DuiLib::CButtonUI* mChOutputBtn[kOutputCount] = {};
    DuiLib::CSliderUI* mSliderChVolume[kOutputCount] = {};
    DuiLib::CEditUI* mEditChVolume[kOutputCount] = {};
    DuiLib::COptionUI* mChMute[kOutputCount] = {};
    DuiLib::COptionUI* mChPhase[kOutputCount] = {};
    DuiLib::CSliderUI* mSliderChDelay[kOutputCount] = {};
    DuiLib::CLabelUI* mDelayLabel[kOutputCount] = {};
    DuiLib::CEditUI* mEditChDelay[kOutputCount] = {};
    DuiLib::CComboUI* mCombChUnit = nullptr;
    DuiLib::CControlUI* mControlEmpty[kOutputCount] = {};
    DuiLib::CControlUI* mChVolumeBg[kOutputCount] = {};
    DuiLib::COptionUI* mOptionChIn[kRoutingInputs][kOutputCount] = {};
    DuiLib::CControlUI* mInput123[kOutputCount] = {};
    DuiLib::CControlUI* mInput456[kOutputCount] = {};
    DuiLib::CEditUI* mEqFreq[kWideBandCount] = {};
    DuiLib::CEditUI* mEqQ[kWideBandCount] = {};
    DuiLib::CEditUI* mEqGain[kWideBandCount] = {};
    DuiLib::CSliderUI* mEqSlider[kWideBandCount] = {};
    DuiLib::CSButtonUI* mPtEnable[kWideBandCount] = {};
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

    std::uint8_t mForceUpdating = 0;
    // The forced update's image files and their private directory (whole paths: never cut).
    std::wstring mMcuImagePath;
    std::wstring mFlashImagePath;
    std::string mForceUpdateDir;

    // The device link, near the end: it goes early, so its worker has stopped before
    // anything it could reach.
    DspDevice mDevice;
    // After the device link, so that it goes before the link and every control and profile
    // its workers reach: the device sequences, the read-back worker, the scene and file
    // worker and the factory-reset worker.
    DeviceSession mSession{mDevice};
};
