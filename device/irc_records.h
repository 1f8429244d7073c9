// The room calibration's vocabulary: the statuses of the status reply, the failure reasons,
// and the records that the calibration reply decoder posts to the calibration window as
// WM_IRC_VALUE (wParam the reply's sub-command). Records are allocated zero-filled with
// new; from a successful post the calibration window owns them and frees them with delete
// (TakeIrcRecord and DeleteReplyRecord in device/reply_records.h).
#pragma once

#include <cstdint>

#include "device/dsp_protocol.h"  // IRC_SUB_...

// Calibration statuses (wParam of WM_IRC_VALUE for a status reply).
constexpr std::uint8_t IRC_RET_START_TEST = 0;
constexpr std::uint8_t IRC_RET_SPK_STATUS_TEST = 1;
constexpr std::uint8_t IRC_RET_LEVEL_TEST = 2;
constexpr std::uint8_t IRC_RET_DELAY_TEST = 3;
constexpr std::uint8_t IRC_RET_TRIM_TEST = 4;
constexpr std::uint8_t IRC_RET_EQ_TEST = 5;
constexpr std::uint8_t IRC_RET_SPEAKER_RTA_TEST = 6;
constexpr std::uint8_t IRC_RET_SPEAKER_RTA_UPDATE = 7;  // lParam: the output whose response is ready
constexpr std::uint8_t IRC_RET_EQ_DATA_UPDATE = 8;      // lParam: the output whose equaliser is ready
constexpr std::uint8_t IRC_RET_TEST_DATA_UPDATE = 9;
constexpr std::uint8_t IRC_RET_TEST_DONE = 10;
constexpr std::uint8_t IRC_RET_TEST_FAIL = 11;          // lParam: the failure reason
constexpr std::uint8_t IRC_RET_TEST_EXIT = 12;

// Failure reasons of IRC_RET_TEST_FAIL.
constexpr std::uint8_t IRC_FAIL_NO_VAR = 0;
constexpr std::uint8_t IRC_FAIL_NO_MIC = 1;
constexpr std::uint8_t IRC_FAIL_NO_SPEAKER = 2;
constexpr std::uint8_t IRC_FAIL_DELAY = 3;
constexpr std::uint8_t IRC_FAIL_TRIM = 4;
constexpr std::uint8_t IRC_FAIL_EQ = 5;

constexpr int kIrcEqBands = 11;          // correction equaliser bands 0 to 10
constexpr int kIrcSpectrumPoints = 121;  // measured response points 0 to 120

// Sub-commands 0x14, 0x15, 0x17, 0x18, 0x19, 0x1B: one value of one output.
struct IrcChannelRecord {
    std::int32_t ch;  // output, 0-based
    union Value {
        float asFloat;            // 0x14 distance, 0x15 trim
        std::int32_t asInt;       // 0x19 speaker level, 0x1B noise level
        std::uint8_t asByte[4];   // 0x17 speaker size, 0x18 speaker phase: asByte[0], the rest 0
    } value;
};

// Sub-command 0x16: one band of an output's correction equaliser.
struct IrcEqRecord {
    std::int32_t ch;
    std::int32_t band;  // 0 to 10
    std::int32_t freq;  // Hz
    float q;
    float gain;         // dB
};

// Sub-command 0x1A: one point of an output's measured response.
struct IrcSpectrumRecord {
    std::int32_t ch;
    std::int32_t band;  // the point's index, 0 to 120
    float freq;         // Hz
    float gain;         // dB
};
