/*
 * Plays a USB HID device in software, for a program that opens, writes and reads it. Write parses
 * each output report and passes its frames to the model, whose replies are queued as input reports
 * with a due time; ReadTimeout hands them out in order. Injected faults change replies, strings
 * and bus presence along the way. One mutex guards all state, and each change a waiter must see
 * raises an event count and wakes all waiters. Once a listener is set, a watcher thread reports
 * plug changes to it outside the lock.
 */
#include "sim/virtual_processor.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "sim/processor_model.h"

namespace sim {

namespace {

constexpr unsigned short kVendorId = 0x0483;
constexpr unsigned short kProductId = 0x5750;
constexpr DWORD kDefaultRestartMs = 2000;

// In the order of the index given to ReadString: manufacturer, product, serial number, and the
// string with index 1.
const wchar_t* const kStrings[4] = {L"Pelcor", L"VL42.10 DSP", L"VL4210-0001", L"Pelcor"};

DWORD Now() { return platform::CurrentClock().TickCount(); }

// Whether tick a is at or after tick b (ticks wrap at 2^32).
bool Reached(DWORD a, DWORD b) { return static_cast<std::int32_t>(a - b) >= 0; }

// Cuts text to maxChars - 1 characters and ends it with a zero. maxChars must be at least 1, which
// ReadString checks first.
int CopyString(const wchar_t* text, wchar_t* buf, std::size_t maxChars) {
    std::size_t i = 0;
    for (; text[i] != 0 && i + 1 < maxChars; ++i) buf[i] = text[i];
    buf[i] = 0;
    return 0;
}

}  // namespace

// Everything behind the public class. Its methods expect the caller to hold the mutex, except
// Watch, which takes it itself.
struct VirtualProcessor::Impl {
    // An open handle. Handles are kept until the processor object goes, so that a call
    // racing with Close never touches freed memory.
    struct Handle {
        bool live = true;         // false once closed or once the device dropped off
        // Matters only to reads with a negative time-out, which then return at once instead of
        // waiting without end.
        bool nonblocking = false;
        std::wstring error;
    };

    struct InputReport {
        std::array<std::uint8_t, kInputReportSize> bytes{};
        DWORD readyAt = 0;
        bool restartAfter = false;  // the processor restarts once this report has been read
    };

    mutable std::mutex mutex;
    std::condition_variable changed;
    unsigned long events = 0;  // counts every change a waiting read must look at

    ProcessorModel model;

    std::deque<std::unique_ptr<Handle>> handles;
    // The one handle that can be open at a time, null when there is none. It points into handles.
    Handle* open = nullptr;
    std::wstring openError = L"no error";

    // Bus presence.
    bool plugged = true;
    // While this is set, plugged is false and backAt holds the tick of the return.
    bool restarting = false;
    DWORD backAt = 0;
    DWORD restartMs = kDefaultRestartMs;

    // Faults.
    bool refuseOpen = false;
    // Indexed like kStrings. A flag is used up by the read it makes fail.
    std::array<bool, 4> failString{};
    int dropReplies = 0;
    DWORD delayNext = 0;
    bool splitNext = false;
    bool corruptNext = false;
    std::vector<std::uint8_t> prefixNext;
    // Reports still to come before the unplug, -1 when none is planned. holdAfter counts in the
    // same way.
    int unplugAfter = -1;
    int holdAfter = -1;
    bool holding = false;   // a write waits for Release()
    // Used twice: it delays each reply's due time, and Write sleeps for it before returning.
    DWORD usbIntervalMs = 0;

    // Strictly first in, first out. Only the front report's due time is looked at, so a delayed
    // reply also holds back those queued after it.
    std::deque<InputReport> input;

