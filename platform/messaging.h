// Window handles and posted messages between threads.
//
// A handle names a live message target. Handles are never reused: once a target is
// unregistered its handle stays stale for the rest of the process, so a late post to it
// fails instead of reaching some other window.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/win_types.h"

namespace platform {

// Something that receives posted messages. Post is called on the posting thread, under
// the registry's lock: it must only queue the message (never block on the target's own
// thread, never call back into the registry). The target delivers queued messages on its
// own thread, in the order they were posted.
class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    virtual void Post(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
};

// Registers target and returns its new, never-reused handle.
HWND RegisterTarget(MessageTarget* target);

// Removes the handle. When this returns no Post to the target is running or will run.
// Unknown handles are ignored.
void UnregisterTarget(HWND hwnd);

// A plain queue as a target, for tests and for threads without a window.
// Messages can be taken from any thread.
class QueueTarget : public MessageTarget {
public:
    struct Message {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    };

    QueueTarget();
    ~QueueTarget() override;  // unregisters; messages still queued go to DiscardMessage

    HWND hwnd() const { return mHwnd; }
    void Post(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Oldest message, or nothing when the queue is empty.
    std::optional<Message> TryTake();
    // Oldest message, waiting up to timeoutMs of real time; nothing on time-out.
    std::optional<Message> Take(int timeoutMs);
    std::size_t Size() const;

private:
    HWND mHwnd;
    mutable std::mutex mMutex;
    std::condition_variable mCond;
    std::deque<Message> mQueue;
};

// A message that was posted (PostMessage returned true) but will never be delivered,
// because its target went away first, is handed to this handler, so that whatever lParam
// owns can be freed. The program installs one that knows its message numbers; without one
// such messages are simply dropped. Called on the thread that drops the message.
using DiscardedMessageHandler = void (*)(UINT msg, WPARAM wParam, LPARAM lParam);
void SetDiscardedMessageHandler(DiscardedMessageHandler handler);

// For targets: passes an undeliverable message to the installed handler, if any.
void DiscardMessage(UINT msg, WPARAM wParam, LPARAM lParam);

}  // namespace platform

// Posts a message to the target behind hwnd. Returns false, delivering nothing, when hwnd
// is null, unknown or stale; the caller then still owns whatever lParam points to.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// True while hwnd names a registered target.
bool IsWindow(HWND hwnd);
