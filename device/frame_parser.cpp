/*
 * Recognises command frames in a byte stream one byte at a time, and lays out outgoing commands in
 * the same framing. ParseFrameByte keeps nothing between calls: the caller passes state, len,
 * group and body back in with each byte. LogMask walks the same states on its own copy, so a
 * change to one walk has to be made in the other. Both the parser and BuildCtrlReport rely on
 * CalcFrameChecksum.
 */
#include "device/frame_parser.h"

#include <cstring>

namespace frame {
namespace {

constexpr std::uint8_t kLastBodyState = 63;  // state n stores body[n-4]; 63 stores body[59]
constexpr std::uint8_t kPasswordGroup = 3;
constexpr std::uint8_t kPasswordSubcmd = 0x0D;

}  // namespace

std::uint8_t ParseFrameByte(std::uint8_t state, std::uint8_t byte, std::uint8_t& len, std::uint8_t& group,
                            std::uint8_t* body, StepResult& result) {
    result = StepResult::None;
    switch (state) {
    case 0:
        return byte == kHead0 ? 1 : 0;
    case 1:
        return byte == kHead1 ? 2 : 1;
    case 2:
        len = byte;
        return 3;
    case 3:
        group = byte;
        return 4;
    default:
        break;
    }
    // Tested before the body limit so that the longest frame can end: with L = 61, state 63 stores
    // body[59] and state 64 is the checksum. With L = 1 there is no body and state 4 is already
    // the checksum.
    if (state == len + 3) {
        result = byte == CalcFrameChecksum(len, group, body) ? StepResult::Frame : StepResult::BadChecksum;
        return 0;
    }
    if (state <= kLastBodyState) {
        body[state - 4] = byte;
        return static_cast<std::uint8_t>(state + 1);
    }
    result = StepResult::Overlong;
    return 0;
}

bool BuildCtrlReport(std::uint8_t* report, std::uint8_t group, std::uint8_t subcmd, std::uint8_t optype,
                     const std::uint8_t* payload, std::size_t len) {
    if (len > kMaxPayload || (len > 0 && !payload)) return false;
    std::memset(report, 0, kReportSize);
    report[1] = kHead0;
    report[2] = kHead1;
    report[3] = static_cast<std::uint8_t>(len + 3);
    report[4] = group;
    report[5] = subcmd;
    report[6] = optype;
    if (len > 0) std::memcpy(report + 7, payload, len);
    // With the full 57 payload bytes L is 60 and the checksum lands on report[64], the last byte
    // of the report.
    report[7 + len] = CalcFrameChecksum(report[3], group, report + 5);
    return true;
}

bool IsSecretCommand(std::uint8_t group, std::uint8_t subcmd) {
    return group == kPasswordGroup && subcmd == kPasswordSubcmd;
}

bool LogMask::Mask(std::uint8_t byte) {
    switch (mState) {
    case 0:
        mState = byte == kHead0 ? 1 : 0;
        return false;
    case 1:
        mState = byte == kHead1 ? 2 : 1;
        return false;
    case 2:
        mLen = byte;
        mState = 3;
        return false;
    case 3:
        mGroup = byte;
        mSecret = false;
        mState = 4;
        return false;
    default:
        break;
    }
    if (mState == mLen + 3) {  // checksum
        mState = 0;
        // The checksum is masked as well, because it is computed from the hidden values.
        return mSecret;
    }
    if (mState <= kLastBodyState) {
        std::uint8_t index = static_cast<std::uint8_t>(mState - 4);
        ++mState;
        if (index == 0) mSecret = IsSecretCommand(mGroup, byte);
        return index >= 2 && mSecret;  // sub-command and operation type stay readable
    }
    mState = 0;
    return false;
}

}  // namespace frame

std::uint8_t CalcFrameChecksum(std::uint8_t len, std::uint8_t group, const std::uint8_t* body) {
    // L = 3, group 1 and body 0x20, 0x01 sum to 0x25, which gives 0xDB. A sum whose low byte is 0
    // gives 0x100, cut to 0 by the cast.
    unsigned sum = static_cast<unsigned>(len) + group;
    for (unsigned i = 1; i < len && body; ++i) sum += body[i - 1];
    return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}
