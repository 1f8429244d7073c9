#include "platform/file_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
    std::string dir;
};

TEST_F(FileUtil, PrivateTempDirIsOwnerOnly) {
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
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

}  // namespace