    // Recording.
    std::vector<std::vector<std::uint8_t>> reports;
    std::vector<ReceivedFrame> frames;
    // Counts input reports handed to reads, not frames: a reply spread over two reports adds two.
    std::size_t repliesSent = 0;
    std::vector<int> expiredReads;  // the time-outs of reads that ran out with no report
    std::size_t handlesOpened = 0;
    // Reads blocked at this moment, not a running total.
    int waitingReads = 0;

    // Plug notices, delivered in order by the watcher thread outside the lock.
    std::function<void(bool)> listener;
    std::deque<bool> notices;
    std::thread watcher;
    bool stopWatcher = false;

    // With no listener the change is not kept, so a listener set later hears nothing of earlier
    // changes.
    void Notice(bool pluggedIn) {
        if (!listener) return;
        notices.push_back(pluggedIn);
        Notify();
    }

    // Brings a restarted processor back on time and hands the notices to the listener.
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopWatcher) {
            UpdatePresence();
            if (!notices.empty()) {
                const bool in = notices.front();
                notices.pop_front();
                // A copy, because SetPlugListener may replace the listener while the lock is
                // released for the call. The call runs unlocked so that the listener can use this
                // object's methods without a deadlock.
                auto call = listener;
                lock.unlock();
                if (call) call(in);
                lock.lock();
                // Start over, since anything may have changed while the lock was released.
                continue;
            }
            // Taken under the same lock as the checks above, so a change made after them differs
            // from this number and ends the wait.
            const unsigned long seen = events;
            auto woken = [&] { return events != seen || stopWatcher; };
            // A restart ends by the clock and not by an event, so this wait needs a limit. Without
            // a restart only an event can bring work.
            if (restarting) {
                const DWORD now = Now();
                platform::WaitFor(changed, lock, Reached(now, backAt) ? 0 : backAt - now, woken);
            } else {
                changed.wait(lock, woken);
            }
        }
    }

    // Compares addresses and never follows the caller's pointer before it is known. Closed handles
    // are still found, so callers must check live as well.
    Handle* Find(hid::Device* dev) {
        auto* h = reinterpret_cast<Handle*>(dev);
        for (auto& owned : handles)
            if (owned.get() == h) return h;
        return nullptr;
    }

    // The count must rise before the wake-up, because the waiters' conditions compare it. Reads,
    // held writes and the watcher share one condition variable, hence notify_all.
    void Notify() {
        ++events;
        changed.notify_all();
    }

    // Comes back on the bus when a restart has run its time.
    void UpdatePresence() {
        // Nothing else ends a restart on time. The watcher, Open and IsPluggedIn call this, so
        // without a watcher the return takes effect at the next such call.
        if (restarting && Reached(Now(), backAt)) {
            restarting = false;
            plugged = true;
            Notice(true);
        }
    }

    // The device leaves the bus: the open handle fails from now on.
    void DropOff() {
        if (open) {
            open->live = false;
            open->error = L"device disconnected";
            // The handle stays in the list but can't come back to life. Clearing this lets the
            // program open a new one after the return.
            open = nullptr;
        }
        // Replies not yet read are lost with the connection.
        input.clear();
        Notify();
    }

    // Also cancels a restart in progress, so the device stays away until Replug.
    void Unplug() {
        if (plugged || restarting) Notice(false);
        plugged = false;
        restarting = false;
        DropOff();
    }

    // A device that is already off the bus gives no second notice, but its time away starts anew.
    void Restart() {
        if (plugged) Notice(false);
        plugged = false;
        restarting = true;
        backAt = Now() + restartMs;
        DropOff();
    }

    // Queues one reply frame as input reports, with the faults that wait for a reply.
    void QueueReply(const Reply& reply, bool restartAfter) {
        // A dropped reply leaves the other one-time faults for the next reply that is really
        // queued. A restart tied to it must happen here, as no report is left to carry it.
        if (dropReplies > 0) {
            --dropReplies;
            if (restartAfter) Restart();
            return;
        }
        std::vector<std::uint8_t> frame = BuildFrame(reply.group, reply.body);
        if (corruptNext) {
            // The frame now sums to 1 instead of 0 modulo 256. This holds for a checksum of 0xFF
            // too, which wraps to 0.
            frame.back() = static_cast<std::uint8_t>(frame.back() + 1);
            corruptNext = false;
        }
        // The stray bytes go in front of the frame in the same byte run. The clear afterwards
        // makes sure the member is empty after the move, so they are sent once.
        std::vector<std::uint8_t> bytes = std::move(prefixNext);
        prefixNext.clear();
        const std::size_t frameStart = bytes.size();
        bytes.insert(bytes.end(), frame.begin(), frame.end());

        if (splitNext) {
            // Every input report is 64 bytes, so a frame continues in the next report only
            // when its first part ends a report: fill the front with idle zeros (skipped
            // between frames) so the frame's length byte is the last byte of a report. A
            // report never ends early, which would put its zero fill inside the frame.
            const std::size_t firstPart = frameStart + 3;
            // With no stray bytes firstPart is 3 and fill 61, so the length byte is byte 63, the
            // last of the report. With 70 stray bytes firstPart is 73 and fill 55, and the length
            // byte ends the second report. The outer remainder turns a fill of 64 into 0 when the
            // end already fits.
            const std::size_t fill = (kInputReportSize - firstPart % kInputReportSize) % kInputReportSize;
            bytes.insert(bytes.begin(), fill, 0);
            splitNext = false;
        }
        const DWORD readyAt = Now() + usbIntervalMs + delayNext;
        delayNext = 0;
        QueueBytes(bytes, readyAt, {}, restartAfter);
    }

    // Spreads bytes over 64-byte input reports, starting a new report at each cut.
    void QueueBytes(const std::vector<std::uint8_t>& bytes, DWORD readyAt, const std::vector<std::size_t>& cuts,
                    bool restartAfter) {
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            std::size_t end = std::min(bytes.size(), pos + kInputReportSize);
            // The nearest cut wins. For 100 bytes and a cut at 10 the reports hold bytes 0 to 9,
            // 10 to 73 and 74 to 99.
            for (std::size_t cut : cuts)
                if (cut > pos && cut < end) end = cut;
            // Starts as all zeros, so whatever a short piece leaves over is zero fill.
            InputReport report;
            std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.begin() + static_cast<std::ptrdiff_t>(end),
                      report.bytes.begin());
            report.readyAt = readyAt;
            input.push_back(report);
            pos = end;
        }
        // Only the last report carries the mark, because a restart clears the queue and would take
        // the remaining parts with it.
        if (restartAfter && !input.empty()) input.back().restartAfter = true;
        Notify();
    }

    // Returns 0 or -1. The buffer is emptied first, so a failed call leaves an empty string there.
    // An unknown handle has no place to keep an error text, so it gets only the -1.
    int ReadString(hid::Device* dev, int which, wchar_t* buf, std::size_t maxChars) {
        if (buf && maxChars > 0) buf[0] = 0;
        auto* h = Find(dev);
        if (!h) return -1;
        if (!h->live) {
            h->error = L"device disconnected";
            return -1;
        }
        if (!buf || maxChars == 0) {
            h->error = L"no room for the string";
            return -1;
        }
        if (failString[which]) {
            failString[which] = false;
            h->error = L"string descriptor not readable";
            return -1;
        }
        return CopyString(kStrings[which], buf, maxChars);
    }

    // The restart goes with the last reply, so that the program can read all of them first. With
    // no reply it happens at once.
    void Process(const ReceivedFrame& frame) {
        CommandOutcome outcome = model.Handle(frame);
        for (std::size_t i = 0; i < outcome.replies.size(); ++i)
            QueueReply(outcome.replies[i], outcome.restart && i + 1 == outcome.replies.size());
        if (outcome.restart && outcome.replies.empty()) Restart();
    }
};

