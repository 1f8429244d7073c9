// Shared pieces of the scene, system, karaoke and calibration tests: a scripted HID backend
// that also records every read's time-out, the reports a builder wrote, and the records a
// decoder posted.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/messaging.h"
#include "scripted_hid.h"

namespace mcu_test {

using testing_hid::Bytes;

// ScriptedHid that keeps, per call, the report written and the time-out of each read.
class RecordingHid : public testing_hid::ScriptedHid {
public:
    int Write(hid::Device* dev, const unsigned char* data, std::size_t length) override {
        {
            std::lock_guard g(mLock);
            mWritten.emplace_back(data, data + length);
        }
        return ScriptedHid::Write(dev, data, length);
    }
    int ReadTimeout(hid::Device* dev, unsigned char* data, std::size_t length, int timeoutMs) override {
        {
            std::lock_guard g(mLock);
            mTimeouts.push_back(timeoutMs);
        }
        return ScriptedHid::ReadTimeout(dev, data, length, timeoutMs);
    }
    std::vector<Bytes> Written() const {
        std::lock_guard g(mLock);
        return mWritten;
    }
    std::vector<int> Timeouts() const {
        std::lock_guard g(mLock);
        return mTimeouts;
    }
    void Clear() {
        std::lock_guard g(mLock);
        mWritten.clear();
        mTimeouts.clear();
    }

private:
    mutable std::mutex mLock;
    std::vector<Bytes> mWritten;
    std::vector<int> mTimeouts;
};

// The frame inside one 65-byte output report.
struct SentFrame {
    std::uint8_t group = 0, sub = 0, op = 0;
    Bytes payload;
};

// Reads the frame of an output report; fails the test when the report is malformed (bad
// head, checksum, or bytes after the checksum that are not zero).
inline SentFrame ParseReport(const Bytes& r) {
    SentFrame f;
    EXPECT_EQ(r.size(), 65u);
    if (r.size() != 65u) return f;
    EXPECT_EQ(r[0], 0x00);
    EXPECT_EQ(r[1], 0xAA);
    EXPECT_EQ(r[2], 0x55);
    const std::size_t n = r[3] >= 3 ? r[3] - 3u : 0u;
    EXPECT_LE(n, 57u);
    if (n > 57u) return f;
    f.group = r[4];
    f.sub = r[5];
    f.op = r[6];
    f.payload.assign(r.begin() + 7, r.begin() + 7 + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(r[7 + n], CalcFrameChecksum(r[3], r[4], r.data() + 5));
    for (std::size_t i = 8 + n; i < r.size(); ++i) EXPECT_EQ(r[i], 0) << "byte " << i;
    return f;
}

// A posted message whose lParam is a record of type T, taken over by the test.
template <class T>
struct Posted {
    UINT msg = 0;
    WPARAM wParam = 0;
    std::unique_ptr<T> record;
};

template <class T>
std::optional<Posted<T>> TakeRecord(platform::QueueTarget& q) {
    auto m = q.TryTake();
    if (!m) return std::nullopt;
    Posted<T> p;
    p.msg = m->msg;
    p.wParam = m->wParam;
    p.record.reset(reinterpret_cast<T*>(m->lParam));
    return p;
}

}  // namespace mcu_test
