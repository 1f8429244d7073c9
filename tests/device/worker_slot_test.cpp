// The worker slot: one worker at a time, joined before the next, its job kept until the
// join, and the stop request handed to the job.
#include "device/worker_slot.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A gate the test opens; workers wait at it.
class Gate {
public:
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mOpen = true;
        }
        mWake.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(mLock);
        mWake.wait(lock, [this] { return mOpen; });
    }

private:
    std::mutex mLock;
    std::condition_variable mWake;
    bool mOpen = false;
};

struct TestJob : WorkerJob {
    // Fixed inputs.
    Gate* gate = nullptr;
    TestJob* before = nullptr;  // a job that ran in the slot before this one
    // What the worker saw and did.
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> ran{false};
    std::atomic<bool> beforeStillRunning{false};
    int stopCalls = 0;  // owner's thread only

    void RequestStop() {
        ++stopCalls;
        stopRequested.store(true);
        if (gate) gate->Open();
    }
};

void WaitAtGate(TestJob* job) {
    if (job->before) job->beforeStillRunning.store(job->before->IsRunning());
    if (job->gate) job->gate->Wait();
    job->ran.store(true);
}

void Quick(TestJob* job) {
    if (job->before) job->beforeStillRunning.store(job->before->IsRunning());
    job->ran.store(true);
}

TEST(WorkerSlot, RunsTheBodyOnItsJobUntilJoined) {
    WorkerSlot<TestJob> slot;
    Gate gate;
    auto job = std::make_shared<TestJob>();
    job->gate = &gate;
    ASSERT_TRUE(slot.Start(job, &WaitAtGate));
    EXPECT_TRUE(slot.Holds());
    EXPECT_EQ(slot.CurrentJob(), job.get());
    // Running until the body returns: it waits at the closed gate.
    EXPECT_TRUE(slot.Busy());
    EXPECT_TRUE(job->IsRunning());
    gate.Open();
    slot.Join();
    EXPECT_TRUE(job->ran.load());
    EXPECT_FALSE(job->IsRunning());
    EXPECT_FALSE(slot.Busy());
    EXPECT_FALSE(slot.Holds());
    EXPECT_EQ(slot.CurrentJob(), nullptr);
    // The slot has let the job go.
    EXPECT_EQ(job.use_count(), 1);
}

TEST(WorkerSlot, StopAndJoinAsksTheJobToStopAndWaits) {
    WorkerSlot<TestJob> slot;
    Gate gate;
    auto job = std::make_shared<TestJob>();
    job->gate = &gate;  // opened only by the stop request
    ASSERT_TRUE(slot.Start(job, &WaitAtGate));
    slot.StopAndJoin();
    EXPECT_EQ(job->stopCalls, 1);
    EXPECT_TRUE(job->ran.load());
    EXPECT_FALSE(slot.Holds());
    // Nothing in hand: nothing to stop.
    slot.StopAndJoin();
    EXPECT_EQ(job->stopCalls, 1);
}

TEST(WorkerSlot, StartJoinsTheWorkerBeforeIt) {
    WorkerSlot<TestJob> slot;
    Gate gate;
    auto first = std::make_shared<TestJob>();
    first->gate = &gate;
    ASSERT_TRUE(slot.Start(first, &WaitAtGate));
    // The first worker ends once the gate opens; the second must not run before that.
    std::thread opener([&gate] { gate.Open(); });
    auto second = std::make_shared<TestJob>();
    second->before = first.get();
    ASSERT_TRUE(slot.Start(second, &Quick));
    EXPECT_FALSE(first->IsRunning());
    EXPECT_TRUE(first->ran.load());
    EXPECT_EQ(first->stopCalls, 0);  // joined, not stopped
    slot.Join();
    opener.join();
    EXPECT_TRUE(second->ran.load());
    EXPECT_FALSE(second->beforeStillRunning.load());
}

TEST(WorkerSlot, NoJobOrNoBodyStartsNothing) {
    WorkerSlot<TestJob> slot;
    EXPECT_FALSE(slot.Start(nullptr, &Quick));
    EXPECT_FALSE(slot.Holds());
    auto job = std::make_shared<TestJob>();
    EXPECT_FALSE(slot.Start(job, nullptr));
    EXPECT_FALSE(slot.Holds());
    EXPECT_FALSE(job->IsRunning());
    EXPECT_FALSE(job->ran.load());
    EXPECT_EQ(job.use_count(), 1);
}

TEST(WorkerSlot, KeepsTheJobWhenItsOwnerLetsGoAndJoinsOnDestruction) {
    Gate gate;
    std::weak_ptr<TestJob> watch;
    std::thread opener;
    {
        WorkerSlot<TestJob> slot;
        auto job = std::make_shared<TestJob>();
        job->gate = &gate;
        watch = job;
        ASSERT_TRUE(slot.Start(std::move(job), &WaitAtGate));
        // Only the slot holds the job now; the worker still uses it.
        ASSERT_FALSE(watch.expired());
        EXPECT_TRUE(watch.lock()->IsRunning());
        opener = std::thread([&gate] { gate.Open(); });
    }
    opener.join();
    // The destructor joined the worker and let the job go.
    EXPECT_TRUE(watch.expired());
}

}  // namespace
