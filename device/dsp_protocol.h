// The processor's wire vocabulary: command groups, operation types, acknowledgement codes,
// firmware-update states, and the window messages through which decoded replies reach the
// windows. Shared by the device link, its command builders and reply decoders, and the
// windows that receive the replies.
//
// A new device parameter touches, in order:
//   1. here: its sub-command (and any value names);
//   2. device/dsp_device.h and the group's command file (dsp_commands.cpp, mcu_commands.cpp,
//      irc_commands.cpp): its setter and getter, with a case in tests/device's command table;
//   3. its reply: the record (dsp_records.h or a sibling), its row in reply_records.h and
//      the decoder (dsp_replies.cpp or a sibling), tested in tests/device;
//   4. the virtual processor: the state (sim/processor_state.h) and the answer
//      (sim/processor_dsp.cpp or processor_model.cpp), so every test can drive it;
//   5. the model: its field in manager/profile.h and its place in manager/profile_json.cpp's
//      files (writer and checked reader), tested in tests/manager;
//   6. the manager: the read-back and scene-upload request tables (manager/device_session.cpp)
//      and the reply handler (equalizer_manager_replies.cpp);
//   7. the control: its binding and handler in the manager and its route in the main
//      window's notifications, tested in tests/manager_ui and tests/e2e.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

// Command groups (frame byte 3).
constexpr std::uint8_t MCMD_DSP = 1;    // DSP parameters
constexpr std::uint8_t MCMD_SCENE = 2;  // scenes stored in the device, DSP-flash update
constexpr std::uint8_t MCMD_MCU = 3;    // handshake, versions, reboot, reset, MCU update, password
constexpr std::uint8_t MCMD_KTV = 7;    // karaoke effects

// Operation types (body byte 1).
constexpr std::uint8_t OP_SET = 0xBB;   // sets a value or performs an action
constexpr std::uint8_t OP_GET = 0x66;   // asks for an OP_DATA reply
constexpr std::uint8_t OP_DATA = 0xDD;  // reply carrying values
constexpr std::uint8_t OP_ACK = 0xEE;   // acknowledgement; body byte 2 is one of the codes below

// Sub-commands (body byte 0), one set per command group. A set and a get of the same value
// share their sub-command; the operation type tells them apart.

// Group 1 (MCMD_DSP): the audio parameters.
constexpr std::uint8_t DSP_SUB_SOURCE_CONFIG = 0x00;     // the sources the device offers (get only)
constexpr std::uint8_t DSP_SUB_SOURCE = 0x01;            // the input source in use
constexpr std::uint8_t DSP_SUB_MAIN_VOLUME = 0x02;       // signed whole dB
constexpr std::uint8_t DSP_SUB_SUBWOOFER_VOLUME = 0x03;  // signed
constexpr std::uint8_t DSP_SUB_MUTE = 0x04;              // the main mute
constexpr std::uint8_t DSP_SUB_FILTER = 0x05;            // an output's crossover
constexpr std::uint8_t DSP_SUB_EQ = 0x06;                // an output's equaliser band
constexpr std::uint8_t DSP_SUB_DELAY = 0x07;             // per output, ms
constexpr std::uint8_t DSP_SUB_TRIM = 0x08;              // per output, dB
constexpr std::uint8_t DSP_SUB_MUTE_CH = 0x09;           // per output
constexpr std::uint8_t DSP_SUB_PHASE = 0x0A;             // per output
constexpr std::uint8_t DSP_SUB_MIX_CH = 0x0B;            // the inputs that feed each output
constexpr std::uint8_t DSP_SUB_REMAP_CH = 0x0C;
constexpr std::uint8_t DSP_SUB_CH_TYPE = 0x0D;           // per output, its speaker type
constexpr std::uint8_t DSP_SUB_CH_LINK = 0x0E;           // linked output pairs
constexpr std::uint8_t DSP_SUB_CH_LOCK = 0x0F;
constexpr std::uint8_t DSP_SUB_ALL_BYPASS = 0x10;        // the whole scene and source
constexpr std::uint8_t DSP_SUB_PEQ_RESET = 0x11;         // resets outputs' equalisers
constexpr std::uint8_t DSP_SUB_PEQ_BYPASS = 0x12;        // per output
// 0x13 to 0x1E: the room calibration (IRC_SUB_... below).
constexpr std::uint8_t DSP_SUB_INPUT_TRIM = 0x20;        // per input
constexpr std::uint8_t DSP_SUB_INPUT_MUTE = 0x21;        // per input
constexpr std::uint8_t DSP_SUB_INPUT_PHASE = 0x22;       // per input
constexpr std::uint8_t DSP_SUB_INPUT_EQ = 0x23;          // an input's equaliser bands
constexpr std::uint8_t DSP_SUB_INPUT_MIX_TRIM = 0x24;    // the levels at which one input feeds outputs
constexpr std::uint8_t DSP_SUB_INPUT_THRESHOLD = 0x26;   // the input noise threshold, signed dB
constexpr std::uint8_t DSP_SUB_INPUT_NOISE = 0x27;       // measured input noise (get only)
constexpr std::uint8_t DSP_SUB_INPUT_MIX_TRIM_OUT = 0x28;  // the levels at which inputs feed one output
constexpr std::uint8_t DSP_SUB_CH_TRIM_LINK = 0x30;      // outputs whose trims move together
constexpr std::uint8_t DSP_SUB_CH_DELAY_LINK = 0x31;     // outputs whose delays move together
constexpr std::uint8_t DSP_SUB_REMOTE_CH = 0x32;         // the remote's channel, u16
constexpr std::uint8_t DSP_SUB_CMD_33 = 0x33;
constexpr std::uint8_t DSP_SUB_CH_SOLO = 0x34;           // per output
constexpr std::uint8_t DSP_SUB_SPEAKER_CONFIG = 0x35;
constexpr std::uint8_t DSP_SUB_MIX_TYPE = 0x36;
constexpr std::uint8_t DSP_SUB_HPF_Q_FACT_MODE = 0x37;   // per output
constexpr std::uint8_t DSP_SUB_LPF_Q_FACT_MODE = 0x38;   // per output
constexpr std::uint8_t DSP_SUB_FACTORY_PRESET = 0x39;
constexpr std::uint8_t DSP_SUB_SETUP_MODE = 0x3A;
constexpr std::uint8_t DSP_SUB_AUTO_ON = 0x3B;           // the automatic effect
constexpr std::uint8_t DSP_SUB_CMD_3C = 0x3C;
constexpr std::uint8_t DSP_SUB_CS_AUTO = 0x3D;           // a 52-byte block (set only)
constexpr std::uint8_t DSP_SUB_COMPRESSOR = 0x3E;        // per output
constexpr std::uint8_t DSP_SUB_LAST = DSP_SUB_COMPRESSOR;

