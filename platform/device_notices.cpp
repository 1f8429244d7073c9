/*
 * Turns udev events for hidraw nodes into WM_DEVICECHANGE messages for registered windows. The
 * first registration starts a Monitor, whose thread passes each event through
 * HidNoticeBook::Translate and hands the result to PostHidDeviceNotice, which posts a separate
 * heap record to each window. Removing the last registration stops the monitor and joins its
 * thread. Registration and removal take monitorLock before lock, while posting takes lock alone;
 * the join must happen with lock free.
 */
#include "platform/device_notices.h"

#include <fcntl.h>
#include <libudev.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/codepage.h"
#include "platform/messaging.h"

namespace platform {

// ---- Records ----

std::unique_ptr<DeviceNoticeRecord> TakeDeviceNotice(LPARAM lParam) {
    // Takes ownership of the raw pointer that PostHidDeviceNotice put into lParam, so call it at
    // most once per notice; a second call would free the record twice.
    return std::unique_ptr<DeviceNoticeRecord>(reinterpret_cast<DeviceNoticeRecord*>(lParam));
}

// The returned unique_ptr is a temporary and frees the record at the end of this statement; an
// lParam of 0 frees nothing.
void DeleteDeviceNotice(LPARAM lParam) { TakeDeviceNotice(lParam); }

std::wstring DeviceNoticePath(const DeviceNoticeRecord& record) {
    // The search is bounded by the array, so a name without a terminator is read in full but not
    // beyond its end.
    const char16_t* end = std::find(std::begin(record.dbcc_name), std::end(record.dbcc_name), u'\0');
    return Utf16ToWide(std::u16string_view(record.dbcc_name, static_cast<std::size_t>(end - record.dbcc_name)));
}

bool DiscardDeviceNotice(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Other WM_DEVICECHANGE kinds, such as DBT_DEVNODES_CHANGED, are turned down here, so their
    // lParam is not treated as a record.
    if (msg != WM_DEVICECHANGE || (wParam != DBT_DEVICEARRIVAL && wParam != DBT_DEVICEREMOVECOMPLETE)) return false;
    DeleteDeviceNotice(lParam);
    return true;
}

std::wstring HidDevicePath(unsigned vendorId, unsigned productId, const std::string& syspath) {
    wchar_t head[32];
    // The masks hold each id to four digits, so the head is always 22 characters and fits the
    // buffer: "HID#VID_0483&PID_5750#".
    std::swprintf(head, 32, L"HID#VID_%04X&PID_%04X#", vendorId & 0xFFFFu, productId & 0xFFFFu);
    return head + Utf8ToWide(syspath);
}

// ---- The rule from udev events to notices ----

namespace {

// HID_ID is "bus:vendor:product" in hex ("0003:00000483:00005750").
bool ParseHidId(const std::string& hidId, unsigned& vendor, unsigned& product) {
    unsigned bus = 0;
    char tail = 0;
    // The trailing %c catches anything after the third number: a clean id converts 3 items, while
    // one with extra text converts 4 and is refused.
    return std::sscanf(hidId.c_str(), "%x:%x:%x%c", &bus, &vendor, &product, &tail) == 3;
}

}  // namespace

void HidNoticeBook::Remember(const std::string& syspath, const std::string& hidId) {
    unsigned vendor = 0, product = 0;
    // A node with an unreadable id is not kept, so its later removal gives no notice either.
    if (syspath.empty() || !ParseHidId(hidId, vendor, product)) return;
    mPaths[syspath] = HidDevicePath(vendor, product, syspath);
}

std::optional<HidNoticeBook::Notice> HidNoticeBook::Translate(const Event& event) {
    if (event.action == "add") {
        unsigned vendor = 0, product = 0;
        if (event.syspath.empty() || !ParseHidId(event.hidId, vendor, product)) return std::nullopt;
        std::wstring path = HidDevicePath(vendor, product, event.syspath);
        // Keeps a copy for the removal. A repeated "add" of the same node overwrites the entry and
        // is reported as an arrival again.
        mPaths[event.syspath] = path;
        return Notice{true, std::move(path)};
    }
    if (event.action == "remove") {
        auto it = mPaths.find(event.syspath);
        if (it == mPaths.end()) return std::nullopt;
        // The path is moved out and the entry erased, so a second "remove" for the same node finds
        // nothing and gives no notice.
        Notice notice{false, std::move(it->second)};
        mPaths.erase(it);
        return notice;
    }
    return std::nullopt;
}

// ---- Registrations and the monitor ----

namespace {

std::string HidIdOf(udev_device* node) {
    // libudev ties the parent to node, so it is not released here; the id is copied into the
    // returned string and stays valid after node is released.
    udev_device* parent = udev_device_get_parent_with_subsystem_devtype(node, "hid", nullptr);
    const char* id = parent ? udev_device_get_property_value(parent, "HID_ID") : nullptr;
    return id ? id : "";
}

std::string Text(const char* s) { return s ? s : ""; }

// The udev side: one monitor thread, woken through a pipe to stop.
class Monitor {
public:
    // False when udev is not there (no monitor runs then).
    bool Start() {
        mUdev = udev_new();
        if (!mUdev) return false;
        mMonitor = udev_monitor_new_from_netlink(mUdev, "udev");
        // Receiving is enabled before RememberPresent lists the nodes. A device plugged in between
        // is then queued as an event; in the opposite order it could be missed by both.
        if (!mMonitor || udev_monitor_filter_add_match_subsystem_devtype(mMonitor, "hidraw", nullptr) < 0 ||
            udev_monitor_enable_receiving(mMonitor) < 0 || pipe2(mWake, O_CLOEXEC | O_NONBLOCK) != 0) {
            Release();
            return false;
        }
        // Runs before the thread exists, so mBook needs no lock: from the next line on only Run
        // touches it.
        RememberPresent();
        mThread = std::thread([this] { Run(); });
        return true;
    }

