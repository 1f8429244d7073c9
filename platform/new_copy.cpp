#include "platform/new_copy.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace platform {

namespace {

std::mutex g_starterLock;
NewCopyStarter g_starter;  // under g_starterLock; empty: the real start

// In the new process, before the exec: only calls that are safe after a fork of a process
// with threads. Descriptors but 0 to 2 and keep are closed, the signal mask emptied and
// ignored signals restored, so the copy starts as from a shell.
void PrepareChild(int keep) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) {
        if (s != SIGKILL && s != SIGSTOP) sigaction(s, &dfl, nullptr);
    }
    if (keep > 3) close_range(3, static_cast<unsigned>(keep - 1), 0);
    close_range(static_cast<unsigned>(keep + 1), ~0U, 0);
}

void ReportErrno(int fd) {
    const int err = errno;
    ssize_t ignored = write(fd, &err, sizeof err);
    (void)ignored;
}

}  // namespace

bool StartDetachedProcess(const std::string& program) {
    if (program.empty()) return false;
    // Everything the children use is made before the fork.
    const char* path = program.c_str();
    char* const argv[] = {const_cast<char*>(path), nullptr};
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;

    const pid_t middle = fork();
    if (middle < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (middle == 0) {
        // The intermediate process: a new session, the copy, and gone, so the copy is
        // nobody's child to wait for.
        setsid();
        const pid_t copy = fork();
        if (copy < 0) {
            ReportErrno(report[1]);
            _exit(1);
        }
        if (copy > 0) _exit(0);
        close(report[0]);
        PrepareChild(report[1]);
        execv(path, argv);
        ReportErrno(report[1]);  // the report pipe closes on a successful exec
        _exit(127);
    }

    close(report[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    // Nothing arrives when the exec succeeded: the pipe's last writer closed with it.
    int err = 0;
    ssize_t n;
    do {
        n = read(report[0], &err, sizeof err);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    return n == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool StartNewCopy() {
    NewCopyStarter starter;
    {
        std::lock_guard<std::mutex> guard(g_starterLock);
        starter = g_starter;
    }
    if (starter) return starter();
    return StartDetachedProcess("/proc/self/exe");
}

void SetNewCopyStarter(NewCopyStarter starter) {
    std::lock_guard<std::mutex> guard(g_starterLock);
    g_starter = std::move(starter);
}

}  // namespace platform
