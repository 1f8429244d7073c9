// DspDevice: the program's one link to the processor.
//
// It opens the processor's HID interface (through the HID seam, device/hid_backend.h),
// writes command reports, reads reply reports, runs their bytes through the frame parser
// (device/frame_parser.h) and dispatches complete frames to the reply decoders. It owns the
// command queue and the worker thread that sends queued commands, the firmware-update state
// and the window handles to which the decoders post.
//
// Every device command is one method (a "builder") that follows one convention:
//
//   - immediate: send the command, then read one reply report with the command's time-out,
//     both on the caller's thread; the reply is decoded and posted inside that read;
//   - queued (immediate false): in queued mode the command goes to the queue and the worker
//     sends it and reads its reply with a 10-second time-out; outside queued mode it is
//     dropped unsent.
//
// A builder is a few lines over the protected helpers below, e.g.
//
//     bool DspDevice::Mute_Ctrl(std::uint8_t mute, bool immediate) {
//         return SubmitByte(MCMD_DSP, DSP_SUB_MUTE, mute, immediate);  // a one-byte setter
//     }
//
//     bool DspDevice::CH_Lock_Ctrl(std::uint8_t scene, std::uint8_t lock, bool immediate) {
//         Payload p = MakePayload(2);
//         p[0] = scene;
//         p[1] = lock;
//         return Submit(MCMD_DSP, DSP_SUB_CH_LOCK, OP_SET, std::move(p), 2, immediate,
//                       READ_TIMEOUT_DEFAULT);
//     }
//
//     bool DspDevice::Hand_Connect() {
//         LogPrintfW(L"Hand_Connect\n");
//         return SendImmediate(MCMD_MCU, MCU_SUB_HANDSHAKE, OP_SET, nullptr, 0, READ_TIMEOUT_DEFAULT);
//     }
//
// Builders live in dsp_commands.cpp (and further files of command sets), decoders in
// dsp_replies.cpp. The groups, sub-commands (DSP_SUB_..., SCENE_SUB_..., MCU_SUB_...,
// KTV_SUB_..., IRC_SUB_...), update states (UPG_...) and results (UPG_RESULT_...,
// UPG_STEP_...) are named in device/dsp_protocol.h, whose head lists the places a new
// device parameter touches.
//
// Threads: one request and its reply are in flight at a time. One lock (the link lock)
// covers a send together with the read of its reply, for the worker and for direct callers
// alike; the HID handle, the receive ring and the parser are used only under it. Closing
// takes the same lock, so it waits for a read in progress on another thread, at the latest
// until that read's time-out. The lock is recursive, so a builder may run inside another
// hold of it (the goodbye inside CloseHIDDevice). The reply decoders run under the link
// lock, on the thread that reads; they must not send (a send there would start a request
// inside the read of another).
#pragma once

#include <readerwriterqueue/readerwriterqueue.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

#include "device/dsp_protocol.h"
#include "device/frame_parser.h"
#include "device/hid_backend.h"
#include "device/thread.h"
#include "platform/win_types.h"

namespace link_test {
class TestDevice;
}

// One queued command. The payload belongs to the command; the worker frees it after
// sending (or unsent when the device object goes).
struct McuCmd {
    std::uint8_t mcmd = 0;    // command group
    std::uint8_t subcmd = 0;  // sub-command
    std::uint8_t optype = 0;  // OP_SET or OP_GET
    std::unique_ptr<std::uint8_t[]> cmd_data;
    std::uint8_t len = 0;     // payload length
};

class DspDevice {
public:
    using Payload = std::unique_ptr<std::uint8_t[]>;

    static constexpr std::size_t kRxRingSize = 1024;
    static constexpr std::size_t kQueueCapacity = 256;
    static constexpr DWORD kQueuedReadTimeoutMs = READ_TIMEOUT_DEFAULT;
    static constexpr DWORD kWorkerIdleSleepMs = 5;

    // Builds the idle link (no device, queued mode off) and starts the worker thread.
    DspDevice();
    // Stops and joins the worker (it frees the commands still queued, unsent). Does not
    // close the device: the owner disconnects first.
    ~DspDevice();

    DspDevice(const DspDevice&) = delete;
    DspDevice& operator=(const DspDevice&) = delete;