    void Stop() {
        if (mThread.joinable()) {
            const char byte = 1;
            // The byte makes the pipe readable, which ends the endless poll in Run.
            ssize_t written = write(mWake[1], &byte, 1);
            (void)written;
            mThread.join();
        }
        // Only after the join, because Run uses the monitor and the pipe until it returns. A
        // second Stop finds no thread and nothing left to release, so the destructor may repeat
        // it.
        Release();
    }

    ~Monitor() { Stop(); }

private:
    void RememberPresent() {
        udev_enumerate* e = udev_enumerate_new(mUdev);
        if (!e) return;
        udev_enumerate_add_match_subsystem(e, "hidraw");
        udev_enumerate_scan_devices(e);
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e)) {
            const char* syspath = udev_list_entry_get_name(entry);
            udev_device* node = syspath ? udev_device_new_from_syspath(mUdev, syspath) : nullptr;
            if (!node) continue;
            mBook.Remember(syspath, HidIdOf(node));
            udev_device_unref(node);
        }
        udev_enumerate_unref(e);
    }

    void Run() {
        pollfd fds[2] = {{udev_monitor_get_fd(mMonitor), POLLIN, 0}, {mWake[0], POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0) continue;  // interrupted
            // Checked before the device socket, so a stop wins over events that are still queued.
            if (fds[1].revents != 0) return;
            if ((fds[0].revents & POLLIN) == 0) continue;
            udev_device* node = udev_monitor_receive_device(mMonitor);
            if (!node) continue;
            HidNoticeBook::Event event{Text(udev_device_get_action(node)), Text(udev_device_get_syspath(node)),
                                       std::string()};
            // Only an arrival needs the id; Translate finds the path of a removal by syspath.
            if (event.action == "add") event.hidId = HidIdOf(node);
            udev_device_unref(node);
            if (auto notice = mBook.Translate(event)) PostHidDeviceNotice(notice->arrival, notice->path);
        }
    }

