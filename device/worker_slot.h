// One worker thread at a time and the job it shares with its owner.
//
// A worker reads only its job: the fixed inputs its owner wrote before the start and a stop
// request. The slot keeps the job and the thread until the thread is joined, so the job
// outlives the worker whatever happens to its owner meanwhile.
//
// A job type derives from WorkerJob and offers RequestStop(), which the slot calls to ask
// its worker to end (an atomic flag, or a flag under a lock that also wakes the worker's
// waits). Start joins the worker that ran before (it has posted its end, or is about to);
// StopAndJoin asks the worker in hand to stop and waits for it. Everything here runs on the
// owner's thread except the worker bodies and WorkerJob::IsRunning (any thread).
#pragma once

#include <atomic>
#include <memory>

#include "device/thread.h"

// What every job carries: whether its worker runs, set by the slot.
class WorkerJob {
public:
    // True from the start of the worker until its body has returned.
    bool IsRunning() const { return mThreadRunning.load(std::memory_order_acquire); }

private:
    template <class Job>
    friend class WorkerSlot;
    std::atomic<bool> mThreadRunning{false};
};

template <class Job>
class WorkerSlot {
public:
    using Body = void (*)(Job* job);

    WorkerSlot() = default;
    ~WorkerSlot() { Join(); }
    WorkerSlot(const WorkerSlot&) = delete;
    WorkerSlot& operator=(const WorkerSlot&) = delete;

    // Joins the previous worker, then runs body(job) on a new thread. False (and nothing
    // runs, nothing is kept) when job or body is null or the system cannot start a thread.
    bool Start(std::shared_ptr<Job> job, Body body) {
        Join();
        if (!job || !body) return false;
        WorkerJob& state = *job;
        state.mThreadRunning.store(true, std::memory_order_release);
        mJob = job;
        mLaunch = std::make_unique<Launch>(Launch{body, std::move(job)});
        mThread = std::make_unique<Thread>(&WorkerSlot::Run, mLaunch.get());
        if (!mThread->Started()) {
            state.mThreadRunning.store(false, std::memory_order_release);
            mThread.reset();
            mLaunch.reset();
            mJob.reset();
            return false;
        }
        return true;
    }
    // Asks the worker in hand to stop and waits for it to end.
    void StopAndJoin() {
        if (mJob) mJob->RequestStop();
        Join();
    }
    // Waits for the worker to end (without asking it to stop) and lets its job go. Does
    // nothing when no worker has been started since the last join.
    void Join() {
        if (mThread) mThread->Join();
        mThread.reset();
        mLaunch.reset();
        mJob.reset();
    }
    // Whether a worker of this slot is still running.
    bool Busy() const { return mJob && mJob->IsRunning(); }
    // Whether a worker has been started and not yet joined (it may have ended).
    bool Holds() const { return mThread != nullptr; }
    // The job in hand, null when none.
    Job* CurrentJob() const { return mJob.get(); }

private:
    struct Launch {
        Body body;
        std::shared_ptr<Job> job;
    };
    static void Run(Launch* launch) {
        launch->body(launch->job.get());
        WorkerJob& state = *launch->job;
        state.mThreadRunning.store(false, std::memory_order_release);
    }

    std::shared_ptr<Job> mJob;
    std::unique_ptr<Launch> mLaunch;
    std::unique_ptr<Thread> mThread;
};