// DSP_SUB_FILTER's filter byte: which half of an output's crossover the command sets.
constexpr std::uint8_t kLowPass = 1;
constexpr std::uint8_t kHighPass = 2;

// Group 1, the room calibration.
constexpr std::uint8_t IRC_SUB_STATUS = 0x13;       // start, stop, apply, cancel; the status reply
constexpr std::uint8_t IRC_SUB_DISTANCE = 0x14;
constexpr std::uint8_t IRC_SUB_TRIM = 0x15;
constexpr std::uint8_t IRC_SUB_EQ = 0x16;
constexpr std::uint8_t IRC_SUB_SPK_SIZE = 0x17;
constexpr std::uint8_t IRC_SUB_SPK_PHASE = 0x18;
constexpr std::uint8_t IRC_SUB_SPK_LEVEL = 0x19;
constexpr std::uint8_t IRC_SUB_SPECTRUM = 0x1A;
constexpr std::uint8_t IRC_SUB_NOISE_LEVEL = 0x1B;
constexpr std::uint8_t IRC_SUB_RTA = 0x1C;          // get only
constexpr std::uint8_t IRC_SUB_TEST_MIC = 0x1D;     // set only
constexpr std::uint8_t IRC_SUB_TEST_MODULE = 0x1E;  // set only: the test steps to run

// Group 2 (MCMD_SCENE): stored scenes and the DSP-flash update.
constexpr std::uint8_t SCENE_SUB_FLASH_UPG_START = 0x03;
constexpr std::uint8_t SCENE_SUB_FLASH_UPG_DATA = 0x04;
constexpr std::uint8_t SCENE_SUB_FLASH_UPG_FINISH = 0x05;
constexpr std::uint8_t SCENE_SUB_SAVE = 0x08;
constexpr std::uint8_t SCENE_SUB_LOAD = 0x09;
constexpr std::uint8_t SCENE_SUB_DELETE = 0x0A;
constexpr std::uint8_t SCENE_SUB_NAME = 0x0B;
constexpr std::uint8_t SCENE_SUB_PROFILE = 0x0C;
constexpr std::uint8_t SCENE_SUB_0D = 0x0D;
constexpr std::uint8_t SCENE_SUB_CURRENT = 0x0E;
constexpr std::uint8_t SCENE_SUB_VALID = 0x0F;      // the scenes that hold a configuration

// Group 3 (MCMD_MCU): the microcontroller.
constexpr std::uint8_t MCU_SUB_ENTER_UPG_MODE = 0x01;
constexpr std::uint8_t MCU_SUB_UPG_START = 0x02;
constexpr std::uint8_t MCU_SUB_UPG_DATA = 0x03;
constexpr std::uint8_t MCU_SUB_UPG_FINISH = 0x04;
constexpr std::uint8_t MCU_SUB_HANDSHAKE = 0x08;
constexpr std::uint8_t MCU_SUB_FLASH_VERSION = 0x0B;
constexpr std::uint8_t MCU_SUB_BOOTLOADER_VERSION = 0x0C;
constexpr std::uint8_t MCU_SUB_PASSWORD = 0x0D;
constexpr std::uint8_t MCU_SUB_PC_CONNECT = 0x1F;   // the PC arrives or leaves
constexpr std::uint8_t MCU_SUB_41 = 0x41;
constexpr std::uint8_t MCU_SUB_INIT = 0x60;         // sent by the device when it has started
constexpr std::uint8_t MCU_SUB_REBOOT = 0x8F;
constexpr std::uint8_t MCU_SUB_FACTORY_DEFAULT = 0x90;
constexpr std::uint8_t MCU_SUB_POWER_OFF_TIME = 0x91;  // ms, u16
// The boot-loader update: the MCU update's four steps, each 0x9F above its MCU twin.
constexpr std::uint8_t MCU_SUB_BL_ENTER_UPG_MODE = 0xA0;
constexpr std::uint8_t MCU_SUB_BL_UPG_START = 0xA1;
constexpr std::uint8_t MCU_SUB_BL_UPG_DATA = 0xA2;
constexpr std::uint8_t MCU_SUB_BL_UPG_FINISH = 0xA3;