    void SetModelConfig(std::uint8_t expectedModel, std::int32_t outputs, std::int32_t inputs,
                        std::int32_t trimHundredths, bool noiseToMainWnd);
    void SetHwnd(HWND hwnd);  // the main window, which receives most replies
    void SetForceUpgrade(std::uint8_t force);
    bool IsBootloaderUpgrade() const { return mUpgType == 3; }
    bool IsMcuUpgrade() const { return mUpgType == 2; }

    // Opens the first processor found. Returns nothing: test IsOpen afterwards. A device
    // whose string descriptors fail to read three or more times out of four is refused.
    // Does nothing when a device is already open.
    void OpenHIDDevice();
    // Closes the device if one is open, first telling it that the PC leaves when
    // sayGoodbye is true. Waits for a request in progress on another thread.
    void CloseHIDDevice(bool sayGoodbye);
    // The whole program's test for a connected device. Any thread.
    bool IsOpen() const { return mHidHandle.load(std::memory_order_acquire) != nullptr; }

    // Writes one command report. False when no device is open, when the payload does not
    // fit a report (more than 57 bytes) or when the write fails (the error is logged).
    bool SendCtrlCommand(std::uint8_t mcmd, std::uint8_t subcmd, std::uint8_t optype,
                         const std::uint8_t* payload, std::uint8_t len);
    // Reads one input report into buffer (at least 64 bytes; the link's own requests pass
    // its report buffer), waiting at most timeoutMs of program time, and runs its bytes
    // through the parser, which dispatches the complete frames. True when at least one byte was read;
    // false at the time-out, on a read error (an unplugged device) and with no device.
    bool ReadHIDData(std::uint8_t* buffer, std::uint32_t timeoutMs);

    // How the last read on the calling thread ended (ReadHIDData, and so the read of every
    // direct request): a report arrived, the time-out passed with nothing, or the read failed
    // (no device open, or the device has gone). Failed before the thread's first read.
    enum class ReadResult { Reply, TimedOut, Failed };
    static ReadResult LastReadResult();

    // Handshake replies decoded since construction (normal and boot mode alike). A handshake
    // is answered exactly when the count has moved since the request; a read that brought
    // another report leaves it. Any thread.
    std::uint32_t HandshakeCount() const { return mHandshakes.load(); }

    // Takes the local time into mTimeStamp and writes it to the log.
    void LogTimeStamp();

    // Queued mode: on, builders called with immediate false enqueue; off, they drop their
    // command. Commands already queued are sent either way.
    void EnableCmdQueue() { mQueueMode.store(1); }
    void DisableCmdQueue() { mQueueMode.store(0); }

    // --- firmware update ---
    // Image parsers (firmware_image.cpp). Each takes the file's full path and returns
    // UPG_RESULT_OK (the image is loaded), UPG_RESULT_NO_FILE (the file cannot be opened),
    // UPG_RESULT_BAD_IMAGE (size, kind, model or checksum) or UPG_RESULT_NO_DEVICE (no
    // device is open). A refused image leaves no buffer behind.
    std::int32_t MCUUpgParsingFile(const wchar_t* path);    // MCU image, update state UPG_ENTER
    std::int32_t MCUUpgBLParsingFile(const wchar_t* path);  // boot-loader image, UPG_ENTER
    std::int32_t ReadMcuImageFile(const wchar_t* path);     // into mMcuImage (kind must be 1)
    std::int32_t FlashUpgParsingFile(const wchar_t* path);  // DSP-flash image, UPG_START
    std::int32_t UpgFwParsingFile(const wchar_t* path);     // merged file; no path reaches it
    // The update engine (upgrade.cpp), driven by one worker thread while queued mode is
    // off. UpgradeStart: UPG_RESULT_OK (the update has started), UPG_RESULT_NO_FILE,
    // UPG_RESULT_BAD_IMAGE (name or contents), UPG_RESULT_NO_DEVICE (before or after the
    // reconnect) or UPG_RESULT_NOT_READY (the device did not acknowledge update mode, or
    // refused or never answered the start).
    // Every failed start leaves the state idle and no image buffer behind.
    std::int32_t UpgradeStart(const wchar_t* path);
    // One piece of work: send one block, pause, or read one acknowledgement (waiting at
    // most until the block's acknowledgement time-out). 0 to 100 the progress,
    // UPG_STEP_DONE (the finish command was written) or UPG_STEP_FAILED; the image buffers
    // are freed at either.
    std::uint8_t UpgradeStep();
    std::int32_t StartMcuUpgrade();         // UPG_RESULT_OK, or UPG_RESULT_NOT_READY
    std::int32_t StartBootloaderUpgrade();  // the same; a refusal leaves the state UPG_FAIL
    std::int32_t StartFlashUpgrade();
    std::uint8_t UpgradeProgress() const;   // 0 to 100 for the image in hand
    // How long a block, the enter-mode and the start command wait for their
    // acknowledgement; a NOT_READY starts a block's wait again.
    static constexpr DWORD kUpgAckTimeoutMs = READ_TIMEOUT_DEFAULT;
    static constexpr DWORD kUpgReopenWaitMs = 8000;   // the device restarts into its boot loader
    static constexpr int kUpgReopenTries = 10;
    static constexpr DWORD kUpgReopenPauseMs = 500;
    static constexpr DWORD kUpgIdleStepMs = 10;       // a step with nothing to do sleeps this long

