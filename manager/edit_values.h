// How the manager's edits read the numbers the user typed, step frequencies and write
// values back. Free functions without state; any thread; no Qt.
//
// Every reader takes the number at the start of the text (after blanks) and ignores what
// follows it, so a value written back with its unit ("1200Hz", "3.0") reads as written.
// A text that holds no finite number reads as 0; integers saturate at the int range
// instead of wrapping, so the callers' range checks see a value far out of range.
#pragma once

#include <string>
#include <string_view>

// The integer at the start of text: blanks, an optional sign, decimal digits, stopping at
// the first other character. 0 when there is no digit; INT_MIN or INT_MAX when the digits
// go beyond the int range.
int ReadIntText(std::wstring_view text);

// The real number at the start of text: blanks, an optional sign, digits with an optional
// decimal point ("." whatever the locale) and an optional exponent. 0 when there is no
// digit, and for "nan", "inf" and values beyond the double range; isNumber (when given)
// tells whether a finite number was read.
double ReadRealText(std::wstring_view text, bool* isNumber = nullptr);

// The frequency of a frequency edit's text, in Hz: when a "K" (or, without one, a "k")
// follows the first character, the integer before the letter times 1000 plus the one
// digit after it times 100 (1k2 is 1200, 12k is 12000, 1.2k is 1000); otherwise the
// integer at the start (150Hz is 150). Saturates at the int range; the caller checks the
// range.
int FrequencyFromText(std::wstring_view text);

// One step of a frequency edit's up and down keys: 20 to 20000 Hz is cut into 200 equal
// steps of log10(frequency); the result is the next step's frequency, rounded, or the one
// after it when the next one rounds to freqHz again. Stays within 20 to 20000 (20000 up
// and 20 down return the same value); a frequency outside the range is first held to it.
int StepFreqLog(int freqHz, bool up);

// printf-style formatting into a wide string ("%d", "%.1f", "%dHz").
std::wstring FormatText(const wchar_t* format, ...);
