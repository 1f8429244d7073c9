/*
 * Follows HID device events from udev to the messages a window receives. HidNoticeBook turns add
 * and remove events into notices, and keeps the path built at arrival because a remove event comes
 * without ids. PostHidDeviceNotice then queues a WM_DEVICECHANGE message for the registered
 * windows, whose lParam carries a heap record that the receiving side has to take or discard.
 * Receiver wraps that cycle for the tests: register, drain the queue, unregister, discard what is
 * left.
 */
#include "platform/device_notices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/messaging.h"

namespace {

using platform::HidNoticeBook;

constexpr const char* kNode = "/sys/devices/pci0000:00/usb1/1-2/1-2:1.0/0003:0483:5750.0007/hidraw/hidraw3";
// The notice path expected for kNode: the two ids as four hex digits, then the sysfs path
// unchanged.
constexpr const wchar_t* kNodePath =
    L"HID#VID_0483&PID_5750#/sys/devices/pci0000:00/usb1/1-2/1-2:1.0/0003:0483:5750.0007/hidraw/hidraw3";

TEST(HidDevicePath, IdsInUpperCaseHexThenTheSysfsPath) {
    EXPECT_EQ(platform::HidDevicePath(0x0483, 0x5750, "/sys/x"), L"HID#VID_0483&PID_5750#/sys/x");
    // Letters show the case rule, which digits alone cannot: 0x046d must come out as 046D. The
    // next row shows the padding, 0x1 becoming 0001.
    EXPECT_EQ(platform::HidDevicePath(0x046d, 0xc52b, "/sys/y"), L"HID#VID_046D&PID_C52B#/sys/y");
    EXPECT_EQ(platform::HidDevicePath(0x1, 0x2, ""), L"HID#VID_0001&PID_0002#");
}

// One book for the whole table: rows run in order, as the monitor sees events.
TEST(HidNoticeBook, UdevEventsBecomeNotices) {
    struct Row {
        const char* what;
        HidNoticeBook::Event event;
        std::optional<HidNoticeBook::Notice> notice;
    };
    const std::string other = "/sys/devices/usb2/2-1/2-1:1.0/0003:046D:C52B.0001/hidraw/hidraw0";
    // The remove rows carry no HID_ID, so their paths can only come from what the earlier add rows
    // stored. The ids arrive as eight digits and are shortened: 00000483 becomes 0483 in the path.
    const Row rows[] = {
        {"the processor added", {"add", kNode, "0003:00000483:00005750"}, HidNoticeBook::Notice{true, kNodePath}},
        {"another device added", {"add", other, "0003:0000046D:0000C52B"},
         HidNoticeBook::Notice{true, L"HID#VID_046D&PID_C52B#" + std::wstring(other.begin(), other.end())}},
        {"a node without a HID parent", {"add", "/sys/devices/virtual/hidraw9", ""}, std::nullopt},
        {"a HID_ID that is no id", {"add", "/sys/devices/virtual/hidraw8", "0003:zz"}, std::nullopt},
        {"a HID_ID with more after it", {"add", "/sys/devices/virtual/hidraw7", "0003:1:2x"}, std::nullopt},
        {"a change of the processor's node", {"change", kNode, "0003:00000483:00005750"}, std::nullopt},
        {"the processor's node gone", {"remove", kNode, ""}, HidNoticeBook::Notice{false, kNodePath}},
        {"gone once more", {"remove", kNode, ""}, std::nullopt},
        {"a node never seen gone", {"remove", "/sys/devices/virtual/hidraw5", ""}, std::nullopt},
        {"the other device gone", {"remove", other, ""},
         HidNoticeBook::Notice{false, L"HID#VID_046D&PID_C52B#" + std::wstring(other.begin(), other.end())}},
    };
    HidNoticeBook book;
    for (const Row& row : rows) {
        const auto notice = book.Translate(row.event);
        ASSERT_EQ(notice.has_value(), row.notice.has_value()) << row.what;
        // The assertion has shown that both sides agree, so here the row expects no notice either
        // and there is no path to compare.
        if (!notice) continue;
        EXPECT_EQ(notice->arrival, row.notice->arrival) << row.what;
        EXPECT_EQ(notice->path, row.notice->path) << row.what;
    }
    // Both devices that were added have also been removed, and the rejected rows must not have
    // left an entry behind.
    EXPECT_EQ(book.Size(), 0u);
}

TEST(HidNoticeBook, ANodePresentAtStartIsRemovedWithItsIds) {
    HidNoticeBook book;
    // Remember stores a node without giving a notice, for devices plugged in before watching
    // began. Without it the removal below would be a node never seen and give nothing.
    book.Remember(kNode, "0003:00000483:00005750");
    book.Remember("/sys/devices/virtual/hidraw9", "");  // no ids: not kept
    EXPECT_EQ(book.Size(), 1u);
    const auto notice = book.Translate({"remove", kNode, ""});
    ASSERT_TRUE(notice.has_value());
    EXPECT_FALSE(notice->arrival);
    EXPECT_EQ(notice->path, kNodePath);
}

// What a window registered for the notices receives.
class Receiver {
public:
    Receiver() : mId(platform::RegisterHidDeviceNotification(mTarget.hwnd())) {}
    ~Receiver() {
        // Unregistering comes first so that no further notice can be queued while the loop below
        // empties the queue; a record arriving after the loop would leak.
        platform::UnregisterHidDeviceNotification(mId);
        while (auto m = mTarget.TryTake()) platform::DiscardDeviceNotice(m->msg, m->wParam, m->lParam);
    }
    // The destructor passes the same id again later, which works because ids that are no longer
    // registered are ignored.
    void Unregister() { platform::UnregisterHidDeviceNotification(mId); }

