/*
 * Exercises GetPrivateProfileIntW and WritePrivateProfileStringW on real files. Each test gets its
 * own private directory, where config.ini does not exist until the test creates it, either as raw
 * text through write() or through the profile call itself. Results come back through readInt(),
 * whose default of 7 is a value no test stores, so a fallback cannot pass for a value that was
 * read.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/file_util.h"

namespace {

class IniFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = platform::MakePrivateTempDir("vl42-ini-");
        ASSERT_FALSE(dir.empty());
        path = std::filesystem::path(dir) / "config.ini";
        wpath = path.wstring();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next read. Binary mode keeps line ends as given.
    void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    int readInt(const wchar_t* section, const wchar_t* key, int def = 7) {
        return GetPrivateProfileIntW(section, key, def, wpath.c_str());
    }

    std::string dir;
    std::filesystem::path path;
    std::wstring wpath;
};

TEST_F(IniFile, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ(readInt(L"config", L"lan"), 7);
    write("[other]\nlan=0\n");
    EXPECT_EQ(readInt(L"config", L"lan"), 7);
    write("[config]\nfactoryEQ=3\n");
    EXPECT_EQ(readInt(L"config", L"lan"), 7);
}

TEST_F(IniFile, ValuesReadAsTheirLeadingDigits) {
    // A key that is present but empty or not numeric gives 0, not the default 7. 99999999999 does
    // not fit in 32 bits and stops at 0x7FFFFFFF.
    struct Case {
        const char* value;
        int expected;
    } cases[] = {
        {"0", 0}, {"1", 1}, {"42abc", 42}, {"abc", 0}, {"", 0}, {"  12 ", 12}, {"-3", -3}, {"99999999999", 0x7FFFFFFF},
    };
    for (const auto& c : cases) {
        write(std::string("[config]\nlan=") + c.value + "\n");
        EXPECT_EQ(readInt(L"config", L"lan"), c.expected) << "value '" << c.value << "'";
    }
}

TEST_F(IniFile, NamesMatchWithoutCaseAndGarbageLinesAreIgnored) {
    // The match needs both case folding and trimming, since the key is stored as "LAN " with
    // blanks around the equals sign.
    write("\x01\xff garbage\n=\n[CONFIG]\r\nnot a pair\r\nLAN = 0\r\n");
    EXPECT_EQ(readInt(L"config", L"lan"), 0);
}

TEST_F(IniFile, UnreadablePathGivesTheDefault) {
    std::filesystem::create_directory(path);  // a directory cannot be read as a file
    EXPECT_EQ(readInt(L"config", L"lan"), 7);
}

TEST_F(IniFile, WriteCreatesTheFileAndReplacesAValue) {
    ASSERT_TRUE(WritePrivateProfileStringW(L"config", L"lan", L"0", wpath.c_str()));
    EXPECT_EQ(readInt(L"config", L"lan"), 0);
    ASSERT_TRUE(WritePrivateProfileStringW(L"config", L"lan", L"1", wpath.c_str()));
    EXPECT_EQ(readInt(L"config", L"lan"), 1);
    ASSERT_TRUE(WritePrivateProfileStringW(L"config", L"factoryEQ", L"5", wpath.c_str()));
    EXPECT_EQ(readInt(L"config", L"lan"), 1);
    EXPECT_EQ(readInt(L"config", L"factoryEQ"), 5);

    std::string text;
    ASSERT_TRUE(platform::ReadWholeFile(path.string(), text));
    // The exact text shows that the second write replaced lan in its place and that factoryEQ
    // joined the existing section.
    EXPECT_EQ(text, "[config]\nlan=1\nfactoryEQ=5\n");
}

TEST_F(IniFile, WriteKeepsOtherSections) {
    write("[a]\nx=1\n\n[config]\nlan=1\n[b]\ny=2\n");
    // [config] sits between two sections, so a key simply appended to the file would land in [b]
    // and the last read would give 7.
    ASSERT_TRUE(WritePrivateProfileStringW(L"config", L"factoryEQ", L"0", wpath.c_str()));
    EXPECT_EQ(readInt(L"a", L"x"), 1);
    EXPECT_EQ(readInt(L"b", L"y"), 2);
    EXPECT_EQ(readInt(L"config", L"lan"), 1);
    EXPECT_EQ(readInt(L"config", L"factoryEQ"), 0);
}

TEST_F(IniFile, FailedWriteLeavesTheOldFile) {
    write("[config]\nlan=1\n");
    std::filesystem::path missing = std::filesystem::path(dir) / "no" / "such" / "config.ini";
    EXPECT_FALSE(WritePrivateProfileStringW(L"config", L"lan", L"0", missing.wstring().c_str()));
    EXPECT_EQ(readInt(L"config", L"lan"), 1);
}

}  // namespace
