/*
 * Checks the debug log through the file it leaves on disk: encoding, the cut of long lines,
 * flushing, and whole lines from several threads. The fixture gives each test its own directory,
 * and a test opens the log itself, since one needs it off. Tests that want all the output close
 * the log before reading, because lines wait in a buffer until then. The last test covers the code
 * page helpers and needs no log.
 */
#include "device/debug_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_util.h"

namespace {

class DebugLog : public ::testing::Test {
protected:
    void SetUp() override {
        dir = platform::MakePrivateTempDir("vl42-log-");
        ASSERT_FALSE(dir.empty());
        path = dir + "/save.log";
    }
    void TearDown() override {
        // The log belongs to the whole process, so one left open would carry over into the next
        // test; its file is also closed before the directory goes.
        CloseDebugLog();
        std::filesystem::remove_all(dir);
    }
    // A failed ASSERT here leaves only this helper, and the test itself carries on.
    void open() { ASSERT_EQ(InitConsoleWindow(std::filesystem::path(path).wstring().c_str()), 0); }
    std::string onDisk() {
        std::string s;
        platform::ReadWholeFile(path, s);
        return s;
    }
    // The file's wide lines as text (16-bit little-endian units, BMP only in these tests).
    std::wstring wideOnDisk() {
        std::string s = onDisk();
        std::wstring w;
        for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
            // Without the unsigned casts a byte such as 0xF0 could be sign-extended and overwrite
            // the upper half of the unit.
            w.push_back(static_cast<wchar_t>(static_cast<unsigned char>(s[i]) | (static_cast<unsigned char>(s[i + 1]) << 8)));
        }
        return w;
    }

    std::string dir, path;
};

TEST_F(DebugLog, OffWritesNothing) {
    EXPECT_EQ(LogPrintfW(L"nothing %d\n", 1), 0);
    EXPECT_EQ(LogPrintfA("nothing %d\n", 2), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(DebugLog, WideLinesAreWrittenAsLittleEndianUtf16) {
    open();
    // The result counts characters, not bytes: 11 here, which take 22 bytes in the file.
    EXPECT_EQ(LogPrintfW(L"scene %d %ls\n", 3, L"名称"), 11);
    CloseDebugLog();
    // The lengths are given because the text contains zero bytes, at which a plain conversion
    // would stop. The literal is split before the 3, since \03 would be one octal escape.
    std::string expected = std::string("s\0c\0e\0n\0e\0 \0" "3\0 \0", 16) + "\x0D\x54\xF0\x79" + std::string("\n\0", 2);
    EXPECT_EQ(onDisk(), expected);
}

TEST_F(DebugLog, NarrowLinesAreWrittenAsBytes) {
    open();
    EXPECT_EQ(LogPrintfA("noise %d\n", 42), 9);
    CloseDebugLog();
    EXPECT_EQ(onDisk(), "noise 42\n");
}

TEST_F(DebugLog, LongLineIsCutTo1023Characters) {
    open();
    std::wstring longText(2000, L'x');
    EXPECT_EQ(LogPrintfW(L"%ls", longText.c_str()), 1023);
    std::string narrow(2000, 'y');
    EXPECT_EQ(LogPrintfA("%s", narrow.c_str()), 1023);
    CloseDebugLog();
    std::string s = onDisk();
    // The cut removes the end of the line, so no newline separates the 2046 wide bytes from the
    // narrow ones.
    ASSERT_EQ(s.size(), 1023u * 2 + 1023u);
    EXPECT_EQ(s.substr(2046), std::string(1023, 'y'));
}

TEST_F(DebugLog, PercentInsideAValueIsWrittenLiterally) {
    open();
    LogPrintfW(L"name %ls\n", L"%d%s%n");
    CloseDebugLog();
    EXPECT_EQ(wideOnDisk(), L"name %d%s%n\n");
}

TEST_F(DebugLog, FlushedAfterTheTwelfthLineThenEveryEleventh) {
    open();
    for (int i = 1; i <= 11; ++i) LogPrintfA("line %02d\n", i);
    EXPECT_EQ(onDisk().size(), 0u) << "eleven lines stay in the buffer";
    LogPrintfA("line 12\n");
    // Each line has 8 bytes, so the twelfth brings 96 to the disk at once.
    EXPECT_EQ(onDisk().size(), 12u * 8);
    for (int i = 13; i <= 22; ++i) LogPrintfA("line %02d\n", i);
    EXPECT_EQ(onDisk().size(), 12u * 8);
    LogPrintfA("line 23\n");
    EXPECT_EQ(onDisk().size(), 23u * 8);
}

TEST_F(DebugLog, ConcurrentWritersNeverInterleave) {
    open();
    constexpr int kThreads = 6, kLines = 300;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // The 18 characters before the dots keep their width only while thread numbers have
            // one digit and line numbers at most three.
            for (int i = 0; i < kLines; ++i) LogPrintfA("thread %d line %03d ................................\n", t, i);
        });
    }
    for (auto& th : threads) th.join();
    CloseDebugLog();

    std::string s = onDisk();
    std::set<std::string> seen;
    std::size_t start = 0;
    while (start < s.size()) {
        std::size_t end = s.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        std::string line = s.substr(start, end - start);
        ASSERT_EQ(line.size(), 50u) << line;
        ASSERT_EQ(line.substr(line.size() - 32), std::string(32, '.')) << line;
        seen.insert(line);
        start = end + 1;
    }
    // The set holds distinct lines, so 1800 entries mean that none was lost.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

TEST(CodePageHelpers, WideToAnsiCutsToCapacityAndTerminates) {
    char buf[16];
    WideToAnsi(L"12345678", buf, sizeof buf);
    EXPECT_STREQ(buf, "12345678");
    // Seven characters take 14 bytes; the eighth would need bytes 15 and 16, so it is left out
    // whole rather than cut in half.
    WideToAnsi(L"中文名称中文名称", buf, sizeof buf);  // 16 bytes of text, 15 of room
    EXPECT_STREQ(buf, "\xD6\xD0\xCE\xC4\xC3\xFB\xB3\xC6\xD6\xD0\xCE\xC4\xC3\xFB");
    WideToAnsi(L"abcdefghijklmnopqrstuvwxyz", buf, sizeof buf);
    EXPECT_STREQ(buf, "abcdefghijklmno");

    wchar_t wbuf[4];
    // The capacity counts wide characters, terminator included, so 4 leaves room for three.
    AnsiToWide("\xD6\xD0\xCE\xC4\xC3\xFB\xB3\xC6", wbuf, 4);
    EXPECT_STREQ(wbuf, L"中文名");
}

}  // namespace