VirtualProcessor::VirtualProcessor() : mImpl(std::make_unique<Impl>()) {}

// The block releases the mutex before the join, since the watcher needs it to see the stop flag
// and leave. Notices still waiting are not delivered. The listener must not destroy this object,
// as the watcher would then join itself.
VirtualProcessor::~VirtualProcessor() {
    {
        std::lock_guard<std::mutex> lock(mImpl->mutex);
        mImpl->stopWatcher = true;
        mImpl->Notify();
    }
    if (mImpl->watcher.joinable()) mImpl->watcher.join();
}

int VirtualProcessor::Init() { return 0; }

hid::Device* VirtualProcessor::Open(unsigned short vendorId, unsigned short productId) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    Impl& d = *mImpl;
    // Lets a restart whose time is up count as finished even when no watcher runs.
    d.UpdatePresence();
    if (vendorId != kVendorId || productId != kProductId) {
        d.openError = L"no device with this vendor and product id";
        return nullptr;
    }
    if (!d.plugged) {
        d.openError = L"device not connected";
        return nullptr;
    }
    if (d.refuseOpen) {
        d.openError = L"access denied";
        return nullptr;
    }
    if (d.open) {
        d.openError = L"device already open";
        return nullptr;
    }
    d.handles.push_back(std::make_unique<Impl::Handle>());
    d.open = d.handles.back().get();
    ++d.handlesOpened;
    // A new handle starts with an empty queue, without reports from before it was opened.
    d.input.clear();
    d.openError = L"no error";
    // The address of the Handle serves as the opaque device pointer, which Find compares later.
    return reinterpret_cast<hid::Device*>(d.open);
}


