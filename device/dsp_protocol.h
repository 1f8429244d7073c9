// The processor's wire vocabulary: command groups, operation types, acknowledgement codes,
// firmware-update states, and the window messages through which decoded replies reach the
// windows. Shared by the device link, its command builders and reply decoders, and the
// windows that receive the replies.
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

// The processor's USB identity.
constexpr unsigned short VL42_VENDOR_ID = 0x0483;
constexpr unsigned short VL42_PRODUCT_ID = 0x5750;
