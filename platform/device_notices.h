// HID device arrival and removal notices for windows, in the form the system's device-
// interface notices take: WM_DEVICECHANGE with wParam DBT_DEVICEARRIVAL or
// DBT_DEVICEREMOVECOMPLETE and lParam a heap record whose device type is
// DBT_DEVTYP_DEVICEINTERFACE, followed by the device's path.
//
// The path of a HID device is "HID#VID_vvvv&PID_pppp#" and its sysfs path, the vendor and
// product ids as four upper-case hex digits each, taken from the HID_ID of the hidraw node's
// HID parent; a removal carries the path its arrival had (the parent is gone by then).
//
// A monitor of the udev source (subsystem hidraw) runs on a thread of its own from the first
// registration to the last; the virtual processor and tests post through the direct entry
// point PostHidDeviceNotice instead. Without udev (no netlink socket) registrations still
// work and only the direct entry point posts.
//
// Ownership: with a successful post the record belongs to the receiving window, which frees
// it with DeleteDeviceNotice (TakeDeviceNotice hands it over as a unique_ptr); a notice that
// is never delivered goes to the program's discard handler, which frees it with
// DiscardDeviceNotice.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/win_types.h"

namespace platform {

constexpr WPARAM DBT_DEVNODES_CHANGED = 0x0007;
constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr std::uint32_t DBT_DEVTYP_DEVICEINTERFACE = 5;

// What lParam points to; laid out as the system's record, the path (UTF-16, terminated) at
// byte 28. A longer path is cut to fit.
struct DeviceNoticeRecord {
    static constexpr std::size_t kPathUnits = 512;
    std::uint32_t dbcc_size = sizeof(DeviceNoticeRecord);
    std::uint32_t dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    std::uint32_t dbcc_reserved = 0;
    std::uint8_t dbcc_classguid[16] = {};
    char16_t dbcc_name[kPathUnits] = {};
};

// The record of a notice (null for an lParam of 0); and its path as wide text.
std::unique_ptr<DeviceNoticeRecord> TakeDeviceNotice(LPARAM lParam);
void DeleteDeviceNotice(LPARAM lParam);
std::wstring DeviceNoticePath(const DeviceNoticeRecord& record);
// Frees lParam when (msg, wParam) is an arrival or removal notice and says true; false for
// any other message (for the program's discard handler).
bool DiscardDeviceNotice(UINT msg, WPARAM wParam, LPARAM lParam);

// The path of a HID device as the notices carry it.
std::wstring HidDevicePath(unsigned vendorId, unsigned productId, const std::string& syspath);

// Registers hwnd for the notices (the monitor starts with the first registration). Returns
// a non-zero id for UnregisterHidDeviceNotification. Any thread.
std::uintptr_t RegisterHidDeviceNotification(HWND hwnd);
// Ends a registration; the last one stops the monitor and joins its thread. When this
// returns nothing more is posted for that registration. Unknown ids are ignored.
void UnregisterHidDeviceNotification(std::uintptr_t id);

// The direct entry point: posts an arrival (true) or removal notice of path to every
// registered window, as the monitor does. Any thread.
void PostHidDeviceNotice(bool arrival, const std::wstring& path);

// The monitor's rule from a udev event to a notice, apart from udev so that tests can drive
// it. It remembers the path of every hidraw node it has seen arrive (or found present at
// start), so that the node's removal carries the same path.
class HidNoticeBook {
public:
    struct Event {
        std::string action;   // "add", "remove", or anything else (ignored)
        std::string syspath;  // the hidraw node's sysfs path
        std::string hidId;    // HID_ID of its HID parent ("0003:00000483:00005750"); empty
                              // when there is none (always so for a removal)
    };
    struct Notice {
        bool arrival;
        std::wstring path;
    };

    // The notice an event makes: an arrival for an "add" with a readable HID_ID (kept for
    // the removal), a removal for a "remove" of a kept node; nothing for anything else.
    std::optional<Notice> Translate(const Event& event);
    // A node present before the monitor started: kept, no notice.
    void Remember(const std::string& syspath, const std::string& hidId);
    std::size_t Size() const { return mPaths.size(); }

private:
    std::map<std::string, std::wstring> mPaths;  // syspath -> path
};

}  // namespace platform