int VirtualProcessor::GetManufacturerString(hid::Device* dev, wchar_t* buf, std::size_t maxChars) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->ReadString(dev, 0, buf, maxChars);
}

int VirtualProcessor::GetProductString(hid::Device* dev, wchar_t* buf, std::size_t maxChars) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->ReadString(dev, 1, buf, maxChars);
}

int VirtualProcessor::GetSerialNumberString(hid::Device* dev, wchar_t* buf, std::size_t maxChars) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->ReadString(dev, 2, buf, maxChars);
}

int VirtualProcessor::GetIndexedString(hid::Device* dev, int index, wchar_t* buf, std::size_t maxChars) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    if (index != 1) {
        // Same promise as in ReadString: the caller's buffer holds an empty string after a
        // failure.
        if (buf && maxChars > 0) buf[0] = 0;
        if (auto* h = mImpl->Find(dev)) h->error = L"no string with this index";
        return -1;
    }
    return mImpl->ReadString(dev, 3, buf, maxChars);
}

int VirtualProcessor::SetNonblocking(hid::Device* dev, int nonblock) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    auto* h = mImpl->Find(dev);
    if (!h || !h->live) return -1;
    h->nonblocking = nonblock != 0;
    return 0;
}

int VirtualProcessor::Write(hid::Device* dev, const unsigned char* data, std::size_t length) {
    DWORD interval = 0;
    {
        std::unique_lock<std::mutex> lock(mImpl->mutex);
        Impl& d = *mImpl;
        auto* h = d.Find(dev);
        if (!h) return -1;
        if (!h->live) {
            h->error = L"device disconnected";
            return -1;
        }
        // The first byte is the report id and must be 0, followed by at most 64 frame bytes.
        if (!data || length == 0 || length > kOutputReportSize || data[0] != 0) {
            h->error = L"not a valid output report";
            return -1;
        }
        // A shorter write is filled up with zeros, so the recording and the parser get full-size
        // reports. The zeros can't start a frame.
        std::vector<std::uint8_t> report(kOutputReportSize, 0);
        std::copy(data, data + length, report.begin());
        d.reports.push_back(report);
        for (ReceivedFrame& frame : ParseOutputReport(report.data(), report.size())) {
            d.frames.push_back(frame);
            d.Process(frame);
        }
        // The last report before an unplug is taken, but its answer never leaves.
        if (d.unplugAfter > 0 && --d.unplugAfter == 0) {
            d.unplugAfter = -1;
            d.Unplug();
        }
        // The frames are processed by now, so their replies can already be read while this write
        // blocks.
        if (d.holdAfter > 0 && --d.holdAfter == 0) {
            d.holdAfter = -1;
            d.holding = true;
            d.Notify();
            // The wait gives up the mutex, so other calls go on. It ends by Release or
            // ClearFaults, or when the handle dies by Close, an unplug or a restart.
            d.changed.wait(lock, [&] { return !d.holding || !h->live; });
            d.holding = false;
            d.Notify();
        }
        // Copied under the lock, because SetUsbIntervalMs may change it during the sleep below.
        // The sleep itself comes after the unlock so that reads aren't held up.
        interval = d.usbIntervalMs;
    }
    if (interval > 0) platform::CurrentClock().Sleep(interval);
    // The report counts as written in full even if it made the device leave the bus.
    return static_cast<int>(length);
}

