#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace {

// "中文名称" in CP936.
const std::string kChineseAnsi = "\xD6\xD0\xCE\xC4\xC3\xFB\xB3\xC6";

TEST(Codepage, ChineseRoundTripsThroughCp936) {
    EXPECT_EQ(platform::WideToAnsiText(L"中文名称"), kChineseAnsi);
    EXPECT_EQ(platform::AnsiToWideText(kChineseAnsi), L"中文名称");
    EXPECT_EQ(platform::WideToAnsiText(L"Scene 1"), "Scene 1");
}

TEST(Codepage, BoundedConversionKeepsWholeCharacters) {
    char buf[16];
    struct Case {
        const wchar_t* text;
        std::size_t cap;
        std::size_t expected;
    } cases[] = {
        {L"中文名称", 8, 8},          // fits exactly
        {L"中文名称", 7, 6},          // the fourth character would be split: stop before it
        {L"a中文名称", 8, 7},         // 1 + 2 + 2 + 2, the last would need 9
        {L"12345678中", 9, 8},        // 8 ASCII, no room for 2 more bytes
        {L"abcdefghijklmnopq", 16, 16},
        {L"", 16, 0},
    };
    for (const auto& c : cases) {
        std::size_t n = platform::WideToAnsiBounded(c.text, buf, c.cap);
        EXPECT_EQ(n, c.expected) << "cap " << c.cap;
        std::wstring back = platform::AnsiToWideText(std::string(buf, n));
        EXPECT_EQ(back, std::wstring(c.text).substr(0, back.size())) << "a prefix of whole characters";
    }
}

TEST(Codepage, AnsiToUtf16StopsAtAUnitBound) {
    std::string sixteen = kChineseAnsi + kChineseAnsi;  // eight characters, 16 bytes
    EXPECT_EQ(platform::AnsiToUtf16Bounded(sixteen.data(), 16, 8), u"中文名称中文名称");
    EXPECT_EQ(platform::AnsiToUtf16Bounded(sixteen.data(), 16, 5), u"中文名称中");
    // A lead byte without its trail byte at the end of the slot ends the text.
    EXPECT_EQ(platform::AnsiToUtf16Bounded(sixteen.data(), 15, 8), u"中文名称中文名");
    // A NUL inside the slot ends the text.
    const char withNul[] = "ab\0cd";
    EXPECT_EQ(platform::AnsiToUtf16Bounded(withNul, 5, 8), u"ab");
}

TEST(Codepage, Utf16ToAnsiBounded) {
    char buf[16];
    std::size_t n = platform::Utf16ToAnsiBounded(u"中文名称中文名称中", buf, sizeof buf);
    EXPECT_EQ(n, 16u);
    EXPECT_EQ(std::string(buf, n), kChineseAnsi + kChineseAnsi);
}

TEST(Codepage, CharactersOutsideCp936BecomeQuestionMarks) {
    EXPECT_EQ(platform::WideToAnsiText(L"a\U0001F600b"), "a?b");
}

TEST(Codepage, Utf8AndUtf16RoundTrip) {
    std::wstring text = L"音量 Volume \U0001F600";
    EXPECT_EQ(platform::Utf8ToWide(platform::WideToUtf8(text)), text);
    EXPECT_EQ(platform::Utf16ToWide(platform::WideToUtf16(text)), text);
    EXPECT_EQ(platform::WideToUtf16(L"\U0001F600").size(), 2u);
    EXPECT_EQ(platform::Utf8ToWide("\xff" "a"), std::wstring(L"\xFFFD" L"a"));
}

}  // namespace
