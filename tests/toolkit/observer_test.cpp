// Notice lists: receivers in the order they were added, a false answer stops the
// broadcast, and a receiver removed during a broadcast hears nothing more.
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "toolkit/observer_impl.h"

using namespace DuiLib;

namespace {

using Observer = ObserverImpl<bool, int>;

// Receivers of one test share a log, so a single vector shows both who was called and in what
// order.
struct Receiver : ReceiverImpl<bool, int> {
    Receiver(std::vector<int>* log, int id, bool answer) : log(log), id(id), answer(answer) {}
    bool Receive(int param) override {
        // The id takes the hundreds: receiver 1 with parameter 7 logs 107. This stays readable
        // while parameters are below 100.
        log->push_back(id * 100 + param);
        if (onReceive) onReceive();
        return answer;
    }
    std::vector<int>* log;
    int id;
    bool answer;
    std::function<void()> onReceive;
};

TEST(ObserverTest, BroadcastsInOrderAndStopsAtAFalseAnswer) {
    std::vector<int> log;
    Receiver a(&log, 1, true), b(&log, 2, false), c(&log, 3, true);
    Observer obs;
    obs.AddReceiver(&a);
    obs.AddReceiver(&b);
    obs.AddReceiver(&c);
    obs.AddReceiver(&a);  // once only
    EXPECT_EQ(obs.Count(), 3u);
    obs.Broadcast(7);
    // The third receiver would have logged 307; it is missing because the second one answered
    // false.
    EXPECT_EQ(log, (std::vector<int>{107, 207}));
}

TEST(ObserverTest, AReceiverRemovedAndDeletedDuringABroadcastIsNotCalled) {
    std::vector<int> log;
    Observer obs;
    Receiver first(&log, 1, true);
    auto second = std::make_unique<Receiver>(&log, 2, true);
    obs.AddReceiver(&first);
    obs.AddReceiver(second.get());
    // Runs inside first's Receive, while Broadcast is still under way. The list entry goes before
    // the object does, and any later call to second would touch freed memory.
    first.onReceive = [&] {
        obs.RemoveReceiver(second.get());
        second.reset();
    };
    obs.Broadcast(5);
    EXPECT_EQ(log, std::vector<int>{105});
    EXPECT_EQ(obs.Count(), 1u);
}

}  // namespace