// Returns the number of bytes given, 0 when the time runs out, or -1 for an unknown or dead
// handle. A negative timeoutMs waits without end unless the handle is nonblocking, and 0 only
// looks. Each pass of the loop judges the whole situation afresh, so a wake-up meant for someone
// else does no harm.
int VirtualProcessor::ReadTimeout(hid::Device* dev, unsigned char* data, std::size_t length, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mImpl->mutex);
    Impl& d = *mImpl;
    auto* h = d.Find(dev);
    if (!h) return -1;
    if (timeoutMs < 0 && h->nonblocking) timeoutMs = 0;
    const DWORD start = Now();
    for (;;) {
        if (!h->live) {
            if (h->error.empty()) h->error = L"device closed";
            return -1;
        }
        const DWORD now = Now();
        if (!d.input.empty() && Reached(now, d.input.front().readyAt)) {
            Impl::InputReport report = d.input.front();
            d.input.pop_front();
            // A report is taken off the queue whole. If length is below 64, the bytes beyond it
            // are lost and not kept for the next read.
            const std::size_t n = std::min(length, kInputReportSize);
            if (data) std::copy(report.bytes.begin(), report.bytes.begin() + static_cast<std::ptrdiff_t>(n), data);
            ++d.repliesSent;
            // Comes after the copy, because Restart empties the queue and ends this handle. The
            // read still succeeds, and the next one fails.
            if (report.restartAfter) d.Restart();
            d.Notify();
            return static_cast<int>(n);
        }
        // How long to wait: until the time-out, or until the next report is due.
        bool limited = timeoutMs >= 0;
        DWORD waitMs = 0;
        if (limited) {
            // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
            // is 32 ms.
            const DWORD elapsed = now - start;
            if (elapsed >= static_cast<DWORD>(timeoutMs)) {
                // Only reads that had time to wait are recorded, not polls with 0.
                if (timeoutMs > 0) d.expiredReads.push_back(timeoutMs);
                return 0;
            }
            waitMs = static_cast<DWORD>(timeoutMs) - elapsed;
        }
        if (!d.input.empty()) {
            // The front report is not due yet, so this is above zero. With 400 ms left and a
            // report due in 30 ms the read sleeps 30 ms and looks again.
            const DWORD due = d.input.front().readyAt - now;
            if (!limited || due < waitMs) waitMs = due;
            // No event is raised when a queued report comes due, so even an endless read needs a
            // limit here.
            limited = true;
        }
        const unsigned long seen = d.events;
        auto woken = [&] { return d.events != seen; };
        // Changed under the lock on both sides of the wait, so WaitingReads sees a read only while
        // it is blocked.
        ++d.waitingReads;
        if (limited) platform::WaitFor(d.changed, lock, waitMs, woken);
        else d.changed.wait(lock, woken);
        --d.waitingReads;
    }
}

