// DeviceSession: what the manager asks of the processor in long sequences, and the workers
// that run them.
//
// It owns the request tables (the live read-back, a stored scene's read-back, a profile's
// upload), the sequences built on them (the handshake and the read-back of the live
// configuration, the read-back of a stored scene, the uploads of a scene file and of a
// whole-device file), the connection's stop and the count of the device's closes, and two
// workers: the read-back with its end notices, the scene and file worker (one at a time)
// with its outcome and the whole-device save's file text, and the factory reset. It touches no control and knows no toolkit: what a worker's replies change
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
#include "manager/profile_json.h"
#include "manager/scene_names.h"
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
// Everything a profile file carries of one configuration, for scene byte scene (direct when
// immediate, else queued): each output's crossover halves and bands, roles, trims, mutes,
// phases, delays, bypasses and the routing of every source; the live upload puts the main
// volume and mute first (withVolume).
std::vector<DeviceRequest> ProfileRequests(const Profile& p, std::uint8_t scene, bool immediate, bool withVolume);
}  // namespace device_requests

class DeviceSession {
public:
    // What a sequence returns.
    static constexpr int kDone = 0;         // read (or nothing to read: not model 62, boot mode)
    static constexpr int kNoHandshake = -1; // the handshake got no reply, twice
    static constexpr int kNoReply = -2;     // a request got no reply, twice
    static constexpr int kDeviceGone = -3;  // a read failed: no device, or it has gone
    static constexpr int kStopped = -4;     // the connection's stop was asked for

    // Tells the device link which processor it talks to: model kSupportedModel with
    // kOutputCount outputs and kMaxSourceInputs input channels (manager/profile.h), by which
    // it decodes replies and checks firmware images.
    explicit DeviceSession(DspDevice& device);
    // StopAndJoinWorkers.
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // Asks every worker (the read-back, the scene or file worker, the factory reset) to stop
    // and joins it: the connection's stop ends their waits, and a closed device their
    // requests. Nothing when none runs; safe more than once.
    void StopAndJoinWorkers();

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
    // the live read-back (63 requests with the handshake), each through Ask; the first
    // failure ends it. kDone also when there is nothing to read (another model, boot mode).
    int ReadBackLive(const Profile& live);
    // ReadScene into the scene's own profile, a settling wait, then every request of the
    // scene's read-back (77 with ReadScene), each through Ask; true when all were answered.
    // A scene outside 1 to 10 is false.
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

    // ---- The scene and file worker ----
    // Which operation runs; how its requests ended (every request answered, NOT_READY
    // counting as an answer; one unanswered twice; the device closed or gone, also a stop).
    enum class WorkKind { None, LoadScene, SaveScene, DeleteScene, LoadSceneFile, LoadWholeFile, SaveWholeFile };
    enum class WorkOutcome { Answered, NoReply, DeviceGone };
    // What the worker reads, fixed before its start. The profiles and names are the
    // manager's; the user-interface thread leaves them alone while the worker runs (its
    // loading window is modal).
    struct WorkInputs {
        std::uint8_t scene = 1;                       // the scene operations' scene, 1 to 10
        char sceneName[scene_names::kWireBytes] = {};  // a save's name as the device keeps it
        const Profile* live = nullptr;
        const Profile* scenes = nullptr;                 // kSceneCount of them
        const char16_t (*names)[kSceneNameUnits] = nullptr;  // kSceneCount slots
        std::wstring filePath;                           // the whole-device save's file
    };
    // Joins the previous worker and starts the operation kind on the open connection; false
    // (outcome NoReply, kind None) when the thread cannot be started.
    bool StartWork(WorkKind kind, const WorkInputs& inputs);
    // Waits for the worker (without asking it to stop); whether one has been started and not
    // joined.
    void JoinWork() { mWork.Join(); }
    bool HasWork() const { return mWork.Holds(); }
    WorkKind CurrentWorkKind() const { return mWorkKind; }
    // Written by the worker before its WM_CLOSE_LOADING.
    WorkOutcome LastWorkOutcome() const { return mWorkOutcome.load(); }
    void SetWorkOutcome(WorkOutcome outcome) { mWorkOutcome = outcome; }
    // Whether the whole-device save wrote its file (read after WM_WORKER_DONE).
    bool WholeFileWritten() const { return mWholeFileWritten.load(); }
    // The device has been closed: a worker of the connection sends nothing more.
    void ConnectionClosed() { mConnectionSerial.fetch_add(1); }
    // Whether the connection the worker started on is still the open one. Any thread.
    bool WorkConnectionOpen() const;
    // A worker's request through Ask, unless its connection has closed since (kStopped then,
    // nothing sent).
    int WorkAsk(const DeviceRequest& request);

