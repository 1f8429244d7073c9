// The frame that carries every command and reply, both ways:
//
//   0xAA 0x55 L group body[L-1] K
//
// L counts the group and the body (sub-command, operation type, values); K makes
// L + group + body + K zero modulo 256. A command travels in a 65-byte output report
// (report id 0, the frame, zero fill); replies arrive in 64-byte input reports, a frame
// beginning anywhere in one and possibly ending in the next.
//
// Everything here is pure: no device, no log. DspDevice keeps the parser state between
// reads and dispatches the frames that ParseFrameByte completes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace frame {

constexpr std::size_t kReportSize = 65;      // output report, report id included
constexpr std::size_t kInReportSize = 64;    // input report, no report id
constexpr std::size_t kMaxPayload = 57;      // payload bytes that fit an output report
constexpr std::size_t kMaxBody = 60;         // body bytes the parser keeps (L at most 61)
constexpr std::uint8_t kHead0 = 0xAA;
constexpr std::uint8_t kHead1 = 0x55;

// Parser state: state 0 waits for 0xAA, 1 for 0x55, 2 takes L, 3 the group, n >= 4 body
// byte n-4 or, when n == L + 3, the checksum.
struct RxFrame {
    std::uint8_t current = 0;  // the byte last taken from the ring
    std::uint8_t state = 0;
    std::uint8_t len = 0;
    std::uint8_t cmd = 0;      // command group
    std::uint8_t data[kMaxBody] = {};
};

// What one parser step found.
enum class StepResult : std::uint8_t {
    None,         // the frame goes on (or no frame is under way)
    Frame,        // a frame with a good checksum is complete in len, group, body
    BadChecksum,  // a frame ended with a wrong checksum and was dropped
    Overlong,     // 60 body bytes without an end (L of 0 or above 61): dropped
};

// One step of the parser: takes byte in state and returns the next state. len, group and
// body (kMaxBody bytes) are the frame under way; the body is not cleared between frames.
std::uint8_t ParseFrameByte(std::uint8_t state, std::uint8_t byte, std::uint8_t& len, std::uint8_t& group,
                            std::uint8_t* body, StepResult& result);

// Builds the output report of one command into report (kReportSize bytes). payload may be
// null when len is 0. Returns false, leaving report untouched, when len exceeds
// kMaxPayload.
bool BuildCtrlReport(std::uint8_t* report, std::uint8_t group, std::uint8_t subcmd, std::uint8_t optype,
                     const std::uint8_t* payload, std::size_t len);

// True for frames whose values must never reach the log (the device password).
bool IsSecretCommand(std::uint8_t group, std::uint8_t subcmd);

// Follows the frames in a stream of received bytes for the log's hex dumps and tells which
// bytes are the values or checksum of a secret frame. It keeps its state between reports,
// so a secret frame split over two reports is masked in both.
class LogMask {
public:
    // True when byte (the next byte of the stream) must be masked.
    bool Mask(std::uint8_t byte);

private:
    std::uint8_t mState = 0;
    std::uint8_t mLen = 0;
    std::uint8_t mGroup = 0;
    bool mSecret = false;
};

}  // namespace frame

// The checksum of a frame whose body has len-1 bytes: the low byte of the two's complement
// of len + group + the body bytes. body may be null when len is 1 or less.
std::uint8_t CalcFrameChecksum(std::uint8_t len, std::uint8_t group, const std::uint8_t* body);
