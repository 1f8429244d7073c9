// The single-instance lock: where its file lives, who excludes whom (another object of the
// process, another process), release with the descriptor and with the process, and the
// files it refuses to lock (a symbolic link, a directory, someone else's file).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_util.h"
#include "platform/single_instance.h"

namespace {

using platform::SingleInstanceLock;
using Result = SingleInstanceLock::Result;

constexpr const char* kName = "PELCORHUB_VL42.10";

// XDG_RUNTIME_DIR set to a value for the test's length (unset for nullopt).
class ScopedRuntimeDir {
public:
    explicit ScopedRuntimeDir(std::optional<std::string> value) {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) mOld = old;
        if (value) setenv("XDG_RUNTIME_DIR", value->c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }
    ~ScopedRuntimeDir() {
        if (mOld) setenv("XDG_RUNTIME_DIR", mOld->c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }

private:
    std::optional<std::string> mOld;
};

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = platform::MakePrivateTempDir("vl42_lock_test");
        ASSERT_FALSE(mDir.empty());
        mRuntime.emplace(mDir);
    }
    void TearDown() override {
        mRuntime.reset();
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }
    std::string LockFile() const { return mDir + "/" + kName + ".lock"; }

    std::string mDir;
    std::optional<ScopedRuntimeDir> mRuntime;
};

TEST(SingleInstancePath, TheRuntimeDirectoryWhenItIsAnAbsoluteDirectoryElseAFileOfTheUserInTmp) {
    const std::string tmp = "/tmp/" + std::string(kName) + "-" + std::to_string(geteuid()) + ".lock";
    struct Case {
        std::optional<std::string> runtime;
        std::string path;
    };
    const std::string dir = platform::MakePrivateTempDir("vl42_lock_path");
    ASSERT_FALSE(dir.empty());
    const Case cases[] = {
        {dir, dir + "/" + kName + ".lock"},
        {dir + "/", dir + "/" + kName + ".lock"},
        {std::nullopt, tmp},
        {std::string(), tmp},
        {std::string("relative/dir"), tmp},
        {dir + "/missing", tmp},
    };
    for (const Case& c : cases) {
        ScopedRuntimeDir runtime(c.runtime);
        EXPECT_EQ(platform::SingleInstanceLockPath(kName), c.path) << (c.runtime ? *c.runtime : "(unset)");
    }
    std::filesystem::remove_all(dir);
}

TEST_F(SingleInstanceTest, TheFirstHolderExcludesASecondUntilItReleases) {
    SingleInstanceLock first, second;
    EXPECT_EQ(first.Acquire(kName), Result::Acquired);
    EXPECT_TRUE(first.IsHeld());
    EXPECT_EQ(second.Acquire(kName), Result::AlreadyExists);
    EXPECT_FALSE(second.IsHeld());
    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_EQ(second.Acquire(kName), Result::Acquired);
    // Another name is another lock.
    SingleInstanceLock other;
    EXPECT_EQ(other.Acquire("PELCORHUB_OTHER"), Result::Acquired);
}

TEST_F(SingleInstanceTest, TheObjectsEndReleases) {
    {
        SingleInstanceLock first;
        ASSERT_EQ(first.Acquire(kName), Result::Acquired);
    }
    SingleInstanceLock second;
    EXPECT_EQ(second.Acquire(kName), Result::Acquired);
}

TEST_F(SingleInstanceTest, TheFileIsTheUsersOwnWithMode0600AndItsDescriptorClosesOnExec) {
    SingleInstanceLock lock;
    ASSERT_EQ(lock.Acquire(kName), Result::Acquired);
    struct stat st {};
    ASSERT_EQ(lstat(LockFile().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
    // The descriptor that holds the file: a program started from here does not inherit it.
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(entry.path(), ec);
        if (ec || target != LockFile()) continue;
        const int fd = std::stoi(entry.path().filename().string());
        ++found;
        EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    }
    EXPECT_EQ(found, 1);
}

// Another process holds the lock while it lives; its end, however it ends, frees it.
TEST_F(SingleInstanceTest, AnotherProcessExcludesThisOneUntilItEnds) {
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstanceLock held;
        const char got = held.Acquire(kName) == Result::Acquired ? 'y' : 'n';
        if (write(ready[1], &got, 1) != 1) _exit(2);
        char c;
        if (read(release[0], &c, 1) < 0) _exit(3);
        _exit(0);  // no destructor runs: the process's end releases the lock
    }
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    EXPECT_EQ(got, 'y');
    SingleInstanceLock mine;
    EXPECT_EQ(mine.Acquire(kName), Result::AlreadyExists);
    ASSERT_EQ(write(release[1], "x", 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(mine.Acquire(kName), Result::Acquired);
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// What is at the lock's path when it is not a plain file of the user's: nothing is locked
// and the caller goes on as the first copy; the thing found is left as it was.
TEST_F(SingleInstanceTest, ALinkADirectoryOrAnotherUsersFileIsNotLocked) {
    const std::string target = mDir + "/elsewhere";
    {
        // A symbolic link at the path, to a file that is then neither created nor locked.
        ASSERT_EQ(symlink(target.c_str(), LockFile().c_str()), 0);
        SingleInstanceLock lock;
        EXPECT_EQ(lock.Acquire(kName), Result::Failed);
        EXPECT_FALSE(lock.IsHeld());
        EXPECT_FALSE(std::filesystem::exists(target));
        std::filesystem::remove(LockFile());
    }
    {
        ASSERT_EQ(mkdir(LockFile().c_str(), 0700), 0);
        SingleInstanceLock lock;
        EXPECT_EQ(lock.Acquire(kName), Result::Failed);
        std::filesystem::remove(LockFile());
    }
    if (geteuid() != 0) GTEST_SKIP() << "handing a file to another user needs root";
    {
        const int fd = open(LockFile().c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        close(fd);
        ASSERT_EQ(chown(LockFile().c_str(), 65534, 65534), 0);
        SingleInstanceLock lock;
        EXPECT_EQ(lock.Acquire(kName), Result::Failed);
        EXPECT_FALSE(lock.IsHeld());
    }
}

// Acquire again on an object that holds the lock: the old one goes first, so the object
// still holds it (and does not exclude itself).
TEST_F(SingleInstanceTest, AcquiringAgainKeepsTheLock) {
    SingleInstanceLock lock;
    ASSERT_EQ(lock.Acquire(kName), Result::Acquired);
    EXPECT_EQ(lock.Acquire(kName), Result::Acquired);
    SingleInstanceLock other;
    EXPECT_EQ(other.Acquire(kName), Result::AlreadyExists);
}

}  // namespace
