// Text conversions between the program's wide text (wchar_t, one code point each on this
// platform), UTF-16, UTF-8 and the system's ANSI code page, which is CP936 (GBK) as on the
// processor's home market. Every bounded conversion keeps whole characters: it stops
// before a character that would not fit, never splits one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Whole-text conversions. A character the target cannot hold becomes '?'; an invalid
// input byte sequence becomes U+FFFD (wide) and is skipped.
std::string WideToAnsiText(std::wstring_view text);
std::wstring AnsiToWideText(std::string_view text);

// Converts src into at most capBytes bytes of CP936 at dst, whole characters only; no
// terminator is added. Returns the number of bytes written. Characters CP936 lacks are
// written as '?'. Conversion stops at the first L'\0' in src.
std::size_t WideToAnsiBounded(std::wstring_view src, char* dst, std::size_t capBytes);

// Converts up to srcLen bytes of CP936 (stopping at a NUL) into at most maxUnits UTF-16
// units, whole characters only. An incomplete or invalid sequence ends the text.
std::u16string AnsiToUtf16Bounded(const char* src, std::size_t srcLen, std::size_t maxUnits);

// Converts UTF-16 units (stopping at a 0 unit) to CP936, at most capBytes bytes, whole
// characters only; returns the bytes written, no terminator.
std::size_t Utf16ToAnsiBounded(std::u16string_view src, char* dst, std::size_t capBytes);

// UTF-16 <-> wide; unpaired surrogates become U+FFFD.
std::u16string WideToUtf16(std::wstring_view text);
std::wstring Utf16ToWide(std::u16string_view text);

// UTF-8 <-> wide; invalid UTF-8 becomes U+FFFD.
std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);

}  // namespace platform