// A null dev asks for the result of the last Open. The pointer refers to the stored text, so use
// it before a call that may set another error there.
const wchar_t* VirtualProcessor::Error(hid::Device* dev) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    if (!dev) return mImpl->openError.c_str();
    auto* h = mImpl->Find(dev);
    if (!h) return L"unknown device handle";
    return h->error.empty() ? L"no error" : h->error.c_str();
}

// Unknown handles are ignored, and closing twice changes nothing that matters.
void VirtualProcessor::Close(hid::Device* dev) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    Impl& d = *mImpl;
    auto* h = d.Find(dev);
    if (!h) return;
    h->live = false;
    h->error = L"device closed";
    // Closing an old handle must not end a newer one or throw away its reports.
    if (d.open == h) {
        d.open = nullptr;
        d.input.clear();
    }
    // Wakes a read or held write on this handle, so that it sees the closed state.
    d.Notify();
}

// --- fault injection ---

void VirtualProcessor::SetRefuseOpen(bool refuse) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->refuseOpen = refuse;
}

// The first count strings in the order of kStrings fail once each: 2 means manufacturer and
// product. 0 clears all the flags.
void VirtualProcessor::SetFailingStrings(int count) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    for (int i = 0; i < 4; ++i) mImpl->failString[i] = i < count;
}

// Sets the number anew instead of adding to it.
void VirtualProcessor::DropNextReplies(int count) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->dropReplies = count < 0 ? 0 : count;
}

// Acts on the next reply to be queued. Replies already waiting keep their due time.
void VirtualProcessor::DelayNextReply(DWORD ms) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->delayNext = ms;
}

void VirtualProcessor::SplitNextReply() {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->splitNext = true;
}

void VirtualProcessor::CorruptNextReply() {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->corruptNext = true;
}

void VirtualProcessor::PrefixNextReply(std::vector<std::uint8_t> stray) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->prefixNext = std::move(stray);
}

// Goes around QueueReply, so the reply faults and the USB interval don't apply and aren't used up.
// The frame is due at once but still waits behind reports queued earlier.
void VirtualProcessor::SendUnasked(std::uint8_t group, std::vector<std::uint8_t> body) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    Impl& d = *mImpl;
    if (!d.open) return;
    d.QueueBytes(BuildFrame(group, body), Now(), {}, false);
    d.Notify();
}

void VirtualProcessor::UnplugNow() {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->unplugAfter = -1;
    mImpl->Unplug();
}

// A count of 0 or less unplugs right away.
void VirtualProcessor::UnplugAfterReports(int count) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    if (count <= 0) {
        mImpl->unplugAfter = -1;
        mImpl->Unplug();
    } else {
        mImpl->unplugAfter = count;
    }
}

void VirtualProcessor::HoldAfterReports(int count) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->holdAfter = count > 0 ? count : -1;
}

// Also cancels a hold whose count has not run out yet.
void VirtualProcessor::Release() {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->holdAfter = -1;
    mImpl->holding = false;
    mImpl->Notify();
}

bool VirtualProcessor::Holding() const {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->holding;
}

// Cuts a running restart short. The handle that died with the unplug stays dead, so the program
// has to open the device again.
void VirtualProcessor::Replug() {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    if (!mImpl->plugged) mImpl->Notice(true);
    mImpl->plugged = true;
    mImpl->restarting = false;
    mImpl->Notify();
}

void VirtualProcessor::ReplyNotReady(int count) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->model.SetNotReady(count);
}

// Lets a held write go on, too. The USB interval, the restart time and the bus presence stay as
// they are.
void VirtualProcessor::ClearFaults() {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    Impl& d = *mImpl;
    d.refuseOpen = false;
    d.failString.fill(false);
    d.dropReplies = 0;
    d.delayNext = 0;
    d.splitNext = false;
    d.corruptNext = false;
    d.prefixNext.clear();
    d.unplugAfter = -1;
    d.holdAfter = -1;
    d.holding = false;
    d.Notify();
    d.model.SetNotReady(0);
}

