// A HID backend under the test's exact control: input reports are queued by the test (or
// by a reply rule run at every write), every call is recorded in order, and misuse of the
// handle (a call after Close, Close during another call) is counted.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "device/frame_parser.h"
#include "device/hid_backend.h"
#include "platform/clock.h"

namespace testing_hid {

using Bytes = std::vector<std::uint8_t>;

// A complete frame: AA 55 L group body K.
// The frame is sized once and filled in place: GCC 12 at -O3 wrongly reports an
// out-of-bounds copy (-Warray-bounds) when a four-byte vector is grown by an insert.
inline Bytes MakeFrame(std::uint8_t group, const Bytes& body) {
    const auto length = static_cast<std::uint8_t>(body.size() + 1);
    Bytes f(4 + body.size() + 1);
    f[0] = frame::kHead0;
    f[1] = frame::kHead1;
    f[2] = length;
    f[3] = group;
    std::copy(body.begin(), body.end(), f.begin() + 4);
    f.back() = CalcFrameChecksum(length, group, body.data());
    return f;
}

class ScriptedHid : public hid::Backend {
public:
    struct Event {
        char kind;   // 'W' write, 'R' read with data, 'T' read time-out, 'E' read error, 'C' close
        DWORD tick;  // program time
        Bytes data;  // the report written or read
    };

    // --- set-up ---
    void SetRefuseOpen(bool refuse) { std::lock_guard g(mMutex); mRefuseOpen = refuse; }
    void SetFailingStrings(int count) { std::lock_guard g(mMutex); mFailingStrings = count; }
    void SetFailWrites(bool fail) { std::lock_guard g(mMutex); mFailWrites = fail; }
    // Called at every good write with the 65-byte report; returns the input reports that
    // become readable.
    void SetReplyRule(std::function<std::vector<Bytes>(const Bytes&)> rule) {
        std::lock_guard g(mMutex);
        mRule = std::move(rule);
    }
    void QueueInput(Bytes report) {
        std::lock_guard g(mMutex);
        mInputs.push_back(std::move(report));
        mCond.notify_all();
    }
    // Drops the input reports not read yet.
    void DiscardInput() {
        std::lock_guard g(mMutex);
        mInputs.clear();
    }
    // Reads fail from now on (and a read in progress returns -1).
    void Unplug() {
        std::lock_guard g(mMutex);
        mUnplugged = true;
        mCond.notify_all();
    }

    // --- observation ---
    std::vector<Event> Events() const { std::lock_guard g(mMutex); return mEvents; }
    std::vector<Bytes> Writes() const {
        std::lock_guard g(mMutex);
        std::vector<Bytes> w;
        for (const Event& e : mEvents)
            if (e.kind == 'W') w.push_back(e.data);
        return w;
    }
    int ReadCalls() const { std::lock_guard g(mMutex); return mReadCalls; }
    // The time-outs (ms) of the reads that ran out with nothing in, in order (reads that
    // only looked, with a time-out of 0 or less, are left out).
    std::vector<int> ExpiredReadTimeouts() const { std::lock_guard g(mMutex); return mExpiredReads; }
    bool IsOpenNow() const { std::lock_guard g(mMutex); return mOpen; }
    int Misuses() const { std::lock_guard g(mMutex); return mMisuses; }
    int MaxConcurrentCalls() const { std::lock_guard g(mMutex); return mMaxInCall; }
    // Waits (program time) until `count` reads have started; true when they have.
    bool WaitForReads(int count, DWORD ms) {
        std::unique_lock lock(mMutex);
        return platform::WaitFor(mCond, lock, ms, [&] { return mReadCalls >= count; });
    }
    bool WaitForWrites(std::size_t count, DWORD ms) {
        std::unique_lock lock(mMutex);
        return platform::WaitFor(mCond, lock, ms, [&] { return mWrites >= count; });
    }
    bool ReadInProgress() const { std::lock_guard g(mMutex); return mInRead > 0; }

