/*
 * Talks to one HID device: wraps commands into fixed-size reports, writes them, reads input
 * reports back and hands the decoded frames to the handler of their command group. A command goes
 * out either at once on the caller's thread, through SendImmediate, or by way of a queue that the
 * worker thread empties one entry at a time. Both paths meet in SendLocked and ReadLocked, which
 * expect the caller to hold the recursive link lock, so a request and the read after it stay
 * together. Received bytes pass through a ring into a parser whose state outlives a single read,
 * and the handlers run on the thread that did the reading.
 */
#include "device/dsp_device.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "device/debug_log.h"
#include "platform/clock.h"
#include "platform/codepage.h"

namespace {

constexpr std::size_t kStringChars = 256;  // descriptor buffers; at most 255 are written

// On a 64-bit build the upper half of the pointer is lost, so the number only serves to tell
// handles apart in the log.
int handleValue(const hid::Device* dev) {
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(dev));
}

// Appends "%02x " for byte, or "** " when it is masked.
void appendHexByte(std::wstring& out, std::uint8_t byte, bool masked) {
    // Both forms are three characters plus the terminator, so masked bytes keep the columns
    // aligned and callers can reserve three characters per byte.
    wchar_t buf[8];
    if (masked)
        std::wcscpy(buf, L"** ");
    else
        std::swprintf(buf, 8, L"%02x ", byte);
    out += buf;
}

}  // namespace

DspDevice::DspDevice() : mInReport(new std::uint8_t[frame::kReportSize]()) {
    // The thread is created in the body, when every member is already initialised, because
    // McuCmdThread uses the queue, the locks and mInReport through this pointer.
    mThread = std::make_unique<Thread>(&DspDevice::McuCmdThread, this);
}

DspDevice::~DspDevice() {
    // The worker touches members until it returns, so it is told to stop and joined before
    // anything is destroyed. The flag is tested only between commands; the join therefore lasts
    // until a command in progress has finished its send and read.
    mThreadRun.store(0);
    if (mThread) mThread->Join();
    mThread.reset();
    if (mUpgFile) std::fclose(mUpgFile);
}

void DspDevice::SetModelConfig(std::uint8_t expectedModel, std::int32_t outputs, std::int32_t inputs,
                               std::int32_t trimHundredths, bool noiseToMainWnd) {
    mExpectedModel = expectedModel;
    mOutputNum = outputs;
    mInputNum = inputs;
    mTrimHundredths = trimHundredths;
    mNoiseToMainWnd = noiseToMainWnd ? 1 : 0;
}

void DspDevice::SetHwnd(HWND hwnd) { mMainWnd.store(hwnd); }

void DspDevice::SetForceUpgrade(std::uint8_t force) { mForceUpgrade = force; }

// --- opening and closing ---

