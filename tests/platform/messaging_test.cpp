/*
 * Checks message posting by window handle to platform::QueueTarget objects. A handle accepts posts
 * while its target lives; TryTake and Take then remove messages in posting order, and those still
 * queued when the target is destroyed go to the installed discard handler.
 */
#include "platform/messaging.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(Messaging, PostToNullOrUnknownHandleFails) {
    EXPECT_FALSE(PostMessage(nullptr, WM_USER, 1, 2));
    EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(~std::uintptr_t{0}), WM_USER, 1, 2));
    EXPECT_FALSE(IsWindow(nullptr));
}

TEST(Messaging, PostToStaleHandleFailsAndHandlesAreNotReused) {
    HWND stale;
    {
        platform::QueueTarget target;
        stale = target.hwnd();
        EXPECT_TRUE(IsWindow(stale));
        EXPECT_TRUE(PostMessage(stale, WM_USER + 1, 0, 0));
    }
    EXPECT_FALSE(IsWindow(stale));
    EXPECT_FALSE(PostMessage(stale, WM_USER + 1, 0, 0));

    // Created after the first target is gone, which is when a handle could be reused. The zero
    // size below shows that the post to the stale handle did not land here.
    platform::QueueTarget next;
    EXPECT_NE(next.hwnd(), stale);
    EXPECT_FALSE(PostMessage(stale, WM_USER + 1, 0, 0));
    EXPECT_EQ(next.Size(), 0u);
}

TEST(Messaging, MessagesArriveInPostingOrderFromSeveralThreads) {
    platform::QueueTarget target;
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while the threads run.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) ASSERT_TRUE(PostMessage(target.hwnd(), WM_USER, t, i));
        });
    }
    for (auto& th : threads) th.join();

    // Starting at -1 lets each thread's first message, lParam 0, pass as last + 1. Order is
    // checked per thread only; the threads may interleave freely.
    std::vector<LPARAM> last(kThreads, -1);
    int count = 0;
    while (auto m = target.TryTake()) {
        ASSERT_EQ(m->msg, WM_USER);
        EXPECT_EQ(m->lParam, last[m->wParam] + 1) << "thread " << m->wParam << " out of order";
        last[m->wParam] = m->lParam;
        ++count;
    }
    EXPECT_EQ(count, kThreads * kEach);
}

// A plain function captures nothing, so it records into a global that the test clears first.
std::vector<LPARAM> g_discarded;
void RecordDiscarded(UINT, WPARAM, LPARAM lParam) { g_discarded.push_back(lParam); }

TEST(Messaging, MessagesLeftInAQueueTargetReachTheDiscardHandler) {
    g_discarded.clear();
    platform::SetDiscardedMessageHandler(&RecordDiscarded);
    {
        platform::QueueTarget target;
        PostMessage(target.hwnd(), WM_USER, 0, 10);
        PostMessage(target.hwnd(), WM_USER, 0, 11);
        PostMessage(target.hwnd(), WM_USER, 0, 12);
        ASSERT_TRUE(target.TryTake().has_value());  // taken: not discarded
    }
    // The handler is removed only after the scope has closed, because the target's destruction is
    // what reports 11 and 12.
    platform::SetDiscardedMessageHandler(nullptr);
    EXPECT_EQ(g_discarded, (std::vector<LPARAM>{11, 12}));
    {
        platform::QueueTarget target;  // without a handler nothing is called
        PostMessage(target.hwnd(), WM_USER, 0, 13);
    }
    EXPECT_EQ(g_discarded.size(), 2u);
}

TEST(Messaging, TakeWaitsForAPostFromAnotherThread) {
    platform::QueueTarget target;
    std::thread poster([&] { PostMessage(target.hwnd(), WM_USER + 7, 3, 4); });
    // The post may come before or during this call; the limit matters only if it never comes.
    auto m = target.Take(5000);
    poster.join();
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->msg, WM_USER + 7);
    EXPECT_EQ(m->wParam, 3u);
    EXPECT_EQ(m->lParam, 4);
    EXPECT_FALSE(target.Take(1).has_value());
}

}  // namespace