    struct Got {
        WPARAM kind;
        std::uint32_t type;
        std::wstring path;
    };
    std::vector<Got> Take() {
        std::vector<Got> out;
        while (auto m = mTarget.TryTake()) {
            EXPECT_EQ(m->msg, WM_DEVICECHANGE);
            // Once TryTake has removed the message, the destructor can no longer find it, so its
            // record has to be claimed here.
            auto record = platform::TakeDeviceNotice(m->lParam);
            if (!record) continue;
            out.push_back({m->wParam, record->dbcc_devicetype, platform::DeviceNoticePath(*record)});
        }
        return out;
    }

private:
    // Must stay declared before mId: members are initialized in this order, and the registration
    // needs the window handle of a target that already exists.
    platform::QueueTarget mTarget;
    std::uintptr_t mId;
};

TEST(DeviceNotices, EveryRegisteredWindowGetsEachNoticeWithItsOwnRecord) {
    Receiver a, b;
    platform::PostHidDeviceNotice(true, kNodePath);
    platform::PostHidDeviceNotice(false, kNodePath);
    for (Receiver* r : {&a, &b}) {
        // The first receiver claims its records before the second one looks. A record shared
        // between the windows would already be gone by then.
        const auto got = r->Take();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].kind, platform::DBT_DEVICEARRIVAL);
        EXPECT_EQ(got[1].kind, platform::DBT_DEVICEREMOVECOMPLETE);
        for (const auto& g : got) {
            EXPECT_EQ(g.type, platform::DBT_DEVTYP_DEVICEINTERFACE);
            EXPECT_EQ(g.path, kNodePath);
        }
    }
}

TEST(DeviceNotices, AnEndedRegistrationGetsNothing) {
    Receiver stays, goes;
    goes.Unregister();
    platform::PostHidDeviceNotice(true, L"HID#VID_0483&PID_5750#x");
    EXPECT_EQ(goes.Take().size(), 0u);
    EXPECT_EQ(stays.Take().size(), 1u);
    platform::UnregisterHidDeviceNotification(0);  // unknown ids are ignored
}

TEST(DeviceNotices, TheRecordIsLaidOutAsTheSystemsWithThePathAtByte28) {
    EXPECT_EQ(offsetof(platform::DeviceNoticeRecord, dbcc_devicetype), 4u);
    // Three 4-byte fields and a 16-byte GUID come before the name: 12 + 16 = 28.
    EXPECT_EQ(offsetof(platform::DeviceNoticeRecord, dbcc_name), 28u);
    Receiver r;
    platform::PostHidDeviceNotice(true, L"HID#\u4E2D");  // a character outside ASCII
    const auto got = r.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].path, L"HID#\u4E2D");
}

TEST(DeviceNotices, ALongPathIsCutToTheRecordAndStaysTerminated) {
    Receiver r;
    // The path has 4 + 2000 = 2004 characters, more than the record holds. One unit is kept for
    // the terminator, which is why the result is kPathUnits - 1 long.
    platform::PostHidDeviceNotice(true, L"HID#" + std::wstring(2000, L'x'));
    const auto got = r.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].path.size(), platform::DeviceNoticeRecord::kPathUnits - 1);
}

TEST(DeviceNotices, TheDiscardHandlerFreesOnlyArrivalAndRemovalNotices) {
    auto* record = new platform::DeviceNoticeRecord;
    // The handler takes over the record, so the test must not delete it afterwards.
    EXPECT_TRUE(platform::DiscardDeviceNotice(WM_DEVICECHANGE, platform::DBT_DEVICEARRIVAL,
                                              reinterpret_cast<LPARAM>(record)));
    // A removal notice with no record still counts as handled; the return value depends on the
    // message and its kind, not on lParam.
    EXPECT_TRUE(platform::DiscardDeviceNotice(WM_DEVICECHANGE, platform::DBT_DEVICEREMOVECOMPLETE, 0));
    EXPECT_FALSE(platform::DiscardDeviceNotice(WM_DEVICECHANGE, platform::DBT_DEVNODES_CHANGED, 0));
    EXPECT_FALSE(platform::DiscardDeviceNotice(WM_USER + 210, platform::DBT_DEVICEARRIVAL, 0));
}

// The monitor thread starts with the first registration and stops with the last, again and
// again, while notices are posted from another thread.
TEST(DeviceNotices, RegistrationsComeAndGoWhileNoticesArePosted) {
    std::atomic<bool> run{true};
    std::thread poster([&] {
        while (run.load()) {
            platform::PostHidDeviceNotice(true, L"HID#p");
            std::this_thread::sleep_for(std::chrono::microseconds(50));  // others get the registry too
        }
    });
    // Each receiver frees what it got once it has unregistered (nothing comes after that).
    for (int i = 0; i < 20; ++i) Receiver r;
    // The poster loops until it sees this flag, so it has to be cleared before the join or the
    // join would never return.
    run.store(false);
    poster.join();
}

}  // namespace
