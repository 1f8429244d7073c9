// DeviceSession: what the manager asks of the processor in long sequences, and the workers
// that run them.
//
// It owns the request tables (the live read-back, a stored scene's read-back), the
// sequences built on them (the handshake and the read-back of the live configuration, the
// read-back of a stored scene), the connection's stop, and the read-back worker with its
// end notices. It touches no control and knows no toolkit: what a worker's replies change
// is applied by the manager on the user-interface thread, from the records the device link
// posts and from the notices posted here (manager/manager_notices.h).
//
// The manager owns one session for the whole run, declared after the device link so that
// the session (and every worker in it) goes first. The profiles a worker reads are the
// manager's: they outlive the session.
//
// Threads: the sequences run on the calling thread (a worker's, never the user-interface
// thread: they wait for the device); the rest is called on the user-interface thread
// unless it says otherwise.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "device/dsp_device.h"
#include "device/worker_slot.h"
#include "manager/profile.h"
#include "platform/win_types.h"

// One direct request to the device: true when its reply came.
using DeviceRequest = std::function<bool(DspDevice&)>;

// The request tables, in the order the device is asked. The band requests follow live's
// band counts (eight bands a request).
namespace device_requests {
// The live configuration's read-back after the handshake.
std::vector<DeviceRequest> LiveRequests(const Profile& live);
// A stored scene's read-back once the scene has been loaded into its own profile.
std::vector<DeviceRequest> SceneRequests(std::uint8_t scene, const Profile& live);
}  // namespace device_requests

class DeviceSession {
public:
    // What a sequence returns.
    static constexpr int kDone = 0;         // read (or nothing to read: not model 62, boot mode)
    static constexpr int kNoHandshake = -1; // the handshake got no reply, twice
    static constexpr int kNoReply = -2;     // a request got no reply, twice
    static constexpr int kDeviceGone = -3;  // a read failed: no device, or it has gone
    static constexpr int kStopped = -4;     // the connection's stop was asked for

    explicit DeviceSession(DspDevice& device);
    // Asks every worker to stop and joins it.
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // The window the notices go to (the main window); null posts nothing.
    void SetNoticeWindow(HWND hwnd) { mHwnd.store(hwnd); }
    DspDevice& Device() { return mDevice; }

    // ---- The connection's stop (any thread) ----
    // Asks whatever runs on the connection to stop: a sequence ends at its next step, a
    // wait at once, and the read-back posts no more end notices. Cleared only when the next
    // read-back starts.
    void Stop();
    bool StopRequested();
    // A wait of ms that ends when the stop is asked for (false then).
    bool WaitUnlessStopped(DWORD ms);

    // ---- Sequences (worker threads) ----
    // One direct request, sent again once when its reply does not come in time. kDone
    // (answered), kNoReply, kDeviceGone or kStopped.
    int Ask(const DeviceRequest& request);
    // The handshake: answered only when the device link has decoded a handshake since the
    // request (a read that brought another report reads on, within the time-out).
    int AskHandshake();
    // PC_Connect, the handshake and, for a model-62 device in normal mode, every request of
    // the live read-back; the first failure ends it.
    int ReadBackLive(const Profile& live);
    // ReadScene into the scene's own profile, a settling wait, then every request of the
    // scene's read-back; true when all were answered. A scene outside 1 to 10 is false.
    bool ReadBackScene(std::uint8_t scene, const Profile& live);

    // ---- The read-back worker ----
    // Stops and joins an earlier read-back (its notices still on their way are dropped as
    // they arrive), clears the stop and starts the worker on live. False when the thread
    // could not be started.
    bool StartReadBack(const Profile& live);
    // Joins the read-back worker (it has been asked to stop, or ends by itself).
    void JoinReadBack() { mReadBack.Join(); }
    // Whether a read-back has been started and not yet joined.
    bool HasReadBackWorker() const { return mReadBack.Holds(); }
    // The read-back worker's body on the calling thread: ReadBackLive, then the end notices
    // by its result; after a full read a wait of 1000 ms (cut short by the stop) before
    // WM_DEVICE_CONNECTED.
    void RunReadBack(const Profile& live);
    // The notices of read-backs still on their way are to be dropped (a new connection
    // begins).
    void DropPendingReadBackNotices() { mStaleReadBackNotices = mReadBackNoticesPending.load(); }
    // Counts one read-back end notice off as it is handled; true when it comes from a
    // read-back that a later connection replaced (it is then dropped).
    bool IsStaleReadBackNotice();

    // ---- The whole-device save's file text ----
    // Written on the user-interface thread once it has applied every reply of the save's
    // read-back, taken by the save's worker.
    void ClearWholeFileText();
    void HandOverWholeFileText(std::string text);
    // Waits until the text has been handed over (true, text taken) or the stop is asked for
    // (false). Worker thread.
    bool WaitForWholeFileText(std::string& text);

private:
    struct ReadBackJob : WorkerJob {
        DeviceSession* session = nullptr;
        const Profile* live = nullptr;
        void RequestStop() { session->Stop(); }
    };
    static void ReadBackBody(ReadBackJob* job);
    // Posts one of the read-back's end notices; false when the stop was asked for.
    bool PostReadBackNotice(UINT notice);

    DspDevice& mDevice;
    std::atomic<HWND> mHwnd{nullptr};

    std::mutex mStopLock;               // the stop flag and the posting of end notices
    std::condition_variable mStopWake;  // the waits end when the flag is set
    bool mStopped = false;              // under mStopLock
    bool mWholeTextTaken = false;       // under mStopLock
    std::string mWholeFileText;         // under mStopLock

    // The read-back counts the end notices it posts (WM_DEVICE_CONNECTED, WM_CONNECT_FAIL,
    // WM_DEVICE_DISCONNECTED) and their handlers count them off; a new connection notes how
    // many are still on their way, and those are dropped as they arrive.
    std::atomic<int> mReadBackNoticesPending{0};
    int mStaleReadBackNotices = 0;  // user-interface thread

    // Last: its worker is joined before anything it uses goes.
    WorkerSlot<ReadBackJob> mReadBack;
};
