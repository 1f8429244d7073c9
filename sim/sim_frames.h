// Frames as the virtual processor sees them: the frames it finds in the program's output
// reports and the reply frames it writes into its input reports.
//
// Frame: 0xAA 0x55, L (command group plus body), command group, body (sub-command,
// operation type, values), checksum (L + group + body + checksum = 0 modulo 256).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

// Command groups.
inline constexpr std::uint8_t kGroupDsp = 1;
inline constexpr std::uint8_t kGroupScene = 2;
inline constexpr std::uint8_t kGroupMcu = 3;
inline constexpr std::uint8_t kGroupKtv = 7;

// Operation types and acknowledgement codes.
inline constexpr std::uint8_t kOpSet = 0xBB;
inline constexpr std::uint8_t kOpGet = 0x66;
inline constexpr std::uint8_t kOpData = 0xDD;
inline constexpr std::uint8_t kOpAck = 0xEE;
inline constexpr std::uint8_t kAckReady = 0x0A;
inline constexpr std::uint8_t kAckNotReady = 0x60;

// Report sizes: output reports carry the report id first, input reports do not.
inline constexpr std::size_t kOutputReportSize = 65;
inline constexpr std::size_t kInputReportSize = 64;

// Values a reply carries at most after its sub-command and operation type, so that the
// whole frame fits one input report.
inline constexpr std::size_t kMaxReplyValues = kInputReportSize - 7;

// One frame as received from the program: command group, sub-command, operation type and
// payload (the values after the operation type).
struct ReceivedFrame {
    std::uint8_t group;
    std::uint8_t subCommand;
    std::uint8_t opType;
    std::vector<std::uint8_t> payload;
};

// The checksum byte of a frame with this group and body.
std::uint8_t FrameChecksum(std::uint8_t group, const std::uint8_t* body, std::size_t bodyLength);

// A whole frame (from 0xAA to the checksum) carrying group and body. The body holds at
// most 60 bytes; a longer one is cut there.
std::vector<std::uint8_t> BuildFrame(std::uint8_t group, const std::vector<std::uint8_t>& body);

// The frames with a good checksum in one output report (data[0] is the report id, the
// frame bytes follow). Bytes outside frames, frames with a wrong checksum and frames that
// do not end within the report are skipped.
std::vector<ReceivedFrame> ParseOutputReport(const std::uint8_t* data, std::size_t length);

}  // namespace sim
