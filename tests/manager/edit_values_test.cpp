// The edits' number readers, the frequency text rule and the logarithmic frequency step.
#include "manager/edit_values.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// The number before the mark counts thousands and one digit after it counts hundreds, so "1k2" is
// 1 * 1000 + 2 * 100 = 1200. Text that does not begin with a number gives 0, and text after the
// part that was read is ignored.
TEST(EditValues, FrequencyTextRule) {
    struct Case {
        const wchar_t* text;
        int hz;
    } cases[] = {
        {L"", 0},
        {L"k", 0},
        {L"k5", 0},            // a letter in first place is not the thousands mark
        {L"1k2", 1200},
        {L"12k", 12000},
        {L"20K", 20000},
        {L"2k5", 2500},
        {L"1.2k", 1000},       // the integer before the letter, the one digit after it
        {L"1k25", 1200},
        {L"2K1k5", 2100},      // the first K wins over an earlier k
        {L"150Hz", 150},
        {L"  150", 150},
        {L"-30", -30},
        {L"abc", 0},
        {L"50000", 50000},
        {L"4294967496", INT_MAX},       // 2^32 + 200 saturates instead of wrapping to 200
        {L"99999999999k9", INT_MAX},
        {L"-99999999999k", INT_MIN},
    };
    // A narrow stream cannot print wide text, so a failing row is told by the length of its text.
    for (const Case& c : cases) EXPECT_EQ(FrequencyFromText(c.text), c.hz) << std::wstring(c.text).size();
}

// Each limit is tried at its own value and one beyond it. The long row of zeros shows that
// overflow is judged by the value, not by the count of digits, and "- 7" that a blank after the
// sign ends the reading.
TEST(EditValues, IntegersSaturate) {
    EXPECT_EQ(ReadIntText(L"2147483647"), INT_MAX);
    EXPECT_EQ(ReadIntText(L"2147483648"), INT_MAX);
    EXPECT_EQ(ReadIntText(L"-2147483648"), INT_MIN);
    EXPECT_EQ(ReadIntText(L"-2147483649"), INT_MIN);
    EXPECT_EQ(ReadIntText(L"000000000000000000000000012"), 12);
    EXPECT_EQ(ReadIntText(L"+7x"), 7);
    EXPECT_EQ(ReadIntText(L"- 7"), 0);
}

// Hexadecimal text stops at the x and gives 0, and an exponent mark without digits is left out, so
// "1e" is 1. A number too large for a double gives 0 instead of infinity.
TEST(EditValues, RealsReadOnlyFiniteNumbers) {
    struct Case {
        const wchar_t* text;
        double value;
    } cases[] = {
        {L"", 0.0},       {L"nan", 0.0},      {L"NaN", 0.0},     {L"-nan", 0.0},   {L"inf", 0.0},
        {L"-infinity", 0.0}, {L"1e999", 0.0}, {L"abc", 0.0},     {L".", 0.0},      {L"0x10", 0.0},
        {L"2.5", 2.5},    {L"-3.25dB", -3.25}, {L" +1.5", 1.5},  {L".5", 0.5},     {L"5.", 5.0},
        {L"1e1", 10.0},   {L"1e", 1.0},       {L"2.55", 2.55},   {L"12", 12.0},    {L"-0.1", -0.1},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ReadRealText(c.text), c.value) << std::wstring(c.text).size();
}

TEST(EditValues, RealsTellWhetherTheyReadANumber) {
    // Starts as true so that the first check proves a failed reading writes false.
    bool number = true;
    EXPECT_EQ(ReadRealText(L"nan", &number), 0.0);
    EXPECT_FALSE(number);
    EXPECT_EQ(ReadRealText(L"abc", &number), 0.0);
    EXPECT_FALSE(number);
    EXPECT_EQ(ReadRealText(L"0", &number), 0.0);
    EXPECT_TRUE(number);
    EXPECT_EQ(ReadRealText(L"-0.0dB", &number), 0.0);
    EXPECT_TRUE(number);
}

// The rows agree with 200 equal ratios of 1000^(1/200), about 1.0351, from 20 to 20000. 1000 lies
// near position 113.3, and positions 114 and 112 give 1026 and 957.
TEST(EditValues, LogarithmicFrequencyStep) {
    struct Case {
        int from;
        bool up;
        int to;
    } cases[] = {
        {20, true, 21},   {20, false, 20},     {21, true, 22},       // 21 up once rounds to 21 again
        {21, false, 20},  {1000, true, 1026},  {1000, false, 957},   {20000, true, 20000},
        {20000, false, 19321}, {19, true, 21}, {25000, false, 19321},  // held to the range first
    };
    for (const Case& c : cases) EXPECT_EQ(StepFreqLog(c.from, c.up), c.to) << c.from << (c.up ? " up" : " down");
}

TEST(EditValues, StepsStayInsideTheRangeAndMove) {
    for (int f = 20; f <= 20000; f += 7) {
        const int up = StepFreqLog(f, true);
        const int down = StepFreqLog(f, false);
        EXPECT_GE(up, f) << f;
        EXPECT_LE(down, f) << f;
        EXPECT_LE(up, 20000);
        EXPECT_GE(down, 20);
        if (f < 20000) {
            EXPECT_GT(up, f) << f;
        }
        // At 20 Hz the lower limit holds the value, so a strict fall is asked for only above it.
        if (f > 20) {
            EXPECT_LT(down, f) << f;
        }
    }
}

TEST(EditValues, FormatText) {
    EXPECT_EQ(FormatText(L"%dHz", 1200), L"1200Hz");
    EXPECT_EQ(FormatText(L"%.1f", -18.0), L"-18.0");
    EXPECT_EQ(FormatText(L"%.2f", 0.5), L"0.50");
}

}  // namespace