    // --- commands (dsp_commands.cpp) ---
    // Tells the device that the PC arrives (1) or leaves (0). No reply is read.
    void PC_Connect(std::uint8_t on);

    // --- DSP commands ---
    // Group 1 (MCMD_DSP), the audio parameters (dsp_commands.cpp). scene: 0 the live
    // configuration, 1 to 10 a stored scene; source: the input source 0 to 6; channels
    // are 0-based outputs. A range ch_x..ch_y is inclusive and its value array holds
    // entry i for channel ch_x + i; when ch_y is below ch_x only the four header bytes go. A range,
    // pair or list whose payload would pass 40 bytes is refused: logged, nothing sent.
    // Setters with `immediate` send and read the acknowledgement at once, or go to the
    // queue (dropped while queued mode is off). They return Submit's result: true when an
    // immediate command's reply report arrived; false for a queued command, a refused
    // argument, a time-out or a failed read. Gets are direct and return true when a
    // reply report arrived; the reply is posted before they return.
    bool Get_Source_Config();
    bool Source_Switch_Ctrl(std::uint8_t source, bool immediate);  // the device's code 0x51 to 0x57
    bool Get_Source();
    bool Main_Volume_Ctrl(float value, bool immediate);             // sent as a signed whole dB
    bool Get_Main_Volume();
    bool Subwoofer_Volume_Ctrl(std::uint8_t value, bool immediate);
    bool Get_Subwoofer_Volume();
    bool Mute_Ctrl(std::uint8_t mute, bool immediate);
    bool Get_Mute();
    // iFilter: kHighPass or kLowPass. slope: the filter order, 0 off.
    bool Filter_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch, std::uint8_t iFilter,
                     std::uint16_t freq, std::uint8_t slope, std::uint8_t type, bool immediate);
    bool Get_Filter(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y);
    bool EQ_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch, std::uint8_t band, std::uint16_t freq,
                 float q, float gain, bool immediate);
    bool Get_EQ(std::uint8_t scene, std::uint8_t source, std::uint8_t ch, std::uint8_t band, std::uint8_t band_end);
    bool Delay_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y, const float* ms,
                    bool immediate);
    bool Get_Delay(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y);
    bool Trim_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y, const float* dB,
                   bool immediate);
    bool Get_Trim(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y);
    bool Mute_Ch_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                      const std::uint8_t* mute, bool immediate);
    bool Get_Mute_Ch(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y);
    bool Phase_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                    const std::uint8_t* phase, bool immediate);
    bool Get_Phase(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y);
    // inputMask: per output the inputs that feed it, bit 0 input 1.
    bool Mix_Ch_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                     const std::int32_t* inputMask, bool immediate);
    bool Get_Mix_Ch(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y);
    bool Remap_Ch_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t outCh, const std::uint8_t* inputs,
                       std::uint8_t count, bool immediate);
    bool Get_Remap_Ch(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y);
    bool CH_Type_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                      const std::uint8_t* types, bool immediate);
    bool Get_CH_Type(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y);
    // pairs: count (from, to) byte pairs.
    bool CH_Link_Ctrl(std::uint8_t scene, std::uint8_t link, std::uint8_t count, const std::uint8_t* pairs,
                      bool immediate);
    bool Get_CH_Link(std::uint8_t scene);
    bool CH_Lock_Ctrl(std::uint8_t scene, std::uint8_t lock, bool immediate);
    bool Get_CH_Lock(std::uint8_t scene);
    // The channel is only logged: the device takes the bypass for the whole scene and source.
    bool DSP_Bypass_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t channel, std::uint8_t bypass,
                         bool immediate);
    bool Get_All_Bypass(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y);
    // At most 7 channels; more are refused.
    bool PEQ_Reset_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t count, const std::uint8_t* channels,
                        bool immediate);
    bool Get_PEQ_Reset(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y);
    bool PEQ_Bypass_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                         const std::uint8_t* bypass, bool immediate);
    bool Get_PEQ_Bypass(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y);
    bool CH_Trim_Link_Ctrl(std::uint8_t scene, std::uint8_t link, std::uint8_t count, const std::uint8_t* pairs,
                           bool immediate);
    bool Get_CH_Trim_Link(std::uint8_t scene);
    bool CH_Delay_Link_Ctrl(std::uint8_t scene, std::uint8_t link, std::uint8_t count, const std::uint8_t* pairs,
                            bool immediate);
    bool Get_CH_Delay_Link(std::uint8_t scene);
    bool Sel_Remote_CH_Ctrl(std::uint16_t value, bool immediate);
    bool Get_Sel_Remote_CH();
    bool Set_Cmd_33(std::uint8_t value, bool immediate);
    bool Solo_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                   const std::uint8_t* solo, bool immediate);
    bool Get_Ch_Solo(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y);
    bool Speaker_Config_Ctrl(std::uint8_t value, bool immediate);
    bool Get_Speaker_Config();
    bool Mix_Type_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t type, bool immediate);
    bool Get_Mix_Type(std::uint8_t scene, std::uint8_t source);
    bool HPF_Q_Fact_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                         const std::uint8_t* modes, bool immediate);
    bool Get_HPF_Q_Fact_Mode(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y);
    bool LPF_Q_Fact_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                         const std::uint8_t* modes, bool immediate);
    bool Get_LPF_Q_Fact_Mode(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y);
    void Factory_Preset_Ctrl(std::uint8_t mode);  // direct, 1-second read
    bool Get_Factory_Preset();
    void Setup_Mode_Ctrl(std::uint8_t mode);      // direct, 1-second read
    bool Get_Setup_Mode();
    bool AUTO_ON_Ctrl(std::uint8_t scene, std::uint8_t on, bool immediate);
    bool Get_AUTO_ON();
    bool Set_Cmd_3C(std::uint8_t scene, std::uint8_t value, bool immediate);
    bool CS_Auto_Ctrl(const std::uint8_t* block, bool immediate);  // block: kCsAutoBlockSize bytes, copied
    // One output's compressor; each pointer names that output's value (element 0 is read).
    // noise and knee in dB, attack and release in ms.
    bool Compressor_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch, const std::uint8_t* bypass,
                         const float* noise, const float* ratio, const std::int32_t* attack,
                         const std::int32_t* release, const float* knee, bool immediate);
    bool Get_Compressor(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y);
    static constexpr std::size_t kCsAutoBlockSize = 52;
    static constexpr std::size_t kMaxRangePayload = 40;  // range, pair and list commands

    // --- end of DSP commands ---

    // --- scene, system, karaoke and calibration commands ---
    // Groups 2, 3 and 7 (mcu_commands.cpp) and the calibration and input-channel commands
    // of group 1 (irc_commands.cpp). Direct builders return the read's result (true when a
    // reply report arrived), those without a read the send's result; queued builders take
    // `immediate` (syncMode for the calibration) last. Arguments that would not fit one
    // command report are refused with a log line and nothing is sent.

    // Group 2 (MCMD_SCENE): scenes (1 to 10) and the DSP-flash update.
    bool Flash_Upg_Start_Ctrl(std::uint8_t h0, std::uint8_t h1, std::uint8_t h2, std::uint8_t h3);
    bool Flash_Upg_Data_Ctrl(std::uint32_t offset, const std::uint8_t* data, std::uint8_t count);  // <= 50, no read
    bool SaveScene(std::uint8_t scene, std::uint8_t immediately);
    bool ReadScene(std::uint8_t from, std::uint8_t to);
    bool DeleteScene(std::uint8_t scene);
    bool SetSceneName(std::uint8_t scene, const char* name, std::uint8_t len);  // len <= 28, ANSI bytes
    bool Get_Scene_Name(std::uint8_t scene);
    bool SetSceneProfile(std::uint8_t scene, std::uint16_t start, const std::uint8_t* data, std::uint8_t len);  // <= 53
    bool GetSceneProfile(std::uint8_t scene, std::uint16_t start, std::uint8_t len);
    bool Get_Scene_0D(std::uint8_t scene);
    bool Get_Current_Scene();
    bool Get_Scene_Valid();

    // Group 3 (MCMD_MCU): the microcontroller. Hand_Connect's reply sets mcu_is_normal_mode and mModel.
    bool MCU_Enter_Upg_Mode();
    bool MCU_Upg_Start_Ctrl(std::uint8_t h0, std::uint8_t h1, std::uint8_t h2, std::uint8_t h3);
    bool Hand_Connect();
    bool Get_Flash_Version();
    bool Get_Bootloader_Version();
    bool SetPWD(const char* pwd, std::uint8_t len, const char* note, std::uint8_t noteLen);  // len + noteLen <= 38
    bool Get_PWD();
    bool Get_MCU_41(bool immediate);
    bool MCU_Reboot_Ctrl();
    // Waits up to 30 s for the acknowledgement; true only when the device answered READY
    // (it then restores its factory settings and restarts).
    bool MCU_Factory_Default_Ctrl();
    void Set_Power_Off_Time(std::uint16_t ms, bool immediate);
    bool Get_Delay_Power_Off_Time();
    bool MCU_BL_Enter_Upg_Mode();
    bool MCU_BL_Upg_Start_Ctrl(std::uint8_t h0, std::uint8_t h1, std::uint8_t h2, std::uint8_t h3);

    // Group 7 (MCMD_KTV): karaoke effects. Bass and treble gains are signed bytes.
    void KTV_Mic_Vol_Ctrl(std::uint8_t value, bool immediate);
    void KTV_Music_Vol_Ctrl(std::uint8_t value, bool immediate);
    void KTV_Howling_Ctrl(std::uint8_t value, bool immediate);
    void KTV_Echo_Level_Ctrl(std::uint8_t value, bool immediate);
    void KTV_Echo_Delay_Ctrl(std::uint16_t delay, bool immediate);
    void KTV_Reverb_Level_Ctrl(std::uint8_t value, bool immediate);
    void KTV_Reverb_Time_Ctrl(std::uint8_t value, bool immediate);
    void KTV_Voice_Changer_Ctrl(std::uint8_t value, bool immediate);
    void KTV_Bass_Gain_Ctrl(std::uint8_t value, bool immediate);
    void KTV_Treble_Gain_Ctrl(std::uint8_t value, bool immediate);
    bool Get_KTV_Mic_Vol();
    bool Get_KTV_Music_Vol();
    bool Get_KTV_Howling();
    bool Get_KTV_Echo_Level();
    bool Get_KTV_Echo_Delay();
    bool Get_KTV_Reverb_Level();
    bool Get_KTV_Reverb_Time();
    bool Get_KTV_Voice_Changer();
    bool Get_KTV_Bass_Gain();
    bool Get_KTV_Treble_Gain();

    // Group 1, room calibration (IRC_SUB_...): on 1 start, 0 stop, 2 apply, 3 cancel;
    // ircch a bit mask of outputs. Channels are outputs, bands 0 to 10, spectrum points 0
    // to 120.
    void IRC_Ctrl(std::uint8_t on, std::uint16_t ircch, std::uint8_t irc_eqmode, bool syncMode);
    bool IRC_Get();
    bool IRC_Get_Distance(std::uint8_t ch, std::uint8_t ch_end);
    bool IRC_Get_Trim(std::uint8_t ch, std::uint8_t ch_end);
    bool IRC_Get_EQ(std::uint8_t ch, std::uint8_t band, std::uint8_t band_end);
    bool IRC_Get_Spk_Size(std::uint8_t ch, std::uint8_t ch_end);
    bool IRC_Get_Spk_Phase(std::uint8_t ch, std::uint8_t ch_end);
    bool IRC_Get_Spk_Level(std::uint8_t ch, std::uint8_t ch_end);
    bool IRC_Get_Spectrum(std::uint8_t ch, std::uint8_t band, std::uint8_t band_end);
    bool IRC_Get_Noise_Level(std::uint8_t ch, std::uint8_t ch_end);
    bool IRC_Get_RTA();
    void IRC_Set_Test_Mic(std::uint8_t on, bool syncMode);
    void IRC_Sel_Test_Module(std::uint8_t module, bool syncMode);

    // Group 1, input channels. Value arrays hold entry i for the range's first channel + i
    // (Input_EQ_Ctrl: for band + i, at most 8 bands). Ranges carry at most 36 inputs, the
    // mix levels at most 35 outputs or inputs.
    void Input_Trim_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                         const std::uint8_t* gain, bool immediate);
    void Mute_Input_Ch_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                            const std::uint8_t* mute, bool immediate);
    void Input_Phase_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                          const std::uint8_t* phase, bool immediate);
    bool Get_Input_Trim(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y);
    bool Get_Mute_Input_Ch(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y);
    bool Get_Input_Phase(std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y);
    void Input_EQ_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t ch, std::uint8_t band,
                       std::uint8_t band_end, const std::int32_t* freq, const float* q, const float* gain,
                       bool immediate);
    bool Get_Input_EQ(std::uint8_t scene, std::uint8_t source, std::uint8_t ch, std::uint8_t band,
                      std::uint8_t band_end);
    void Input_Mix_Trim_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t in_ch, std::uint8_t out_x,
                             std::uint8_t out_y, const std::uint8_t* trims, bool immediate);
    bool Get_Input_Mix_CH_Trim(std::uint8_t scene, std::uint8_t source, std::uint8_t in_ch, std::uint8_t out_x,
                               std::uint8_t out_y);
    void Input_Ch_Threshold_Ctrl(std::int8_t threshold, bool immediate);
    bool Get_Input_Threshold(std::uint8_t scene, std::uint8_t source, bool immediate);
    bool Get_Input_Noise(std::uint8_t ch_x, std::uint8_t ch_y, bool immediate);
    void Input_Mix_Trim_Out_Ctrl(std::uint8_t scene, std::uint8_t source, std::uint8_t in_x, std::uint8_t in_y,
                                 std::uint8_t out_ch, const std::uint8_t* trims, bool immediate);

    // --- end of scene, system, karaoke and calibration commands ---

    // --- fields that other layers read or write ---
    // Window handles that receive decoded replies; null until set. The dialogs write the
    // last three directly.
    std::atomic<HWND> mMainWnd{nullptr};
    std::atomic<HWND> mSceneWnd{nullptr};
    std::atomic<HWND> mIrcWnd{nullptr};
    std::atomic<HWND> mNoiseWnd{nullptr};
    std::atomic<std::uint8_t> mQueueMode{0};  // queued mode (EnableCmdQueue, DisableCmdQueue)
    std::atomic<std::int32_t> mModel{-1};     // model byte of the last good handshake
    std::int32_t mOutputNum = 0;              // configured by SetModelConfig
    std::int32_t mInputNum = 0;
    std::atomic<std::int32_t> WRITE_ROPRT{0}; // 1 while a report is being written
    std::atomic<std::uint8_t> mcu_is_normal_mode{0};  // handshake: 1 normal mode, 0 boot mode
    std::atomic<std::int32_t> sys_upg_status{UPG_IDLE};  // the update state, UPG_...

    // What the parser has seen since construction, for diagnostics and tests.
    struct RxStats {
        std::uint32_t dispatched = 0;   // good frames handed to DispatchFrame
        std::uint32_t badChecksum = 0;
        std::uint32_t overlong = 0;     // 60 body bytes without an end
        std::uint32_t tooShort = 0;     // good checksum but L below 3
        std::uint32_t ringOverflow = 0; // bytes dropped by PushRxByte
    };
    RxStats RxStatistics() const;