    void Release() {
        if (mWake[0] >= 0) close(mWake[0]);
        if (mWake[1] >= 0) close(mWake[1]);
        // Back to -1 and null, so that another call skips what is already released. Start relies
        // on this function too when it fails half way.
        mWake[0] = mWake[1] = -1;
        if (mMonitor) udev_monitor_unref(mMonitor);
        if (mUdev) udev_unref(mUdev);
        mMonitor = nullptr;
        mUdev = nullptr;
    }

    udev* mUdev = nullptr;
    udev_monitor* mMonitor = nullptr;
    int mWake[2] = {-1, -1};
    std::thread mThread;
    HidNoticeBook mBook;  // the monitor thread's own
};

struct Registry {
    std::mutex lock;       // the registrations; held while posting, so an ended one gets nothing
    std::mutex monitorLock;  // starting and stopping the monitor (never held with lock)
    std::vector<std::pair<std::uintptr_t, HWND>> windows;
    std::uintptr_t nextId = 1;
    std::unique_ptr<Monitor> monitor;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // lives to the end: posts may come late
    return *registry;
}

}  // namespace

std::uintptr_t RegisterHidDeviceNotification(HWND hwnd) {
    Registry& r = TheRegistry();
    // Held to the end, so that the last unregistration cannot stop the monitor between the list
    // change and the start below.
    std::lock_guard<std::mutex> monitorGuard(r.monitorLock);
    std::uintptr_t id;
    bool first;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        first = r.windows.empty();
        id = r.nextId++;
        // The window is listed before the monitor starts, so it gets even the first event the
        // thread reports.
        r.windows.emplace_back(id, hwnd);
    }
    if (first && !r.monitor) {
        auto monitor = std::make_unique<Monitor>();
        // If Start fails the registration still stands. A new attempt is made only by a
        // registration that finds the list empty.
        if (monitor->Start()) r.monitor = std::move(monitor);
    }
    return id;
}

void UnregisterHidDeviceNotification(std::uintptr_t id) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> monitorGuard(r.monitorLock);
    bool last;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = std::find_if(r.windows.begin(), r.windows.end(), [id](const auto& w) { return w.first == id; });
        if (it == r.windows.end()) return;
        // Erased under the lock that posting holds, so a post in progress finishes first and later
        // ones no longer see this window.
        r.windows.erase(it);
        last = r.windows.empty();
    }
    if (last && r.monitor) {
        r.monitor->Stop();  // the monitor thread posts under r.lock, which is free here
        r.monitor.reset();
    }
}

void PostHidDeviceNotice(bool arrival, const std::wstring& path) {
    Registry& r = TheRegistry();
    const std::u16string units = WideToUtf16(path);
    std::lock_guard<std::mutex> guard(r.lock);
    for (const auto& window : r.windows) {
        // Each window gets its own record, because each receiver frees the one it was sent.
        auto record = std::make_unique<DeviceNoticeRecord>();
        // At most 511 units are copied; the array starts zeroed, so the last place remains as the
        // terminator.
        std::size_t n = std::min(units.size(), DeviceNoticeRecord::kPathUnits - 1);
        // If the cut falls between the halves of a surrogate pair, the first half is dropped too,
        // leaving 510 units.
        if (n < units.size() && n > 0 && units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF) --n;  // whole characters
        std::copy(units.begin(), units.begin() + static_cast<std::ptrdiff_t>(n), record->dbcc_name);
        const WPARAM kind = arrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
        // Ownership passes to the receiver only when the post succeeds; otherwise the unique_ptr
        // frees the record at the end of this round.
        if (PostMessage(window.second, WM_DEVICECHANGE, kind, reinterpret_cast<LPARAM>(record.get())))
            record.release();
    }
}

}  // namespace platform