void DspDevice::OpenHIDDevice() {
    auto lock = LockLink();
    // Opening an already open device changes nothing: the connection, the ring and the parser
    // state stay as they are.
    if (IsOpen()) return;
    hid::Backend& backend = hid::CurrentBackend();
    if (backend.Init() != 0) return;
    hid::Device* dev = backend.Open(VL42_VENDOR_ID, VL42_PRODUCT_ID);
    if (!dev) {
        LogPrintfW(L"unable to open device\n");
        // Why, in the library's words (a missing udev rule shows as a permission error).
        LogPrintfW(L"open error: %ls\n", backend.Error(nullptr));
        return;
    }

    // The buffers start zeroed and the library is offered one character less than they hold, so
    // the text stays terminated even when all 255 are filled.
    wchar_t manufacturer[kStringChars] = {};
    wchar_t product[kStringChars] = {};
    wchar_t serial[kStringChars] = {};
    wchar_t indexed[kStringChars] = {};
    int failures = 0;
    if (backend.GetManufacturerString(dev, manufacturer, kStringChars - 1) != 0) {
        LogPrintfW(L"Unable to read manufacturer string\n");
        manufacturer[0] = L'\0';
        ++failures;
    }
    if (backend.GetProductString(dev, product, kStringChars - 1) != 0) {
        LogPrintfW(L"Unable to read product string\n");
        product[0] = L'\0';
        ++failures;
    }
    if (backend.GetSerialNumberString(dev, serial, kStringChars - 1) != 0) {
        LogPrintfW(L"Unable to read serial number string\n");
        serial[0] = L'\0';
        ++failures;
    }
    if (backend.GetIndexedString(dev, 1, indexed, kStringChars - 1) != 0) {
        LogPrintfW(L"Unable to read indexed string 1\n");
        indexed[0] = L'\0';
        ++failures;
    }

    // The manufacturer goes to the standard output only.
    std::string line = platform::WideToUtf8(std::wstring(L"Manufacturer String: ") + manufacturer + L"\n");
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    LogPrintfW(L"Product String: %ls\n", product);
    LogPrintfW(L"Serial Number String: (%d) %ls", static_cast<int>(serial[0]), serial);
    LogPrintfW(L"\n");
    LogPrintfW(L"Indexed String 1: %ls\n", indexed);

    // Up to two unreadable strings are tolerated: a device without serial number and indexed
    // string counts 2 and is accepted, while a third failure rejects it. The handle has not been
    // published yet, so it is closed directly here.
    if (failures >= 3) {
        LogPrintfW(L"read HID info error, unable open device correctly\n");
        backend.Close(dev);
        return;
    }
    backend.SetNonblocking(dev, 1);
    // A frame cut off by the last connection's end must not swallow this one's first reply.
    mRxWriteIndex = 0;
    mRxReadIndex = 0;
    mRxFrame.state = 0;
    mRxLogMask = frame::LogMask();
    mBackend = &backend;
    // Published last, with release order: a thread that loads the handle with acquire order also
    // sees mBackend and the reset receive state set above.
    mHidHandle.store(dev, std::memory_order_release);
}

void DspDevice::CloseHIDDevice(bool sayGoodbye) {
    if (!IsOpen()) return;
    // One hold of the link for the goodbye and the close: waits for a request in progress
    // on another thread, and no queued command slips in between.
    auto lock = LockLink();
    if (!IsOpen()) return;  // another thread closed it meanwhile
    // The goodbye needs the handle, so it goes out before the exchange below. The link lock is
    // recursive, so the sending code can take it again on this thread.
    if (sayGoodbye) PC_Connect(0);
    // The member becomes null before the device is closed, so a later load finds no device instead
    // of a closed one.
    hid::Device* dev = mHidHandle.exchange(nullptr, std::memory_order_acq_rel);
    mBackend->Close(dev);
    mBackend = nullptr;
    WRITE_ROPRT.store(0);
    LogPrintfW(L"CloseHIDDevice!\n");
}

// --- sending and reading ---

bool DspDevice::SendCtrlCommand(std::uint8_t mcmd, std::uint8_t subcmd, std::uint8_t optype,
                                const std::uint8_t* payload, std::uint8_t len) {
    auto lock = LockLink();
    return SendLocked(mcmd, subcmd, optype, payload, len);
}