protected:
    // --- helpers for the command builders ---

    // A zero-filled heap payload of n bytes (at least one byte is allocated).
    static Payload MakePayload(std::size_t n);

    // Immediate request: under the link lock, send the command and read one reply report
    // into mInReport with timeoutMs (the read happens whatever the send returned). Returns
    // the read's result: true when a reply report arrived. payload may be null for len 0;
    // it stays the caller's.
    bool SendImmediate(std::uint8_t group, std::uint8_t subcmd, std::uint8_t optype, const std::uint8_t* payload,
                       std::uint8_t len, DWORD timeoutMs);
    // Send without reading a reply (the goodbye, update data blocks). Returns the send's
    // result. The reply, if any, waits for the next read.
    bool SendNoReply(std::uint8_t group, std::uint8_t subcmd, std::uint8_t optype, const std::uint8_t* payload,
                     std::uint8_t len);
    // Queued request: in queued mode the command and its payload go to the queue; otherwise
    // the payload is freed and nothing is sent. Never waits for the device. payload may be
    // null for len 0.
    void Enqueue(std::uint8_t group, std::uint8_t subcmd, std::uint8_t optype, Payload payload, std::uint8_t len);
    // For builders with the `immediate` argument: SendImmediate (returning its result) or
    // Enqueue (returning false).
    bool Submit(std::uint8_t group, std::uint8_t subcmd, std::uint8_t optype, Payload payload, std::uint8_t len,
                bool immediate, DWORD timeoutMs);
    // Submit of a setter whose payload is the one byte value (OP_SET, the default time-out).
    bool SubmitByte(std::uint8_t group, std::uint8_t subcmd, std::uint8_t value, bool immediate);

    // The link lock, for code that uses the ring or the parser outside ReadHIDData (the
    // update engine). Callers other than the worker go first: the worker lets a waiting
    // caller have the link before its next queued command, so a direct request or a close
    // waits for at most the one request in progress.
    std::unique_lock<std::recursive_mutex> LockLink();
    // Empties the receive ring (both indices 0). Takes the link lock.
    void ResetRxRing();
    // Runs one byte still waiting in the ring through the parser; false when none waits.
    // Takes the link lock.
    bool ParsePendingRxByte();

