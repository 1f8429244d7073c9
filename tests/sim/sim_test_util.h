// Raw reports for driving the virtual processor through the HID seam, built here by hand
// so that the tests do not rely on the processor's own frame code.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "sim/virtual_processor.h"

namespace simtest {

// The 65-byte output report carrying one command frame.
inline std::vector<unsigned char> CommandReport(std::uint8_t group, std::uint8_t sub, std::uint8_t op,
                                                const std::vector<std::uint8_t>& payload = {}) {
    std::vector<unsigned char> r(65, 0);
    r[1] = 0xAA;
    r[2] = 0x55;
    r[3] = static_cast<unsigned char>(payload.size() + 3);
    r[4] = group;
    r[5] = sub;
    r[6] = op;
    unsigned sum = r[3] + r[4] + r[5] + r[6];
    for (std::size_t i = 0; i < payload.size(); ++i) {
        r[7 + i] = payload[i];
        sum += payload[i];
    }
    r[7 + payload.size()] = static_cast<unsigned char>(-sum);
    return r;
}

// A reply frame as found in the input reports: group, body, and whether its checksum holds.
struct Frame {
    std::uint8_t group = 0;
    std::vector<std::uint8_t> body;  // sub-command, operation type, values
    bool checksumOk = false;
};

// Finds the frames in a byte stream (several input reports run together).
inline std::vector<Frame> FramesIn(const std::vector<std::uint8_t>& bytes) {
    std::vector<Frame> frames;
    std::size_t i = 0;
    while (i + 4 < bytes.size()) {
        if (bytes[i] != 0xAA || bytes[i + 1] != 0x55) {
            ++i;
            continue;
        }
        const std::size_t len = bytes[i + 2];
        if (len == 0 || i + 3 + len >= bytes.size()) break;
        Frame f;
        f.group = bytes[i + 3];
        f.body.assign(bytes.begin() + static_cast<std::ptrdiff_t>(i + 4),
                      bytes.begin() + static_cast<std::ptrdiff_t>(i + 3 + len));
        unsigned sum = static_cast<unsigned>(len) + f.group + bytes[i + 3 + len];
        for (auto b : f.body) sum += b;
        f.checksumOk = (sum & 0xFF) == 0;
        frames.push_back(f);
        i += 4 + len;
    }
    return frames;
}

// An open processor and a fast program clock.
class Link {
public:
    explicit Link(sim::VirtualProcessor& p) : proc(p) { dev = proc.Open(0x0483, 0x5750); }
    ~Link() {
        if (dev) proc.Close(dev);
    }

    int Send(std::uint8_t group, std::uint8_t sub, std::uint8_t op, const std::vector<std::uint8_t>& payload = {}) {
        auto r = CommandReport(group, sub, op, payload);
        return proc.Write(dev, r.data(), r.size());
    }

    // Reads one input report; empty on time-out or error (rc tells which).
    std::vector<std::uint8_t> Read(int timeoutMs = 1000) {
        unsigned char buf[64] = {};
        rc = proc.ReadTimeout(dev, buf, sizeof buf, timeoutMs);
        if (rc <= 0) return {};
        return std::vector<std::uint8_t>(buf, buf + rc);
    }

    // Sends a command and returns the frames of the one report that answers it.
    std::vector<Frame> Ask(std::uint8_t group, std::uint8_t sub, std::uint8_t op,
                           const std::vector<std::uint8_t>& payload = {}) {
        Send(group, sub, op, payload);
        return FramesIn(Read());
    }

    // The body of the one good reply frame to a command (empty when there is none).
    std::vector<std::uint8_t> Reply(std::uint8_t group, std::uint8_t sub, std::uint8_t op,
                                    const std::vector<std::uint8_t>& payload = {}) {
        auto frames = Ask(group, sub, op, payload);
        if (frames.size() != 1 || !frames[0].checksumOk || frames[0].group != group) return {};
        return frames[0].body;
    }

    sim::VirtualProcessor& proc;
    hid::Device* dev = nullptr;
    int rc = 0;
};

}  // namespace simtest