    // The uploads (worker threads; kDone, kNoReply, kDeviceGone or kStopped, the first
    // failure ends them). A scene file: profile to the live settings, every command direct.
    // A whole-device file: scenes 1 to 10, each with its values (scene byte k, direct), its
    // name slot k - 1 and SaveScene (k, 1); then live queued, as a scene file sends it, and a
    // short wait for the queue.
    int SendLiveProfile(const Profile& profile);
    int SendWholeProfile(const Profile scenes[kSceneCount], const char16_t names[kSceneCount][kSceneNameUnits],
                         const Profile& live);

    // The worker bodies, on the calling thread. Each ends with its outcome, WM_CLOSE_LOADING
    // to the window waiting for it (the scene list for the scene operations, the main window
    // for the uploads, none for the whole-device save, whose result box comes first) and
    // WM_WORKER_DONE; all but the save and delete post WM_WORKER_SYNC after their last
    // request. Load: queued mode off, ReadScene (s, 0), then ReadBackLive; save:
    // SetSceneName (s, the name's 16 wire bytes), SaveScene (s, 0); delete: DeleteScene (s);
    // the scene file: SendLiveProfile; the whole-device file: SendWholeProfile, then a wait
    // of 20 s (cut short by the stop) while the device stores the scenes; the whole-device
    // save: ReadBackScene for scenes 1 to 10, ReadScene (0, 0) and ReadBackLive, then the
    // file text the user-interface thread hands over, written whole.
    void LoadSceneWork(const WorkInputs& in);
    void SaveSceneWork(const WorkInputs& in);
    void DeleteSceneWork(const WorkInputs& in);
    void SendSceneFileWork(const WorkInputs& in);
    void SendWholeFileWork(const WorkInputs& in);
    void SaveWholeFileWork(const WorkInputs& in);

    // ---- The factory-reset worker ----
    // Joins an earlier reset and starts the next; false when the thread cannot be started.
    bool StartFactoryReset();
    void JoinFactoryReset() { mFactoryReset.Join(); }
    // Its body on the calling thread: the reset, direct, then WM_DEVICE_REBOOT with wParam 0
    // when the device acknowledged it (it restarts now), 1 when it refused or stayed silent.
    void RunFactoryReset();

private:
    // One request, which nothing cuts short: the stop has nothing to ask.
    struct FactoryResetJob : WorkerJob {
        DeviceSession* session = nullptr;
        void RequestStop() {}
    };
    static void FactoryResetBody(FactoryResetJob* job) { job->session->RunFactoryReset(); }

    struct WorkJob : WorkerJob {
        DeviceSession* session = nullptr;
        WorkKind kind = WorkKind::None;
        WorkInputs inputs;
        void RequestStop() { session->Stop(); }
    };
    static void WorkBody(WorkJob* job);
    // A worker's end: its outcome noted, WM_CLOSE_LOADING to closeTo (unless null), then
    // WM_WORKER_DONE.
    void EndWork(int result, HWND closeTo);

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

    // The scene and file worker's kind and connection, written before its start.
    WorkKind mWorkKind = WorkKind::None;
    std::uint32_t mWorkConnection = 0;
    std::atomic<std::uint32_t> mConnectionSerial{0};  // counts the closes of the device
    std::atomic<WorkOutcome> mWorkOutcome{WorkOutcome::Answered};
    std::atomic<int> mWorkResult{kDone};
    std::atomic<bool> mWholeFileWritten{false};

    // Last: their workers are joined before anything they use goes.
    WorkerSlot<ReadBackJob> mReadBack;
    WorkerSlot<WorkJob> mWork;
    WorkerSlot<FactoryResetJob> mFactoryReset;
};