private:
    friend class link_test::TestDevice;  // the tests' peer: reaches the state below

    // Receive ring and parser. ReadHIDData calls them under the link lock; other callers
    // must hold it too (LockLink) or be the only thread using the link.
    void PushRxByte(std::uint8_t byte);  // drops the byte when the ring holds 1023 unread
    void DrainRxRing();                  // parses while bytes wait and the device is open
    // One parser step; dispatches a complete frame with a good checksum. Frames shorter
    // than sub-command and operation type (L below 3) are dropped.
    std::uint8_t ParseRxByte(std::uint8_t state, std::uint8_t byte, std::uint8_t& len, std::uint8_t& group,
                             std::uint8_t* body);
    // Hands a frame to the decoder of its group; other groups are ignored.
    void DispatchFrame(std::uint8_t len, std::uint8_t group, const std::uint8_t* body);

    // The worker: sends queued commands one at a time and reads each reply.
    static void McuCmdThread(DspDevice* device);

    // Decoder of the calibration replies (irc_replies.cpp): group 1, IRC_SUB_STATUS to
    // IRC_SUB_NOISE_LEVEL, posted to mIrcWnd as WM_IRC_VALUE. OnDspResponse calls it first
    // for every group-1 frame and stops when it returns true (the frame was a calibration
    // reply, decoded or dropped).
    bool OnIrcResponse(std::uint8_t len, const std::uint8_t* body);

    // --- the update engine's steps (upgrade.cpp) ---
    bool UpgSendEnterMode(bool bootloader);  // true unless the device answered NOT_READY
    std::int32_t UpgSendStart(std::uint8_t group, std::uint8_t subcmd, const std::uint8_t* header);
    // Reads reports until done() holds, the device answered NOT_READY to (group, subcmd),
    // or timeoutMs of program time have passed since start. False on NOT_READY.
    template <class Done>
    bool UpgAwait(std::uint8_t group, std::uint8_t subcmd, DWORD start, DWORD timeoutMs, Done done);
    bool UpgReportHasAck(std::uint8_t group, std::uint8_t subcmd, std::uint8_t& code) const;
    void UpgReleaseImages();
    void UpgResetReceive();  // empties the ring and restarts the parser
    std::uint8_t UpgStepSendBlock();
    std::uint8_t UpgStepReadAck();
    std::uint8_t UpgFail();  // state UPG_FAIL, step 3; returns the progress

    // The shared forms of the DSP range and pair setters (dsp_commands.cpp).
    bool SendByteRange(std::uint8_t subcmd, const wchar_t* name, const wchar_t* line, bool fromZero,
                       std::uint8_t scene, std::uint8_t source, std::uint8_t ch_x, std::uint8_t ch_y,
                       const std::uint8_t* values, bool immediate);
    bool SendPairs(std::uint8_t subcmd, const wchar_t* name, std::uint8_t scene, std::uint8_t link,
                   std::uint8_t count, const std::uint8_t* pairs, bool immediate);

    // --- the link's own state ---
    std::atomic<std::uint8_t> mThreadRun{1};  // the worker loops while non-zero
    std::int32_t mTrimHundredths = 0;         // trim wire form: 0 one signed byte per channel
    std::int32_t mNoiseToMainWnd = 0;         // input-noise replies go to mMainWnd
    moodycamel::ReaderWriterQueue<McuCmd> mCmdQueue{kQueueCapacity};
    std::uint32_t mRxWriteIndex = 0;          // link lock
    std::uint32_t mRxReadIndex = 0;           // link lock
    std::uint8_t mRxRing[kRxRingSize] = {};   // link lock
    std::unique_ptr<std::uint8_t[]> mInReport;  // 65 bytes; every reply report is read into it
    frame::RxFrame mRxFrame;                  // link lock
    SYSTEMTIME mTimeStamp = {};               // under mTimeStampLock
    std::atomic<hid::Device*> mHidHandle{nullptr};  // written under the link lock
    std::atomic<std::int32_t> mBytesRead{0};  // bytes of the last report read; 0 after a failed read
    std::atomic<std::int32_t> mReadBusy{0};   // 1 while ReadHIDData runs
    std::atomic<std::uint8_t> mBootloaderVersion{0};
    std::atomic<std::uint32_t> mHandshakes{0};  // handshake replies decoded (HandshakeCount)

    // --- the update engine's state (used on its worker thread) ---
    std::uint8_t mUpgPacket[128] = {};
    std::uint32_t mMcuDataLen = 0;
    std::uint32_t mDspDataLen = 0;
    std::uint32_t mMcuRemaining = 0;
    std::uint32_t mDspSent = 0;
    std::atomic<std::int16_t> mUpgStep{0};
    std::FILE* mUpgFile = nullptr;
    std::unique_ptr<std::uint8_t[]> mMergedBuf;
    std::unique_ptr<std::uint8_t[]> mMcuImage;
    std::unique_ptr<std::uint8_t[]> mDspImage;
    std::uint8_t mUpgType = 0;                // 1 DSP flash (or merged), 2 MCU, 3 bootloader
    std::uint8_t mExpectedModel = 0;
    std::uint8_t mFileModel = 0;
    std::uint8_t mFileKind = 0;
    std::uint8_t mMergedHead[2] = {};
    std::uint8_t mMcuHeader[4] = {};
    std::uint8_t mDspHeader[4] = {};
    std::uint8_t mForceUpgrade = 0;
    DWORD mUpgAckSince = 0;  // when the block in hand was sent (or last answered NOT_READY)

    // The same operations with the link lock already held.
    bool SendLocked(std::uint8_t mcmd, std::uint8_t subcmd, std::uint8_t optype, const std::uint8_t* payload,
                    std::uint8_t len);
    bool ReadLocked(std::uint8_t* buffer, std::uint32_t timeoutMs);
    void ParseOneLocked();
    static void LogQueuedCommand(const McuCmd& cmd);
    // The worker's side of the queue. It takes mEnqueueLock for the moment of the dequeue
    // only (never while it talks to the device), which orders the queue's slots between
    // whichever thread produced them and the worker.
    bool TakeQueuedCommand(McuCmd& cmd);
    // The worker's way to the link lock: after every caller that is waiting for it.
    std::unique_lock<std::recursive_mutex> LockLinkForWorker();

    // Reply decoders, one per command group (dsp_replies.cpp). Called with the frame's L
    // and body (L-1 bytes: sub-command, operation type, values; L is at least 3).
    void OnDspResponse(std::uint8_t len, const std::uint8_t* body);
    void OnSceneResponse(std::uint8_t len, const std::uint8_t* body);
    void OnMcuResponse(std::uint8_t len, const std::uint8_t* body);
    void OnKtvResponse(std::uint8_t len, const std::uint8_t* body);

    std::recursive_mutex mLinkLock;  // one request and its reply; the handle, ring and parser
    std::atomic<int> mLinkWaiters{0};  // callers other than the worker waiting for mLinkLock
    std::mutex mEnqueueLock;       // the queue's producers take turns; held for a copy only
    std::mutex mTimeStampLock;
    hid::Backend* mBackend = nullptr;  // the backend that opened mHidHandle; link lock
    frame::LogMask mRxLogMask;         // link lock
    struct {
        std::atomic<std::uint32_t> dispatched{0}, badChecksum{0}, overlong{0}, tooShort{0}, ringOverflow{0};
    } mRxStats;

    std::unique_ptr<Thread> mThread;  // the worker; started last by the constructor
};
