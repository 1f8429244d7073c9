/*
 * Turns a group and body into a framed byte sequence, and finds such frames again in an output
 * report. Both directions share FrameChecksum, so a frame built here passes the test made when
 * parsing. The functions keep no state, and parsing drops what it can't accept without reporting
 * it.
 */
#include "sim/sim_frames.h"

namespace sim {

namespace {
constexpr std::size_t kMaxBody = 60;
}

std::uint8_t FrameChecksum(std::uint8_t group, const std::uint8_t* body, std::size_t bodyLength) {
    // For group 1 and body 10 66 (hex) the length byte is 3, the sum 0x7A and the checksum 0x86. A
    // sum of 0 modulo 256 gives 0x100, which the cast turns into 0.
    unsigned sum = static_cast<unsigned>(bodyLength + 1) + group;
    for (std::size_t i = 0; i < bodyLength; ++i) sum += body[i];
    return static_cast<std::uint8_t>(0x100u - (sum & 0xFFu));
}

std::vector<std::uint8_t> BuildFrame(std::uint8_t group, const std::vector<std::uint8_t>& body) {
    const std::size_t n = body.size() < kMaxBody ? body.size() : kMaxBody;
    std::vector<std::uint8_t> frame;
    frame.reserve(n + 5);
    frame.push_back(0xAA);
    frame.push_back(0x55);
    frame.push_back(static_cast<std::uint8_t>(n + 1));
    frame.push_back(group);
    frame.insert(frame.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(n));
    frame.push_back(FrameChecksum(group, body.data(), n));
    return frame;
}

std::vector<ReceivedFrame> ParseOutputReport(const std::uint8_t* data, std::size_t length) {
    std::vector<ReceivedFrame> frames;
    // Skip the report id; a frame never starts in it.
    std::size_t i = 1;
    while (i + 4 < length) {
        if (data[i] != 0xAA || data[i + 1] != 0x55) {
            ++i;
            continue;
        }
        const std::size_t len = data[i + 2];
        // L counts the group and the body: sub-command and operation type at least.
        if (len < 3 || len - 1 > kMaxBody || i + 3 + len >= length) {
            // Move on by one byte only, as a real frame may start inside what looked like a
            // header.
            ++i;
            continue;
        }
        const std::uint8_t group = data[i + 3];
        const std::uint8_t* body = data + i + 4;
        const std::size_t bodyLength = len - 1;
        if (data[i + 3 + len] != FrameChecksum(group, body, bodyLength)) {
            ++i;
            continue;
        }
        ReceivedFrame frame;
        frame.group = group;
        frame.subCommand = body[0];
        frame.opType = body[1];
        frame.payload.assign(body + 2, body + bodyLength);
        frames.push_back(std::move(frame));
        // Step over the two start bytes, the length byte, the len counted bytes and the checksum.
        i += 4 + len;
    }
    return frames;
}

}  // namespace sim
