// The code-page conversions (CP936, UTF-16, UTF-8, wide): any input converts without
// reading or writing out of bounds; the bounded conversions stay within their bound and
// keep whole characters; UTF-8 and UTF-16 give back the text they were made from.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/codepage.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

bool IsValidCodePoint(char32_t cp) { return cp <= 0x10FFFF && (cp < 0xD800 || cp >= 0xE000); }

// The bounded CP936 writers: at most cap bytes into a buffer of exactly cap bytes, and
// the bytes are those of the first characters of the whole conversion.
void CheckWideToAnsiBounded(const std::wstring& wide, std::size_t cap) {
    auto dst = std::make_unique<char[]>(cap ? cap : 1);
    const std::size_t n = platform::WideToAnsiBounded(wide, dst.get(), cap);
    Check(n <= cap);
    const std::wstring upToNul = wide.substr(0, wide.find(L'\0'));
    std::size_t whole = 0;
    for (wchar_t c : upToNul) {
        const std::string bytes = platform::WideToAnsiText(std::wstring(1, c));
        if (whole + bytes.size() > cap) break;
        whole += bytes.size();
    }
    Check(n == whole);
    const std::string all = platform::WideToAnsiText(upToNul);
    Check(all.compare(0, n, dst.get(), n) == 0);
}

void CheckUtf16ToAnsiBounded(const std::u16string& units, std::size_t cap) {
    auto dst = std::make_unique<char[]>(cap ? cap : 1);
    const std::size_t n = platform::Utf16ToAnsiBounded(units, dst.get(), cap);
    Check(n <= cap);
    const std::u16string upToNul = units.substr(0, units.find(u'\0'));
    const std::string all = platform::WideToAnsiText(platform::Utf16ToWide(upToNul));
    Check(all.compare(0, n, dst.get(), n) == 0);
}

void CheckAnsiToUtf16Bounded(const std::string& ansi, std::size_t maxUnits) {
    // The source lies at the end of its own allocation, so a read past srcLen is caught.
    auto src = std::make_unique<char[]>(ansi.size() ? ansi.size() : 1);
    std::memcpy(src.get(), ansi.data(), ansi.size());
    const std::u16string out = platform::AnsiToUtf16Bounded(src.get(), ansi.size(), maxUnits);
    Check(out.size() <= maxUnits);
    if (!out.empty()) Check(out.back() < 0xD800 || out.back() >= 0xDC00);  // no half pair at the end
    // Whatever it gave is the start of the unbounded conversion.
    const std::u16string all = platform::AnsiToUtf16Bounded(src.get(), ansi.size(), ansi.size() * 2 + 2);
    Check(all.compare(0, out.size(), out) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::size_t cap = in.ConsumeIntegralInRange<std::size_t>(0, 40);
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    // Bytes as CP936, as UTF-8, as UTF-16 units and as raw wide characters.
    const std::wstring fromAnsi = platform::AnsiToWideText(bytes);
    const std::wstring fromUtf8 = platform::Utf8ToWide(bytes);
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                         (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
    std::wstring raw(bytes.size() / 4, L'\0');
    for (std::size_t i = 0; i < raw.size(); ++i) {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + 4 * i, 4);
        raw[i] = static_cast<wchar_t>(v);
    }

    const std::wstring* const texts[] = {&fromAnsi, &fromUtf8, &raw};
    for (const std::wstring* w : texts) {
        platform::WideToAnsiText(*w);
        CheckWideToAnsiBounded(*w, cap);
    }
    CheckUtf16ToAnsiBounded(units, cap);
    CheckAnsiToUtf16Bounded(bytes, cap);

    // The decoders give only valid code points, and those go through UTF-8 and UTF-16
    // unchanged.
    for (const std::wstring* w : {texts[0], texts[1]}) {
        for (wchar_t c : *w) Check(IsValidCodePoint(static_cast<char32_t>(c)));
        Check(platform::Utf8ToWide(platform::WideToUtf8(*w)) == *w);
        Check(platform::Utf16ToWide(platform::WideToUtf16(*w)) == *w);
    }
    const std::wstring fromUtf16 = platform::Utf16ToWide(units);
    for (wchar_t c : fromUtf16) Check(IsValidCodePoint(static_cast<char32_t>(c)));
    Check(platform::WideToUtf16(fromUtf16).size() >= fromUtf16.size());
    // Raw wide values that are no code point come out replaced, never as broken UTF-8.
    Check(platform::Utf8ToWide(platform::WideToUtf8(raw)).size() == raw.size());
    return 0;
}
