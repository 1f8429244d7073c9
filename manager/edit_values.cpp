/*
 * Turns the text of an edit into a number, and a number back into text, without throwing on bad
 * input. The integer and real readers scan by index and share the blank and digit helpers. The
 * frequency reader calls the integer reader on each side of the letter, then saturates the 64-bit
 * result. The log stepping and the formatting stand apart, and nothing is kept between calls.
 */
#include "manager/edit_values.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <string>

#include "manager/profile.h"

namespace {

std::size_t SkipBlanks(std::wstring_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::iswspace(static_cast<wint_t>(text[i]))) ++i;
    return i;
}

// ASCII digits only, so subtracting L'0' gives 0 to 9 and the narrowing casts to char lose
// nothing.
bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

int SaturateInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

}  // namespace

int ReadIntText(std::wstring_view text) {
    std::size_t i = SkipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    // Accumulated beyond the int range only as far as saturation needs.
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(INT_MAX) + 1;
    std::int64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        value = value * 10 + (text[i] - L'0');
        // Capped at every digit, so the next multiplication fits 64 bits however long the text is.
        // The cap is 2^31: negated it is exactly INT_MIN, while unnegated it saturates to INT_MAX.
        if (value > kLimit) value = kLimit;
    }
    return SaturateInt(negative ? -value : value);
}

double ReadRealText(std::wstring_view text, bool* isNumber) {
    if (isNumber) *isNumber = false;
    std::size_t i = SkipBlanks(text);
    // The number's own characters, as ASCII, for a locale-independent conversion.
    std::string number;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        // Only a minus is kept, because from_chars rejects a leading plus.
        if (text[i] == L'-') number.push_back('-');
        ++i;
    }
    bool digits = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        number.push_back(static_cast<char>(text[i]));
        digits = true;
    }
    if (i < text.size() && text[i] == L'.') {
        number.push_back('.');
        for (++i; i < text.size() && IsDigit(text[i]); ++i) {
            number.push_back(static_cast<char>(text[i]));
            digits = true;
        }
    }
    if (!digits) return 0.0;
    // An exponent counts only with at least one digit after it.
    if (i < text.size() && (text[i] == L'e' || text[i] == L'E')) {
        // A separate index looks ahead, so "3em" still reads as 3.
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == L'+' || text[j] == L'-')) {
            exponent.push_back(static_cast<char>(text[j]));
            ++j;
        }
        if (j < text.size() && IsDigit(text[j])) {
            for (; j < text.size() && IsDigit(text[j]); ++j) exponent.push_back(static_cast<char>(text[j]));
            number += exponent;
        }
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (ec != std::errc() || !std::isfinite(value)) return 0.0;
    if (isNumber) *isNumber = true;
    return value;
}

int FrequencyFromText(std::wstring_view text) {
    std::size_t p = text.size() > 1 ? text.find(L'K', 1) : std::wstring_view::npos;
    if (p == std::wstring_view::npos && text.size() > 1) p = text.find(L'k', 1);
    if (p == std::wstring_view::npos) return ReadIntText(text);
    const std::int64_t whole = ReadIntText(text.substr(0, p));
    // One character at most: "1k25" gives (1 * 10 + 2) * 100 = 1200, and in "12k" the empty rest
    // reads as 0.
    const std::int64_t tenth = ReadIntText(text.substr(p + 1, 1));
    return SaturateInt((whole * 10 + tenth) * 100);
}

int StepFreqLog(int freqHz, bool up) {
    const int f = std::clamp(freqHz, kMinFreqHz, kMaxFreqHz);
    const double lo = std::log10(static_cast<double>(kMinFreqHz));
    const double span = std::log10(static_cast<double>(kMaxFreqHz)) - lo;
    // Truncated to the grid step at or below f: 1000 Hz gives 113, so up goes to step 114 (1026
    // Hz) and down to 112 (957 Hz).
    const int s = static_cast<int>((std::log10(static_cast<double>(f)) - lo) * 200.0 / span);
    auto stepTo = [&](int by) {
        const int t = up ? std::min(s + by, 200) : std::max(s - by, 0);
        const long r = std::lround(std::pow(10.0, span * t / 200.0 + lo));
        return static_cast<int>(std::clamp<long>(r, kMinFreqHz, kMaxFreqHz));
    };
    const int r = stepTo(1);
    // Low steps lie closer than 1 Hz: from 21 Hz (step 1) up, step 2 is 21.43 and rounds back to
    // 21, so step 3 gives 22.
    return r != f ? r : stepTo(2);
}

std::wstring FormatText(const wchar_t* format, ...) {
    wchar_t buf[128];
    va_list args;
    va_start(args, format);
    // A result that does not fit the 128 units with its terminator makes this negative, and the
    // caller gets an empty string, not a cut one.
    const int n = std::vswprintf(buf, sizeof buf / sizeof buf[0], format, args);
    va_end(args);
    return n < 0 ? std::wstring() : std::wstring(buf, static_cast<std::size_t>(n));
}
