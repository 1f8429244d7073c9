#include "platform/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace platform {

bool ReadWholeFile(const std::string& path, std::string& out, bool regularOnly) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    struct stat info {};
    if (regularOnly && (::fstat(fileno(f), &info) != 0 || !S_ISREG(info.st_mode))) {
        std::fclose(f);
        return false;
    }
    out.clear();
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

namespace {

// Creates a new file beside the target with a fresh name. A new target gets the usual
// permissions of a user's file (0666 less the umask, applied by the system, so no thread
// changes the umask); a file that replaces an existing one starts owner-only and takes the
// old file's mode once it is written, so its content is never readable by more people than
// the old file's was.
int createTempBeside(const std::string& dir, const std::string& name, mode_t mode, std::string& tmp) {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x%04x", rd(), counter++ & 0xFFFF);
        tmp = dir + "/." + name + suffix;
        int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

std::string directoryOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return path.substr(slash == std::string::npos ? 0 : slash + 1);
}

// The file a save to path really writes: path itself unless it is a symbolic link, else the
// file at the end of the link chain. A dangling link names the file to create. Empty when
// the chain loops or cannot be read.
std::string resolveSaveTarget(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0) return errno == ENOENT ? current : std::string();
        if (!S_ISLNK(st.st_mode)) return current;
        if (char* real = ::realpath(current.c_str(), nullptr)) {
            std::string resolved(real);
            std::free(real);
            return resolved;
        }
        if (errno != ENOENT) return {};
        // A dangling link: follow it one step by hand, down to the name that is missing.
        std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        ssize_t n = ::readlink(current.c_str(), buf.data(), buf.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return {};
        std::string next(buf.data(), static_cast<std::size_t>(n));
        current = next[0] == '/' ? next : directoryOf(current) + "/" + next;
    }
    return {};
}

}  // namespace

bool WriteFileReplacing(const std::string& path, const std::string& bytes) {
    const std::string target = resolveSaveTarget(path);
    if (target.empty()) return false;
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    std::string tmp;
    int fd = createTempBeside(directoryOf(target), nameOf(target), replacing ? 0600 : 0666, tmp);
    if (fd < 0) return false;

    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) ok = false;
        else done += static_cast<std::size_t>(w);
    }
    if (ok && replacing) {
        // Keep the old file's owner where the system lets us (changing another user's
        // ownership is refused for an ordinary user) and its mode; set-id bits only stay
        // with the owner they belonged to.
        mode_t mode = old.st_mode & 07777;
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            if (errno != EPERM) ok = false;
            mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
        }
        if (ok && ::fchmod(fd, mode) != 0) ok = false;
    }
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

std::string MakePrivateTempDir(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return {};
    return std::string(buf.data());
}

}  // namespace platform