    // --- hid::Backend ---
    int Init() override { return 0; }
    hid::Device* Open(unsigned short vendorId, unsigned short productId) override {
        std::lock_guard g(mMutex);
        if (mRefuseOpen || vendorId != 0x0483 || productId != 0x5750) return nullptr;
        if (mOpen) ++mMisuses;
        mOpen = true;
        mStringCalls = 0;
        return reinterpret_cast<hid::Device*>(&mToken);
    }
    int GetManufacturerString(hid::Device* dev, wchar_t* buf, std::size_t maxChars) override {
        return str(dev, buf, maxChars, L"STMicroelectronics");
    }
    int GetProductString(hid::Device* dev, wchar_t* buf, std::size_t maxChars) override {
        return str(dev, buf, maxChars, L"VL42.10");
    }
    int GetSerialNumberString(hid::Device* dev, wchar_t* buf, std::size_t maxChars) override {
        return str(dev, buf, maxChars, L"0042");
    }
    int GetIndexedString(hid::Device* dev, int, wchar_t* buf, std::size_t maxChars) override {
        return str(dev, buf, maxChars, L"index");
    }
    int SetNonblocking(hid::Device* dev, int) override {
        std::lock_guard g(mMutex);
        check(dev);
        return 0;
    }
    int Write(hid::Device* dev, const unsigned char* data, std::size_t length) override {
        std::unique_lock lock(mMutex);
        Enter enter(*this);
        check(dev);
        if (mFailWrites || mUnplugged || !mOpen) return -1;
        Bytes report(data, data + length);
        mEvents.push_back({'W', GetTickCount(), report});
        ++mWrites;
        if (mRule)
            for (Bytes& r : mRule(report)) mInputs.push_back(std::move(r));
        mCond.notify_all();
        return static_cast<int>(length);
    }
    int ReadTimeout(hid::Device* dev, unsigned char* data, std::size_t length, int timeoutMs) override {
        std::unique_lock lock(mMutex);
        Enter enter(*this);
        check(dev);
        ++mReadCalls;
        ++mInRead;
        mCond.notify_all();
        auto ready = [&] { return mUnplugged || !mInputs.empty(); };
        if (timeoutMs < 0)
            mCond.wait(lock, ready);
        else
            platform::WaitFor(mCond, lock, static_cast<DWORD>(timeoutMs), ready);
        --mInRead;
        if (mUnplugged) {
            mEvents.push_back({'E', GetTickCount(), {}});
            return -1;
        }
        if (mInputs.empty()) {
            mEvents.push_back({'T', GetTickCount(), {}});
            if (timeoutMs > 0) mExpiredReads.push_back(timeoutMs);
            return 0;
        }
        Bytes r = std::move(mInputs.front());
        mInputs.pop_front();
        std::size_t n = r.size() < length ? r.size() : length;
        std::copy(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n), data);
        mEvents.push_back({'R', GetTickCount(), Bytes(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n))});
        return static_cast<int>(n);
    }
    const wchar_t* Error(hid::Device*) override { return L"scripted failure"; }
    void Close(hid::Device* dev) override {
        std::lock_guard g(mMutex);
        check(dev);
        if (mInCall > 0) ++mMisuses;  // closed under another thread's call
        mOpen = false;
        mEvents.push_back({'C', GetTickCount(), {}});
    }

private:
    // Counts the threads inside Write and ReadTimeout.
    struct Enter {
        explicit Enter(ScriptedHid& h) : hid(h) {
            if (++hid.mInCall > hid.mMaxInCall) hid.mMaxInCall = hid.mInCall;
        }
        ~Enter() { --hid.mInCall; }
        ScriptedHid& hid;
    };

    void check(hid::Device* dev) {
        if (!mOpen || dev != reinterpret_cast<hid::Device*>(&mToken)) ++mMisuses;
    }
    int str(hid::Device* dev, wchar_t* buf, std::size_t maxChars, const wchar_t* text) {
        std::lock_guard g(mMutex);
        check(dev);
        if (mStringCalls++ < mFailingStrings) {
            buf[0] = L'\0';
            return -1;
        }
        std::wstring s(text);
        std::size_t n = s.size() < maxChars - 1 ? s.size() : maxChars - 1;
        std::copy(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n), buf);
        buf[n] = L'\0';
        return 0;
    }

    mutable std::mutex mMutex;
    std::condition_variable mCond;
    char mToken = 0;
    bool mOpen = false;
    bool mRefuseOpen = false;
    std::vector<int> mExpiredReads;
    bool mFailWrites = false;
    bool mUnplugged = false;
    int mFailingStrings = 0;
    int mStringCalls = 0;
    int mReadCalls = 0;
    int mInRead = 0;
    int mInCall = 0;
    int mMaxInCall = 0;
    int mMisuses = 0;
    std::size_t mWrites = 0;
    std::deque<Bytes> mInputs;
    std::vector<Event> mEvents;
    std::function<std::vector<Bytes>(const Bytes&)> mRule;
};

// The reply rule of a device that acknowledges every command with a one-report ACK.
inline std::vector<Bytes> AckEverything(const Bytes& report) {
    Bytes ack = MakeFrame(report[4], {report[5], 0xEE, 0x0A});
    ack.resize(frame::kInReportSize, 0);
    return {ack};
}

}  // namespace testing_hid