// The caller holds the link. True means the report was written, not that the device has answered;
// the reply is fetched separately with ReadLocked.
bool DspDevice::SendLocked(std::uint8_t mcmd, std::uint8_t subcmd, std::uint8_t optype,
                           const std::uint8_t* payload, std::uint8_t len) {
    if (!IsOpen()) return false;
    std::uint8_t report[frame::kReportSize];
    if (!frame::BuildCtrlReport(report, mcmd, subcmd, optype, payload, len)) {
        LogPrintfW(L"SendCtrlCommand: refused a payload of %d bytes\n", len);
        return false;
    }
    LogTimeStamp();
    LogPrintfW(L"SendCtrlCommand\n");

    LogPrintfW(L"begain to write data to devices:\n");
    const bool secret = frame::IsSecretCommand(mcmd, subcmd);
    std::wstring dump;
    dump.reserve(frame::kReportSize * 3 + 1);
    // Payload starts at index 7 with the checksum right behind it. For a secret command with len
    // 2, indexes 7, 8 and 9 print as "**" and the rest stays readable.
    for (std::size_t i = 0; i < frame::kReportSize; ++i)
        appendHexByte(dump, report[i], secret && i >= 7 && i <= 7u + len);  // values and checksum
    dump += L"\n";
    LogPrintfW(L"%ls", dump.c_str());

    // Test-and-set: two writes never overlap, and a waiting send only waits for a write
    // that is still running.
    std::int32_t expected = 0;
    while (!WRITE_ROPRT.compare_exchange_weak(expected, 1)) {
        // A failed exchange overwrites expected with the value it found, 1. Without this reset the
        // next try would swap 1 for 1 and succeed while the other write is still running.
        expected = 0;
        Sleep(1);
    }
    LogPrintfW(L"set WRITE_ROPRT = TRUE\n");

    // From here on every way out must clear WRITE_ROPRT; left at 1, it would keep the next send
    // waiting in the loop above.
    hid::Device* dev = mHidHandle.load(std::memory_order_acquire);
    if (!dev) {
        LogPrintfW(L"mHidHandle is NULL, can't send cmd\n");
        WRITE_ROPRT.store(0);
        return false;
    }
    if (mBackend->Write(dev, report, frame::kReportSize) < 0) {
        LogPrintfW(L"Write HidDeviceObject = %d errot = %ls\n", handleValue(dev), mBackend->Error(dev));
        WRITE_ROPRT.store(0);
        return false;
    }
    LogPrintfW(L"write data ok! HidDeviceObject = %d\n", handleValue(dev));
    LogTimeStamp();
    WRITE_ROPRT.store(0);
    return true;
}

namespace {
// The outcome of the last read of each thread (DspDevice::LastReadResult).
thread_local DspDevice::ReadResult tLastRead = DspDevice::ReadResult::Failed;
}  // namespace

// Each thread sees only the result of its own reads, so the worker cannot overwrite what a caller
// is about to ask for. A thread that has not read yet gets Failed.
DspDevice::ReadResult DspDevice::LastReadResult() { return tLastRead; }

// The buffer must have room for kInReportSize bytes, whatever the device actually sends.
bool DspDevice::ReadHIDData(std::uint8_t* buffer, std::uint32_t timeoutMs) {
    auto lock = LockLink();
    return ReadLocked(buffer, timeoutMs);
}

