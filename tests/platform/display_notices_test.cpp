// Display-change notices on Qt's offscreen desktop: a burst gives one notice per window,
// with the primary monitor's depth and size as plain values; ended registrations get none.
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/display_notices.h"
#include "platform/messaging.h"
#include "tests/platform/qt_test_app.h"

namespace {

// The notices a queue received, after the event loop ran long enough for a burst to settle.
std::vector<platform::QueueTarget::Message> Received(platform::QueueTarget& queue) {
    QTest::qWait(platform::kDisplaySettleMs * 2);
    std::vector<platform::QueueTarget::Message> out;
    while (auto m = queue.TryTake()) out.push_back(*m);
    return out;
}

TEST(DisplayNotices, ABurstGivesOneNoticePerWindowWithThePrimarySizeAsPlainValues) {
    qttest::EnsureApp();
    platform::QueueTarget first, second;
    const auto a = platform::RegisterDisplayChangeNotification(first.hwnd());
    const auto b = platform::RegisterDisplayChangeNotification(second.hwnd());
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    for (int i = 0; i < 5; ++i) platform::NoteDisplayChange();
    const QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const int w = static_cast<int>(primary->geometry().width() * primary->devicePixelRatio());
    const int h = static_cast<int>(primary->geometry().height() * primary->devicePixelRatio());
    for (platform::QueueTarget* queue : {&first, &second}) {
        const auto got = Received(*queue);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].msg, WM_DISPLAYCHANGE);
        EXPECT_EQ(got[0].wParam, static_cast<WPARAM>(primary->depth()));
        EXPECT_EQ(got[0].lParam & 0xFFFF, w);
        EXPECT_EQ((got[0].lParam >> 16) & 0xFFFF, h);
    }
    // A later change is a burst of its own.
    platform::NoteDisplayChange();
    EXPECT_EQ(Received(first).size(), 1u);
    platform::UnregisterDisplayChangeNotification(a);
    platform::UnregisterDisplayChangeNotification(b);
}

TEST(DisplayNotices, AnEndedRegistrationGetsNothing) {
    qttest::EnsureApp();
    platform::QueueTarget kept, ended;
    const auto k = platform::RegisterDisplayChangeNotification(kept.hwnd());
    const auto e = platform::RegisterDisplayChangeNotification(ended.hwnd());
    platform::UnregisterDisplayChangeNotification(e);
    platform::UnregisterDisplayChangeNotification(12345);  // unknown: ignored
    platform::NoteDisplayChange();
    EXPECT_EQ(Received(kept).size(), 1u);
    EXPECT_TRUE(Received(ended).empty());
    // After the last registration nothing is watched; a change then reaches nobody, and a
    // new registration starts afresh.
    platform::UnregisterDisplayChangeNotification(k);
    platform::NoteDisplayChange();
    EXPECT_TRUE(Received(kept).empty());
    const auto again = platform::RegisterDisplayChangeNotification(kept.hwnd());
    platform::NoteDisplayChange();
    EXPECT_EQ(Received(kept).size(), 1u);
    platform::UnregisterDisplayChangeNotification(again);
}

// The change is noted before the window's registration ends: the pending notice goes only
// to windows still registered when it is posted.
TEST(DisplayNotices, AWindowThatLeavesDuringTheBurstGetsNoNotice) {
    qttest::EnsureApp();
    platform::QueueTarget kept, leaving;
    const auto k = platform::RegisterDisplayChangeNotification(kept.hwnd());
    const auto l = platform::RegisterDisplayChangeNotification(leaving.hwnd());
    platform::NoteDisplayChange();
    platform::UnregisterDisplayChangeNotification(l);
    EXPECT_EQ(Received(kept).size(), 1u);
    EXPECT_TRUE(Received(leaving).empty());
    platform::UnregisterDisplayChangeNotification(k);
}

}  // namespace
