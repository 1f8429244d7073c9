#include "platform/file_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

class FileUtil : public ::testing::Test {
protected:
    void SetUp() override {
        dir = platform::MakePrivateTempDir("vl42-file-");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::size_t entries() {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
    }
    std::string content(const std::string& path) {
        std::string text;
        EXPECT_TRUE(platform::ReadWholeFile(path, text)) << path;
        return text;
    }
    mode_t modeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }
    bool isLink(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    std::string dir;
};

TEST_F(FileUtil, PrivateTempDirIsOwnerOnly) {
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(FileUtil, WholeReadsTakeEveryByteAndARegularOnlyReadRefusesOthers) {
    const std::string path = dir + "/raw.bin";
    const std::string bytes = std::string("a\0b\r\n", 5) + std::string(70000, 'x');  // over one read block
    ASSERT_TRUE(platform::WriteFileReplacing(path, bytes));
    for (bool regularOnly : {false, true}) {
        std::string text = "old";
        EXPECT_TRUE(platform::ReadWholeFile(path, text, regularOnly)) << regularOnly;
        EXPECT_EQ(text, bytes) << regularOnly;
        EXPECT_FALSE(platform::ReadWholeFile(dir + "/missing", text, regularOnly)) << regularOnly;
    }
    std::string text;
    EXPECT_FALSE(platform::ReadWholeFile(dir, text, true));
    EXPECT_FALSE(platform::ReadWholeFile("/dev/zero", text, true));  // never ends: not read at all
    EXPECT_FALSE(platform::ReadWholeFile(dir, text));                // a directory cannot be read
}

TEST_F(FileUtil, ReplacingWriteLeavesOnlyTheTargetWithUserPermissions) {
    std::string path = dir + "/scene.spf";
    mode_t old = ::umask(022);
    bool ok = platform::WriteFileReplacing(path, "first");
    ::umask(old);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(platform::WriteFileReplacing(path, "second"));
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(path, text));
    EXPECT_EQ(text, "second");
    EXPECT_EQ(entries(), 1u) << "no temporary file is left behind";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(FileUtil, FailedReplaceLeavesTheOldFile) {
    std::string path = dir + "/scene.spf";
    ASSERT_TRUE(platform::WriteFileReplacing(path, "kept"));
    // A directory in the target's place cannot be replaced by a file.
    std::string blocked = dir + "/sub";
    std::filesystem::create_directory(blocked);
    std::filesystem::create_directory(blocked + "/x");
    EXPECT_FALSE(platform::WriteFileReplacing(blocked, "lost"));
    EXPECT_FALSE(platform::WriteFileReplacing(dir + "/missing/dir/file", "lost"));
    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(path, text));
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(entries(), 2u);
}

// A save through a symbolic link writes the file the link leads to and leaves the link a
// link, whether the link is absolute, relative, or one of a chain, and whether the real file
// sits in another directory.
TEST_F(FileUtil, SaveThroughSymlinkWritesTheRealFile) {
    std::filesystem::create_directory(dir + "/real");
    const std::string real = dir + "/real/scene.spf";
    ASSERT_TRUE(platform::WriteFileReplacing(real, "old"));
    struct Case {
        const char* link;
        const char* pointsTo;
    };
    const Case cases[] = {
        {"abs.spf", nullptr},  // absolute path to the real file
        {"rel.spf", "real/scene.spf"},
        {"chain.spf", "rel.spf"},  // a link to a link
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string link = dir + "/" + c.link;
        std::filesystem::create_symlink(c.pointsTo ? std::string(c.pointsTo) : real, link);
        const std::string text = "saved through " + std::string(c.link);
        ASSERT_TRUE(platform::WriteFileReplacing(link, text)) << c.link;
        EXPECT_TRUE(isLink(link)) << c.link << " is still a link";
        EXPECT_EQ(content(real), text) << c.link;
        EXPECT_EQ(content(link), text) << c.link;
        ++n;
    }
    EXPECT_EQ(entries(), 1u + n) << "no temporary file left beside the links";
    EXPECT_EQ(static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir + "/real"), {})),
              1u)
        << "no temporary file left beside the real file";
}

// A dangling link names the file to create: the save makes it, and the link now leads to it.
TEST_F(FileUtil, SaveThroughDanglingSymlinkCreatesTheFileItNames) {
    const std::string link = dir + "/backup.wpf";
    std::filesystem::create_symlink("device.wpf", link);
    ASSERT_TRUE(platform::WriteFileReplacing(link, "created"));
    EXPECT_TRUE(isLink(link));
    EXPECT_EQ(content(dir + "/device.wpf"), "created");
    EXPECT_EQ(content(link), "created");
    EXPECT_EQ(entries(), 2u);

    // A dangling link into a directory that does not exist fails and changes nothing.
    const std::string nowhere = dir + "/nowhere.wpf";
    std::filesystem::create_symlink("missing/dir/device.wpf", nowhere);
    EXPECT_FALSE(platform::WriteFileReplacing(nowhere, "lost"));
    EXPECT_TRUE(isLink(nowhere));
    EXPECT_EQ(entries(), 3u);
}

// A link chain that loops has no file at its end: the save fails and the links stay.
TEST_F(FileUtil, SaveThroughLoopingSymlinksFails) {
    std::filesystem::create_symlink("b.spf", dir + "/a.spf");
    std::filesystem::create_symlink("a.spf", dir + "/b.spf");
    EXPECT_FALSE(platform::WriteFileReplacing(dir + "/a.spf", "lost"));
    EXPECT_TRUE(isLink(dir + "/a.spf"));
    EXPECT_TRUE(isLink(dir + "/b.spf"));
    EXPECT_EQ(entries(), 2u);
}

// A replaced file keeps its permissions whatever the umask, also through a link (the link's
// own mode is not the file's).
TEST_F(FileUtil, ReplacedFileKeepsItsMode) {
    const mode_t modes[] = {0600, 0640, 0400, 0755, 0604};
    for (mode_t mode : modes) {
        const std::string path = dir + "/scene.spf";
        ASSERT_TRUE(platform::WriteFileReplacing(path, "first"));
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        mode_t old = ::umask(0);
        bool ok = platform::WriteFileReplacing(path, "second");
        ::umask(old);
        ASSERT_TRUE(ok) << std::oct << mode;
        EXPECT_EQ(content(path), "second");
        EXPECT_EQ(modeOf(path), mode) << std::oct << mode;
        std::filesystem::remove(path);
    }
    const std::string real = dir + "/private.wpf";
    ASSERT_TRUE(platform::WriteFileReplacing(real, "first"));
    ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
    std::filesystem::create_symlink("private.wpf", dir + "/link.wpf");
    ASSERT_TRUE(platform::WriteFileReplacing(dir + "/link.wpf", "second"));
    EXPECT_EQ(modeOf(real), 0600u);
    EXPECT_EQ(content(real), "second");
}

// A replaced file keeps its owner and group. Giving a file away needs privilege, so the
// set-up runs only where it is permitted.
TEST_F(FileUtil, ReplacedFileKeepsItsOwnerWherePermitted) {
    const std::string path = dir + "/scene.spf";
    ASSERT_TRUE(platform::WriteFileReplacing(path, "first"));
    if (::chown(path.c_str(), 4321, 4322) != 0) GTEST_SKIP() << "cannot give a file away here";
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(platform::WriteFileReplacing(path, "second"));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(content(path), "second");
}

}  // namespace
