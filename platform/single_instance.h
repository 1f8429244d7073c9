// The single-instance lock: a named lock that the first copy of the program holds while
// its main window exists, so that a second copy started meanwhile can tell and step aside.
//
// The lock is an exclusive flock on a file of the user's: "$XDG_RUNTIME_DIR/NAME.lock"
// when XDG_RUNTIME_DIR names an absolute directory, else "/tmp/NAME-UID.lock". The file is
// opened without following a symbolic link, created with mode 0600 and used only when it is
// a regular file owned by this user; its descriptor is close-on-exec, so a program this one
// starts never inherits the lock. The lock goes with the descriptor: released by Release,
// by the object's end, or by the process's end however it ends. Two lock objects of one
// process exclude each other as two processes do.
#pragma once

#include <string>

namespace platform {

// The lock file's path for name (see above).
std::string SingleInstanceLockPath(const std::string& name);

class SingleInstanceLock {
public:
    enum class Result {
        Acquired,       // this object holds the lock now
        AlreadyExists,  // another holder has it (another process, or another object)
        Failed,         // the file could not be opened, is not the user's own regular file,
                        // or locking failed otherwise; nothing is held
    };

    SingleInstanceLock() = default;
    ~SingleInstanceLock() { Release(); }
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Takes the lock of name without waiting (a lock held before is released first).
    Result Acquire(const std::string& name);
    // Lets the lock go; nothing when none is held.
    void Release();
    bool IsHeld() const { return mFd >= 0; }

private:
    int mFd = -1;
};

}  // namespace platform
