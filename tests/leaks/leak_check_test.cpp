// The leak check means what it says: a leak of ours allocated from inside Qt's event loop
// (a click handler, a posted record) is reported in the sanitizer build with the project's
// suppression file, and a run that frees everything reports nothing, so the suppressions
// cover exactly the one-time caches of the libraries below us.
//
// The probe program runs as a child process, since a leak report ends the process that
// has it. Only meaningful under AddressSanitizer; elsewhere the tests are skipped.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/leaks/leak_probe.h"

extern char** environ;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// LeakSanitizer's exit code when it found leaks (set explicitly for the child).
constexpr int kLeakExitCode = 23;

struct ProbeRun {
    bool exited = false;  // false: killed by a signal or timed out
    int exitCode = -1;
    std::string output;  // standard output and error together
};

std::string Getenv(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string Joined(const std::string& inherited, const std::string& ours) {
    return inherited.empty() ? ours : inherited + ":" + ours;
}

// Runs the probe in mode with the project's suppression file, on top of whatever sanitizer
// options the test has (those of scripts/test.sh). The child's output goes to a file,
// read back when it has exited (or was killed after 60 s).
ProbeRun RunProbe(const std::string& mode) {
    ProbeRun run;
    char dirTemplate[] = "/tmp/vl42-leak-check-XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) return run;
    const std::string outPath = std::string(dir) + "/output.txt";

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("ASAN_OPTIONS=", 0) == 0 || entry.rfind("LSAN_OPTIONS=", 0) == 0 ||
            entry.rfind("QT_QPA_PLATFORM=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    // Later options win: the child always checks leaks and exits with a known code.
    env.push_back("ASAN_OPTIONS=" + Joined(Getenv("ASAN_OPTIONS"),
                                           "detect_leaks=1:abort_on_error=0:exitcode=23"));
    env.push_back("LSAN_OPTIONS=" + Joined(Getenv("LSAN_OPTIONS"),
                                           std::string("suppressions=") + VL42_LSAN_SUPPRESSIONS +
                                               ":print_suppressions=0:exitcode=23"));
    env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string program = VL42_LEAK_PROBE;
    std::string modeArg = mode;
    char* argv[] = {program.data(), modeArg.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.output = std::string("posix_spawn failed: ") + std::strerror(spawned);
        rmdir(dir);
        return run;
    }

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (done == pid && WIFEXITED(status)) {
        run.exited = true;
        run.exitCode = WEXITSTATUS(status);
    }

    std::ifstream in(outPath);
    std::ostringstream text;
    text << in.rdbuf();
    run.output = text.str();
    unlink(outPath.c_str());
    rmdir(dir);
    return run;
}

const std::string kLeakReport = "ERROR: LeakSanitizer: detected memory leaks";

// The report's summary when the probe's record is the only leak.
std::string OnlyTheProbeRecord() {
    return "SUMMARY: AddressSanitizer: " + std::to_string(kLeakProbeRecordSize) + " byte(s) leaked in 1 allocation(s).";
}

class LeakCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!kAddressSanitizer) GTEST_SKIP() << "the leak check runs only in the sanitizer build";
    }
};

// Each leaking mode, and a stack frame its report must name: the leak is ours, found
// under Qt's event loop, and the only one reported.
struct LeakCase {
    const char* mode;
    const char* frame;
};

TEST_F(LeakCheckTest, LeaksUnderTheEventLoopAreReported) {
    const LeakCase cases[] = {
        {"click", "OnProbeClick"},             // the click handler drops what it allocated
        {"post", "event_loop_leak_probe.cpp"},  // the handler of a posted record keeps it
    };
    for (const LeakCase& c : cases) {
        SCOPED_TRACE(c.mode);
        const ProbeRun run = RunProbe(c.mode);
        ASSERT_TRUE(run.exited) << run.output;
        EXPECT_EQ(run.exitCode, kLeakExitCode) << run.output;
        EXPECT_NE(run.output.find("probe " + std::string(c.mode) + ": step 0"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(kLeakReport), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.frame), std::string::npos) << run.output;
        // Qt is on the leak's stack (the case that suppressing whole Qt libraries hid),
        // and the probe's record is all that is reported.
        EXPECT_NE(run.output.find("libQt6"), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(OnlyTheProbeRecord()), std::string::npos) << run.output;
    }
}

TEST_F(LeakCheckTest, ARunThatFreesEverythingReportsNoLeak) {
    const ProbeRun run = RunProbe("clean");
    ASSERT_TRUE(run.exited) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("probe clean: step 0"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("LeakSanitizer"), std::string::npos) << run.output;
}

}  // namespace