// Group 7 (MCMD_KTV): karaoke effects, one value each.
constexpr std::uint8_t KTV_SUB_MIC_VOL = 0x01;
constexpr std::uint8_t KTV_SUB_MUSIC_VOL = 0x02;
constexpr std::uint8_t KTV_SUB_HOWLING = 0x03;
constexpr std::uint8_t KTV_SUB_ECHO_LEVEL = 0x04;
constexpr std::uint8_t KTV_SUB_ECHO_DELAY = 0x05;      // u16
constexpr std::uint8_t KTV_SUB_REVERB_LEVEL = 0x06;
constexpr std::uint8_t KTV_SUB_REVERB_TIME = 0x07;
constexpr std::uint8_t KTV_SUB_VOICE_CHANGER = 0x08;
constexpr std::uint8_t KTV_SUB_BASS_GAIN = 0x09;       // signed
constexpr std::uint8_t KTV_SUB_TREBLE_GAIN = 0x0A;     // signed
constexpr std::uint8_t KTV_SUB_FIRST = KTV_SUB_MIC_VOL;
constexpr std::uint8_t KTV_SUB_LAST = KTV_SUB_TREBLE_GAIN;

// Acknowledgement codes (body byte 2 of an OP_ACK reply).
constexpr std::uint8_t ACK_READY = 0x0A;
constexpr std::uint8_t ACK_NOT_READY = 0x60;

// Firmware-update states (DspDevice::sys_upg_status); 0 is idle.
constexpr std::int32_t UPG_IDLE = 0;
constexpr std::int32_t UPG_ENTER = 16;
constexpr std::int32_t UPG_START = 32;
constexpr std::int32_t UPG_SEND_BIN_DATA = 48;
constexpr std::int32_t UPG_WAITING_BIN_DATA_ACK = 49;
constexpr std::int32_t UPG_FINISH = 64;
constexpr std::int32_t UPG_FAIL = 80;

// Results of the image parsers (MCUUpgParsingFile and its siblings) and of UpgradeStart.
constexpr std::int32_t UPG_RESULT_OK = 0;           // loaded / the update has started
constexpr std::int32_t UPG_RESULT_NO_FILE = 1;      // the file cannot be opened
constexpr std::int32_t UPG_RESULT_BAD_IMAGE = 2;    // not a valid image (name or contents)
constexpr std::int32_t UPG_RESULT_NO_DEVICE = 3;    // no device open
constexpr std::int32_t UPG_RESULT_NOT_READY = 4;    // the device refused or did not acknowledge (UpgradeStart)

// Results of UpgradeStep besides the progress 0 to 100.
constexpr std::uint8_t UPG_STEP_DONE = 101;     // the finish command was written
constexpr std::uint8_t UPG_STEP_FAILED = 255;

// Read time-outs of immediate requests, in milliseconds of program time.
constexpr DWORD READ_TIMEOUT_SHORT = 500;        // version and power-off delay queries
constexpr DWORD READ_TIMEOUT_DEFAULT = 10000;    // most commands; every queued command
constexpr DWORD READ_TIMEOUT_SCENE = 20000;      // scene save, load, delete, profile
constexpr DWORD READ_TIMEOUT_FACTORY = 30000;    // factory reset

// Messages posted by the reply decoders. lParam is a plain value or a heap record that the
// receiving window frees.
constexpr UINT WM_DSP_VALUE = WM_USER + 210;
constexpr UINT WM_MCU_VALUE = WM_USER + 211;
constexpr UINT WM_SCENE_VALUE = WM_USER + 213;
constexpr UINT WM_SCENE_DELETE_ACK = WM_USER + 214;
constexpr UINT WM_DEVICE_STATUS_ABNORMAL = WM_USER + 215;
constexpr UINT WM_IRC_VALUE = WM_USER + 217;
constexpr UINT WM_KTV_VALUE = WM_USER + 222;

// The model number the VL42.10 reports in its handshake; the only model whose
// configuration this program reads back and writes to files.
constexpr int kSupportedModel = 62;

// The processor's USB identity.
constexpr unsigned short VL42_VENDOR_ID = 0x0483;
constexpr unsigned short VL42_PRODUCT_ID = 0x5750;
