/*
 * Maps numeric handles to live targets in one process-wide table and delivers posted messages
 * through it. Registering, unregistering, posting and checking a handle all take the registry's
 * mutex, and PostMessage holds it while the target queues the message. QueueTarget guards its
 * queue with a second mutex, which a post takes inside the first.
 */
#include "platform/messaging.h"

#include <atomic>
#include <chrono>
#include <unordered_map>

namespace platform {
namespace {

struct Registry {
    std::mutex mutex;
    // Starts at 1 because 0 would become the null handle, which PostMessage and IsWindow reject.
    std::uintptr_t next = 1;
    std::unordered_map<std::uintptr_t, MessageTarget*> targets;
};

Registry& registry() {
    // Built on first use, so a target created during static initialisation already finds it ready.
    static Registry r;
    return r;
}

}  // namespace

HWND RegisterTarget(MessageTarget* target) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::uintptr_t id = r.next++;
    r.targets.emplace(id, target);
    return reinterpret_cast<HWND>(id);
}

void UnregisterTarget(HWND hwnd) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.targets.erase(reinterpret_cast<std::uintptr_t>(hwnd));
}

QueueTarget::QueueTarget() : mHwnd(RegisterTarget(this)) {}

QueueTarget::~QueueTarget() {
    // Has to come first: once it returns no PostMessage can reach this object, so the queue can be
    // walked without its lock.
    UnregisterTarget(mHwnd);
    for (const Message& m : mQueue) DiscardMessage(m.msg, m.wParam, m.lParam);
}

namespace {
std::atomic<DiscardedMessageHandler> gDiscardHandler{nullptr};
}  // namespace

void SetDiscardedMessageHandler(DiscardedMessageHandler handler) { gDiscardHandler.store(handler); }

void DiscardMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (DiscardedMessageHandler h = gDiscardHandler.load()) h(msg, wParam, lParam);
}

void QueueTarget::Post(UINT msg, WPARAM wParam, LPARAM lParam) {
    {
        std::lock_guard lock(mMutex);
        mQueue.push_back({msg, wParam, lParam});
    }
    // Notifying after the lock is released spares the woken thread from blocking on it at once.
    mCond.notify_all();
}

std::optional<QueueTarget::Message> QueueTarget::TryTake() {
    std::lock_guard lock(mMutex);
    if (mQueue.empty()) return std::nullopt;
    Message m = mQueue.front();
    mQueue.pop_front();
    return m;
}

std::optional<QueueTarget::Message> QueueTarget::Take(int timeoutMs) {
    std::unique_lock lock(mMutex);
    // The condition is tested under the lock, so a spurious wake-up or a message taken by another
    // thread just continues the wait. A message already queued is returned without waiting.
    if (!mCond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !mQueue.empty(); })) {
        return std::nullopt;
    }
    Message m = mQueue.front();
    mQueue.pop_front();
    return m;
}

std::size_t QueueTarget::Size() const {
    std::lock_guard lock(mMutex);
    return mQueue.size();
}

}  // namespace platform

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!hwnd) return false;
    auto& r = platform::registry();
    std::lock_guard lock(r.mutex);
    auto it = r.targets.find(reinterpret_cast<std::uintptr_t>(hwnd));
    if (it == r.targets.end()) return false;
    it->second->Post(msg, wParam, lParam);
    return true;
}

bool IsWindow(HWND hwnd) {
    if (!hwnd) return false;
    auto& r = platform::registry();
    std::lock_guard lock(r.mutex);
    return r.targets.count(reinterpret_cast<std::uintptr_t>(hwnd)) != 0;
}