void VirtualProcessor::SetUsbIntervalMs(DWORD ms) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->usbIntervalMs = ms;
}

// --- recording ---

std::vector<std::vector<std::uint8_t>> VirtualProcessor::ReceivedReports() const {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->reports;
}

std::vector<ReceivedFrame> VirtualProcessor::ReceivedFrames() const {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->frames;
}

std::size_t VirtualProcessor::RepliesSent() const {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->repliesSent;
}

// The number of waiting reads is left alone, as it describes reads still in progress.
void VirtualProcessor::ClearRecording() {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->reports.clear();
    mImpl->frames.clear();
    mImpl->repliesSent = 0;
    mImpl->expiredReads.clear();
    mImpl->handlesOpened = 0;
}

std::size_t VirtualProcessor::HandlesOpened() const {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->handlesOpened;
}

std::vector<int> VirtualProcessor::ExpiredReadTimeouts() const {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->expiredReads;
}

bool VirtualProcessor::IsOpenNow() const {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->open != nullptr;
}

bool VirtualProcessor::IsPluggedIn() const {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    // May finish a restart and raise a plug notice, although the method is const.
    mImpl->UpdatePresence();
    return mImpl->plugged;
}

// --- state ---

ProcessorState VirtualProcessor::State() const {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->model.State();
}

void VirtualProcessor::SetState(const ProcessorState& state) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->model.State() = state;
}

// The edit runs under the lock, so it must not call methods of this object: the mutex is not
// recursive and the call would block.
void VirtualProcessor::EditState(const std::function<void(ProcessorState&)>& edit) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    edit(mImpl->model.State());
}

// Replaces the whole state, firmware versions and mode included. The boot loader, the bus presence
// and the queue are not touched.
void VirtualProcessor::FactoryReset() {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->model.State() = FactoryState();
}

// Applies from the next restart on, since a running one has already fixed its return tick.
void VirtualProcessor::SetRestartMs(DWORD ms) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->restartMs = ms;
}

void VirtualProcessor::SetUpdateVersions(std::uint8_t mcuMain, std::uint8_t mcuSlave, std::array<std::uint8_t, 4> flash,
                                         std::uint8_t bootloader) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->model.SetUpdateVersions(mcuMain, mcuSlave, flash, bootloader);
}

void VirtualProcessor::SetVerifyImageChecksum(bool verify) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    mImpl->model.Loader().SetVerifyChecksum(verify);
}

LoaderStatus VirtualProcessor::UpdateStatus() const {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->model.Loader().Status();
}

UpdateKind VirtualProcessor::UpdateKindNow() const {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->model.Loader().Kind();
}

std::string VirtualProcessor::UpdateFailure() const {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->model.Loader().FailureReason();
}

std::vector<ReceivedBlock> VirtualProcessor::UpdateBlocks() const {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->model.Loader().Blocks();
}

std::vector<std::uint8_t> VirtualProcessor::UpdatedImage() const {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->model.Loader().Image();
}

void VirtualProcessor::SetPlugListener(std::function<void(bool pluggedIn)> listener) {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    Impl& d = *mImpl;
    // A notice the watcher has already picked up may still reach the previous listener after this
    // returns.
    d.listener = std::move(listener);
    if (!d.listener) d.notices.clear();
    // The first listener starts the thread, and it then runs until the destructor joins it. The
    // reference it holds stays valid that long, because Impl is destroyed only after the join.
    if (d.listener && !d.watcher.joinable()) d.watcher = std::thread([&d] { d.Watch(); });
}

int VirtualProcessor::WaitingReads() const {
    std::lock_guard<std::mutex> lock(mImpl->mutex);
    return mImpl->waitingReads;
}

// Created on the first call, which the language makes safe across threads, and destroyed at
// program exit.
VirtualProcessor& SharedProcessor() {
    static VirtualProcessor processor;
    return processor;
}

}  // namespace sim
