// Starting a detached copy: a small script stands in for the program and writes down what
// it was started with (arguments, directory, environment, session, parent, descriptors).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/file_util.h"
#include "platform/new_copy.h"

namespace {

class NewCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = platform::MakePrivateTempDir("vl42_copy_test");
        ASSERT_FALSE(mDir.empty());
        mOldCwd = std::filesystem::current_path();
    }
    // The working directory goes back first, as a test may have moved into mDir. Directory,
    // starter and environment belong to the whole process and would otherwise leak into later
    // tests.
    void TearDown() override {
        std::filesystem::current_path(mOldCwd);
        platform::SetNewCopyStarter({});
        unsetenv("VL42_COPY_TEST");
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }

    std::string WriteScript(const std::string& name, const std::string& body, mode_t mode = 0700) {
        const std::string path = mDir + "/" + name;
        // The temporary stream is closed before the script is started; Linux can refuse to run a
        // file still open for writing. The chmod then sets the mode exactly, whatever the umask.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), mode);
        return path;
    }
    // The file's text once it is there and complete (its last line "end"), or empty.
    static std::string WaitForReport(const std::string& path) {
        // 500 tries 10 ms apart give the copy about five seconds. A file that is not there yet
        // reads as empty text and is tried again.
        for (int i = 0; i < 500; ++i) {
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            if (text.str().find("end\n") != std::string::npos) return text.str();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

    std::string mDir;
    std::filesystem::path mOldCwd;
};

TEST_F(NewCopyTest, TheCopyRunsWithoutArgumentsHereWithThisEnvironmentInASessionOfItsOwn) {
    const std::string report = mDir + "/report";
    // A descriptor without close-on-exec that the copy must not get.
    const int stray = open("/dev/null", O_RDONLY);
    ASSERT_GE(stray, 0);
    // dup2 leaves close-on-exec off on the new descriptor, and the fixed number 57 lets the script
    // look for it under /proc.
    const int high = dup2(stray, 57);
    ASSERT_EQ(high, 57);
    // The script writes to a .tmp file and renames it at the end, so the report appears whole. In
    // /proc/$$/stat, field 4 is the parent and field 6 the session; cutting at blanks works
    // because the script's name has none.
    const std::string script = WriteScript(
        "copy.sh",
        "out=" + report + "\n"
        "echo \"args $#\" > $out.tmp\n"
        "echo \"cwd $(pwd)\" >> $out.tmp\n"
        "echo \"env $VL42_COPY_TEST\" >> $out.tmp\n"
        "echo \"sid $(cut -d' ' -f6 /proc/$$/stat)\" >> $out.tmp\n"
        "echo \"ppid $(cut -d' ' -f4 /proc/$$/stat)\" >> $out.tmp\n"
        "if [ -e /proc/$$/fd/57 ]; then echo 'fd57 open' >> $out.tmp; else echo 'fd57 closed' >> $out.tmp; fi\n"
        "echo end >> $out.tmp\n"
        "mv $out.tmp $out\n");
    // Set before the start, since the copy takes its environment and directory from this process.
    setenv("VL42_COPY_TEST", "passed on", 1);
    std::filesystem::current_path(mDir);

    EXPECT_TRUE(platform::StartDetachedProcess(script));
    const std::string text = WaitForReport(report);
    close(high);
    close(stray);
    ASSERT_FALSE(text.empty()) << "the copy wrote nothing";
    EXPECT_NE(text.find("args 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("cwd " + std::filesystem::canonical(mDir).string() + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("env passed on\n"), std::string::npos) << text;
    // Session and parent are checked by absence, as their real values are not known here. The line
    // end in the pattern keeps 123 from matching 1234.
    EXPECT_EQ(text.find("sid " + std::to_string(getsid(0)) + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("ppid " + std::to_string(getpid()) + "\n"), std::string::npos) << "not our child: " << text;
    EXPECT_NE(text.find("fd57 closed\n"), std::string::npos) << text;
}

TEST_F(NewCopyTest, AProgramThatCannotRunIsReportedAndLeavesNothing) {
    // Mode 0600 has no execute bit at all, so even root cannot run it.
    const std::string notExecutable = WriteScript("plain.sh", "exit 0\n", 0600);
    EXPECT_FALSE(platform::StartDetachedProcess(mDir + "/missing"));
    EXPECT_FALSE(platform::StartDetachedProcess(notExecutable));
    EXPECT_FALSE(platform::StartDetachedProcess(mDir));  // a directory
    EXPECT_FALSE(platform::StartDetachedProcess(""));
}

TEST_F(NewCopyTest, AnInstalledStarterStandsInForTheRealStart) {
    int calls = 0;
    bool answer = false;
    // The starter captures locals by reference, so changing answer alters what the next
    // StartNewCopy returns; TearDown removes the starter before another test can call it.
    platform::SetNewCopyStarter([&] {
        ++calls;
        return answer;
    });
    EXPECT_FALSE(platform::StartNewCopy());
    answer = true;
    EXPECT_TRUE(platform::StartNewCopy());
    EXPECT_EQ(calls, 2);
}

}  // namespace