// Reads one report, copies it into the ring and parses it before returning, so handlers run inside
// this call with the link held. True means bytes arrived; they may hold a partial frame or one
// unrelated to the last request.
bool DspDevice::ReadLocked(std::uint8_t* buffer, std::uint32_t timeoutMs) {
    const DWORD start = GetTickCount();
    LogPrintfW(L"ReadHIDData timestart = %ld\n", static_cast<long>(start));
    mReadBusy.store(1);

    auto noHandle = [this] {
        LogPrintfW(L"mHidHandle is NULL\n");
        tLastRead = ReadResult::Failed;
        mBytesRead.store(0);
        mReadBusy.store(0);
        return false;
    };

    hid::Device* dev = mHidHandle.load(std::memory_order_acquire);
    if (!dev) return noHandle();
    // One library call: a time-out (0) ends the read, and so does an error (-1: the device
    // has gone), which would only repeat at once.
    const int timeout = timeoutMs > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(timeoutMs);
    // The clamp above matters because a larger value would turn negative as an int: 0xFFFFFFFF
    // would become -1, which hidapi takes as a wait without limit.
    const int n = mBackend->ReadTimeout(dev, buffer, frame::kInReportSize, timeout);
    mBytesRead.store(n);
    LogPrintfW(L"ReadHIDData done timeend-timestart = %ld\n", static_cast<long>(GetTickCount() - start));
    LogPrintfW(L"ReadHIDData NumberOfBytesRead = %d\n", n);
    if (n < 0) LogPrintfW(L"ReadHIDData error: %ls\n", mBackend->Error(dev));
    if (n <= 0) {
        tLastRead = n == 0 ? ReadResult::TimedOut : ReadResult::Failed;
        mBytesRead.store(0);
        mReadBusy.store(0);
        return false;
    }

    std::wstring dump = L"read data: ";
    // 11 is the length of the "read data: " prefix. With n = 64 this reserves 11 + 192 + 1 = 204
    // characters, enough for the whole line without growing.
    dump.reserve(11 + static_cast<std::size_t>(n) * 3 + 1);
    for (int i = 0; i < n; ++i) {
        if (!IsOpen()) return noHandle();
        PushRxByte(buffer[i]);
        appendHexByte(dump, buffer[i], mRxLogMask.Mask(buffer[i]));
    }
    dump += L"\n";
    LogPrintfW(L"%ls", dump.c_str());
    // Set before draining, because the handlers called from there may already ask for the result.
    // mReadBusy stays 1 until they are done.
    tLastRead = ReadResult::Reply;
    DrainRxRing();
    mReadBusy.store(0);
    return true;
}

void DspDevice::LogTimeStamp() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    {
        // Guards only the copy of the shared time stamp; the log line is printed from the local
        // one after the lock is released.
        std::lock_guard guard(mTimeStampLock);
        mTimeStamp = now;
    }
    // Only month, day and hour are padded: 9:05:03 and 7 ms appears as "09:5:3:7".
    LogPrintfW(L"%d.%02d.%02d %02d:%d:%d:%d\n", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
               now.wSecond, now.wMilliseconds);
}

// --- receive ring and parser ---

