// Records that the scene and microcontroller reply decoders post to the windows (lParam of
// WM_SCENE_VALUE and WM_MCU_VALUE). The decoder allocates each one zero-filled with new;
// from a successful post on the receiving window owns it and frees it with delete, also
// when it ignores it (TakeSceneRecord, TakeMcuRecord and DeleteReplyRecord in
// device/reply_records.h).
#pragma once

#include <cstdint>

constexpr int kSceneNameBytes = 16;  // a scene name on the wire, in the ANSI code page

// Group 2, sub-command 0x0B: the name of stored scene index + 1.
struct SceneNameRecord {
    std::int32_t index;                  // 0 to 9: scene number - 1
    std::uint8_t name[kSceneNameBytes];  // zero-terminated only when shorter than 16 bytes;
                                         // all zero for a scene without a name
};

// Group 2, sub-command 0x0F: bit n set when scene n + 1 holds a stored configuration.
struct SceneValidRecord {
    std::uint32_t mask;
};

// Group 3, sub-command 0x08: the handshake of a device in normal mode.
struct McuHandshakeRecord {
    std::int32_t model;
    std::int32_t mainVersion;
    std::int32_t slaveVersion;
};

// Group 3, sub-command 0x0B: the DSP-flash version, four numbers.
struct McuFlashVersionRecord {
    std::int32_t version[4];
};

constexpr int kPasswordBytes = 12;
constexpr int kPasswordRemarkBytes = 20;

// Group 3, sub-command 0x0D: the device password and its note, each cut to its slot.
struct McuPasswordRecord {
    std::int32_t len;                      // password bytes kept, at most 12
    std::uint8_t pwd[kPasswordBytes];
    std::int32_t remark_len;               // note bytes kept, at most 20
    std::uint8_t remark[kPasswordRemarkBytes];
};

constexpr int kMcuBytesMax = 16;

// Group 3, sub-command 0x41: a counted run of bytes.
struct McuBytesRecord {
    std::uint8_t count;  // at most 16
    std::uint8_t bytes[kMcuBytesMax];
};
