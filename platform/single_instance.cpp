#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

bool IsUsableDirectory(const char* dir) {
    if (!dir || dir[0] != '/') return false;
    struct stat st {};
    return ::stat(dir, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string SingleInstanceLockPath(const std::string& name) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (IsUsableDirectory(runtime)) {
        std::string dir(runtime);
        if (dir.back() != '/') dir += '/';
        return dir + name + ".lock";
    }
    return "/tmp/" + name + "-" + std::to_string(::geteuid()) + ".lock";
}

SingleInstanceLock::Result SingleInstanceLock::Acquire(const std::string& name) {
    Release();
    const std::string path = SingleInstanceLockPath(name);
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Result::Failed;
    // Someone else's file in a shared directory (or anything but a plain file) is not ours
    // to lock: its owner could keep every copy of the program from starting.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return Result::Failed;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? Result::AlreadyExists : Result::Failed;
    }
    mFd = fd;
    return Result::Acquired;
}

void SingleInstanceLock::Release() {
    if (mFd < 0) return;
    ::close(mFd);  // the lock goes with the descriptor
    mFd = -1;
}

}  // namespace platform