void DspDevice::PushRxByte(std::uint8_t byte) {
    // One slot always stays free, so that equal indexes can only mean an empty ring. With 1024
    // slots, a write index of 1023 wraps to 0, and the ring is full if the read index is 0.
    const std::uint32_t next = (mRxWriteIndex + 1) % kRxRingSize;
    if (next == mRxReadIndex) {  // 1023 unread bytes: keep them
        mRxStats.ringOverflow.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    mRxRing[mRxWriteIndex] = byte;
    mRxWriteIndex = next;
}

// The caller must have checked that the ring is not empty. The read index moves on before parsing,
// so code reached through a handler does not find this byte still pending.
void DspDevice::ParseOneLocked() {
    const std::uint8_t byte = mRxRing[mRxReadIndex];
    mRxReadIndex = (mRxReadIndex + 1) % kRxRingSize;
    mRxFrame.current = byte;
    mRxFrame.state = ParseRxByte(mRxFrame.state, byte, mRxFrame.len, mRxFrame.cmd, mRxFrame.data);
}

void DspDevice::DrainRxRing() {
    while (mRxReadIndex != mRxWriteIndex && IsOpen()) ParseOneLocked();
}

// Feeds one byte to the frame parser and acts on the outcome. State, len, group and body belong to
// the caller and carry over between calls, which lets a frame be split across reports.
std::uint8_t DspDevice::ParseRxByte(std::uint8_t state, std::uint8_t byte, std::uint8_t& len, std::uint8_t& group,
                                    std::uint8_t* body) {
    frame::StepResult result;
    const std::uint8_t next = frame::ParseFrameByte(state, byte, len, group, body, result);
    switch (result) {
    case frame::StepResult::Frame:
        if (len < 3) {  // no sub-command and operation type: nothing to decode
            mRxStats.tooShort.fetch_add(1, std::memory_order_relaxed);
            break;
        }
        mRxStats.dispatched.fetch_add(1, std::memory_order_relaxed);
        DispatchFrame(len, group, body);
        break;
    case frame::StepResult::BadChecksum:
        mRxStats.badChecksum.fetch_add(1, std::memory_order_relaxed);
        break;
    case frame::StepResult::Overlong:
        mRxStats.overlong.fetch_add(1, std::memory_order_relaxed);
        break;
    case frame::StepResult::None:
        break;
    }
    return next;
}

// Runs with the link held by the reading thread. Frames of other groups are ignored, although
// ParseRxByte has already counted them as dispatched.
void DspDevice::DispatchFrame(std::uint8_t len, std::uint8_t group, const std::uint8_t* body) {
    switch (group) {
    case MCMD_DSP:
        OnDspResponse(len, body);
        break;
    case MCMD_SCENE:
        OnSceneResponse(len, body);
        break;
    case MCMD_MCU:
        OnMcuResponse(len, body);
        break;
    case MCMD_KTV:
        OnKtvResponse(len, body);
        break;
    default:
        break;
    }
}

// The count covers only the time spent waiting: raised before blocking, lowered once the lock is
// owned. LockLinkForWorker watches it to let other threads go first.
std::unique_lock<std::recursive_mutex> DspDevice::LockLink() {
    mLinkWaiters.fetch_add(1);
    std::unique_lock<std::recursive_mutex> lock(mLinkLock);
    mLinkWaiters.fetch_sub(1);
    return lock;
}

std::unique_lock<std::recursive_mutex> DspDevice::LockLinkForWorker() {
    while (mLinkWaiters.load() > 0) Sleep(1);
    // A caller may still arrive between the last check and this lock; the mutex then decides who
    // goes first, so the priority is a preference and exclusion does not depend on it.
    return std::unique_lock<std::recursive_mutex>(mLinkLock);
}

// Discards unread bytes only; the parser keeps its place in the current frame, unlike in
// OpenHIDDevice, which resets both.
void DspDevice::ResetRxRing() {
    auto lock = LockLink();
    mRxWriteIndex = 0;
    mRxReadIndex = 0;
}

// Takes a single byte per call and returns false on an empty ring. The byte that completes a frame
// runs its handler before this returns.
bool DspDevice::ParsePendingRxByte() {
    auto lock = LockLink();
    if (mRxReadIndex == mRxWriteIndex) return false;
    ParseOneLocked();
    return true;
}

// The counters are loaded one by one, so a read running meanwhile can leave them slightly out of
// step with each other.
DspDevice::RxStats DspDevice::RxStatistics() const {
    RxStats s;
    s.dispatched = mRxStats.dispatched.load();
    s.badChecksum = mRxStats.badChecksum.load();
    s.overlong = mRxStats.overlong.load();
    s.tooShort = mRxStats.tooShort.load();
    s.ringOverflow = mRxStats.ringOverflow.load();
    return s;
}

// --- builder helpers ---

DspDevice::Payload DspDevice::MakePayload(std::size_t n) { return Payload(new std::uint8_t[n > 0 ? n : 1]()); }

bool DspDevice::SendImmediate(std::uint8_t group, std::uint8_t subcmd, std::uint8_t optype,
                              const std::uint8_t* payload, std::uint8_t len, DWORD timeoutMs) {
    // Held across the write and the read, so no other thread can take the reply in between or
    // overwrite mInReport. The returned value describes the read alone.
    auto lock = LockLink();
    SendLocked(group, subcmd, optype, payload, len);
    return ReadLocked(mInReport.get(), timeoutMs);
}

bool DspDevice::SendNoReply(std::uint8_t group, std::uint8_t subcmd, std::uint8_t optype,
                            const std::uint8_t* payload, std::uint8_t len) {
    auto lock = LockLink();
    return SendLocked(group, subcmd, optype, payload, len);
}

void DspDevice::Enqueue(std::uint8_t group, std::uint8_t subcmd, std::uint8_t optype, Payload payload,
                        std::uint8_t len) {
    if (!mQueueMode.load()) return;  // dropped: the payload is freed here
    McuCmd cmd;
    cmd.mcmd = group;
    cmd.subcmd = subcmd;
    cmd.optype = optype;
    cmd.cmd_data = std::move(payload);
    cmd.len = len;
    // Shared with TakeQueuedCommand, so adding and removing never overlap. It is separate from the
    // link lock, which lets callers queue commands while the worker waits for a reply.
    std::lock_guard guard(mEnqueueLock);
    mCmdQueue.enqueue(std::move(cmd));  // fails only when memory runs out; then the command is lost
}

// False from the queued path only means there is no reply yet, not that the command failed. In
// that case timeoutMs is unused, as the worker applies its own.
bool DspDevice::Submit(std::uint8_t group, std::uint8_t subcmd, std::uint8_t optype, Payload payload,
                       std::uint8_t len, bool immediate, DWORD timeoutMs) {
    if (immediate) return SendImmediate(group, subcmd, optype, payload.get(), len, timeoutMs);
    Enqueue(group, subcmd, optype, std::move(payload), len);
    return false;
}

bool DspDevice::SubmitByte(std::uint8_t group, std::uint8_t subcmd, std::uint8_t value, bool immediate) {
    Payload p = MakePayload(1);
    p[0] = value;
    return Submit(group, subcmd, OP_SET, std::move(p), 1, immediate, READ_TIMEOUT_DEFAULT);
}

// --- worker ---

void DspDevice::LogQueuedCommand(const McuCmd& cmd) {
    // Secret commands show how many values they carry but not the values. A null payload prints
    // none, whatever len says.
    const bool secret = frame::IsSecretCommand(cmd.mcmd, cmd.subcmd);
    wchar_t head[96];
    std::swprintf(head, 96, L"get mcmd 0x%02x subcmd 0x%02x optype 0x%02x len 0x%02x ", cmd.mcmd, cmd.subcmd,
                  cmd.optype, cmd.len);
    std::wstring line = head;
    for (unsigned i = 0; i < cmd.len && cmd.cmd_data; ++i) {
        wchar_t item[40];
        if (secret)
            std::swprintf(item, 40, L"cmd_data[%u](0x**) ", i);
        else
            std::swprintf(item, 40, L"cmd_data[%u](0x%02x) ", i, cmd.cmd_data[i]);
        line += item;
    }
    line += L"\n";
    LogPrintfW(L"%ls", line.c_str());
}

// Does not wait: an empty queue gives false at once, and the worker does its own sleeping.
bool DspDevice::TakeQueuedCommand(McuCmd& cmd) {
    std::lock_guard guard(mEnqueueLock);
    return mCmdQueue.try_dequeue(cmd);
}

void DspDevice::McuCmdThread(DspDevice* device) {
    LogPrintfW(L"McuCmdThread start\n");
    McuCmd cmd;
    while (device->mThreadRun.load()) {
        if (!device->TakeQueuedCommand(cmd)) {
            Sleep(kWorkerIdleSleepMs);
            continue;
        }
        LogQueuedCommand(cmd);
        // Taken only after a command has been dequeued and released at the end of each round, so
        // callers get a turn between queued commands.
        auto lock = device->LockLinkForWorker();
        device->SendLocked(cmd.mcmd, cmd.subcmd, cmd.optype, cmd.cmd_data.get(), cmd.len);
        // The values are already in the written report, so the payload need not be kept during the
        // wait for the reply.
        cmd.cmd_data.reset();
        device->ReadLocked(device->mInReport.get(), kQueuedReadTimeoutMs);
    }
    // The stop flag can clear while commands are still queued. They are logged and freed here
    // without touching the link, so shutdown does not wait for one reply per leftover command.
    while (device->TakeQueuedCommand(cmd)) {  // left over: freed unsent
        LogQueuedCommand(cmd);
        cmd.cmd_data.reset();
    }
    LogPrintfW(L"McuCmdThread end\n");
}
