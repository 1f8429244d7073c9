/*
 * Converts text between wide characters, UTF-16, UTF-8 and CP936, one character at a time.
 * Whatever touches CP936 passes through ansiOf or decodeAnsi, which answer ASCII themselves and
 * hand the rest to one of two shared iconv descriptors with UTF-32LE on the other side. UTF-16 and
 * UTF-8 are packed and unpacked here by plain arithmetic. The public functions report no errors:
 * what cannot be converted turns into '?' or U+FFFD, except that a malformed sequence ends the
 * text in the bounded CP936 decoder.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

constexpr char kAnsi[] = "CP936";

// One iconv descriptor per direction, created on first use and shared under a lock
// (iconv descriptors carry state and are not thread-safe).
class Converter {
public:
    // A failed iconv_open leaves mCd at (iconv_t)-1; ConvertOne then refuses every character, so
    // callers get '?' or U+FFFD for all non-ASCII text.
    Converter(const char* to, const char* from) : mCd(iconv_open(to, from)) {}
    ~Converter() {
        if (mCd != reinterpret_cast<iconv_t>(-1)) iconv_close(mCd);
    }
    bool ok() const { return mCd != reinterpret_cast<iconv_t>(-1); }

    // Converts one character's bytes; returns false when it cannot be converted.
    bool ConvertOne(const char* in, std::size_t inLen, std::string& out) {
        std::lock_guard lock(mMutex);
        if (!ok()) return false;
        // Puts the shared descriptor back into its initial state, since an earlier call that
        // failed may have left it in the middle of a sequence.
        iconv(mCd, nullptr, nullptr, nullptr, nullptr);
        char buf[16];
        char* inPtr = const_cast<char*>(in);
        char* outPtr = buf;
        std::size_t inLeft = inLen, outLeft = sizeof buf;
        if (iconv(mCd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) {
            return false;
        }
        // A call without input flushes what the descriptor still holds into buf. out is assigned
        // only after this succeeds, so a failure leaves the caller's string untouched.
        if (iconv(mCd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return false;
        out.assign(buf, outPtr);
        return true;
    }

private:
    std::mutex mMutex;
    iconv_t mCd;
};

Converter& toAnsi() {
    // A local static is built on the first call, and the language makes that safe when several
    // threads arrive at once.
    static Converter c(kAnsi, "UTF-32LE");
    return c;
}

Converter& fromAnsi() {
    static Converter c("UTF-32LE", kAnsi);
    return c;
}

std::string encodeUtf32le(char32_t cp) {
    std::string s(4, '\0');
    // Lowest byte first, to match UTF-32LE: U+4E2D becomes 2D 4E 00 00.
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((cp >> (8 * i)) & 0xFF);
    return s;
}

// CP936 bytes of one code point, or "?" when the code page lacks it.
std::string ansiOf(char32_t cp) {
    // ASCII has the same single byte in CP936, so it needs neither iconv nor the lock. U+0000 also
    // leaves here, as one zero byte.
    if (cp < 0x80) return std::string(1, static_cast<char>(cp));
    std::string out;
    std::string in = encodeUtf32le(cp);
    if (!toAnsi().ConvertOne(in.data(), in.size(), out)) return "?";
    return out;
}

// Length of the CP936 character starting at p (1 or 2), 0 when incomplete or invalid.
std::size_t ansiCharLen(const unsigned char* p, std::size_t left) {
    // A NUL gives 0 just like a malformed sequence, so a caller that wants to keep NULs must test
    // for them itself.
    if (left == 0 || p[0] == 0) return 0;
    if (p[0] < 0x80) return 1;
    if (p[0] == 0x80 || p[0] == 0xFF) return 0;
    // The second byte must lie in 0x40..0xFE and not be 0x7F. D6 D0 gives 2, while D6 20 gives 0
    // because 0x20 is too low. This checks the form only; whether the pair is assigned shows up in
    // decodeAnsi.
    if (left < 2 || p[1] < 0x40 || p[1] == 0x7F || p[1] == 0xFF) return 0;
    return 2;
}

// Decodes one CP936 character; returns U+FFFD when it cannot.
char32_t decodeAnsi(const char* p, std::size_t len) {
    if (len == 1) return static_cast<unsigned char>(p[0]);
    std::string out;
    // Exactly four bytes means exactly one code point; any other size is treated as a failure.
    if (!fromAnsi().ConvertOne(p, len, out) || out.size() != 4) return 0xFFFD;
    char32_t cp = 0;
    // Starts at the highest byte, undoing encodeUtf32le: 2D 4E 00 00 gives 0x4E2D.
    for (int i = 3; i >= 0; --i) cp = (cp << 8) | static_cast<unsigned char>(out[i]);
    return cp;
}

void appendUtf16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
        // The 20 bits left after the subtraction are split ten and ten. U+1F600 leaves 0xF600,
        // which gives D83D and DE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp > 0x10FFFF ? 0xFFFD : cp));
    }
}

// Has to agree with what appendUtf16 pushes, because AnsiToUtf16Bounded checks the limit with it
// before appending.
std::size_t utf16Units(char32_t cp) { return cp >= 0x10000 ? 2 : 1; }

// Reads one code point from UTF-16 at i, advancing i.
char32_t nextUtf16(std::u16string_view s, std::size_t& i) {
    // The caller must ensure that i is below s.size(). At least one unit is consumed on every
    // path, so loops over this function end.
    char16_t u = s[i++];
    if (u >= 0xD800 && u < 0xDC00) {
        if (i < s.size() && s[i] >= 0xDC00 && s[i] < 0xE000) {
            char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[i] - 0xDC00);
            ++i;
            return cp;
        }
        // Only the unpaired high surrogate is consumed; the unit after it is read on its own by
        // the next call.
        return 0xFFFD;
    }
    if (u >= 0xDC00 && u < 0xE000) return 0xFFFD;
    return u;
}

}  // namespace

std::string WideToAnsiText(std::wstring_view text) {
    std::string out;
    for (wchar_t c : text) out += ansiOf(static_cast<char32_t>(c));
    return out;
}

std::wstring AnsiToWideText(std::string_view text) {
    std::wstring out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t n = ansiCharLen(p + i, text.size() - i);
        // Tested before n == 0, which is also true for a NUL; in the other order an embedded NUL
        // would turn into U+FFFD.
        if (p[i] == 0) {
            out.push_back(L'\0');
            ++i;
            continue;
        }
        if (n == 0) {
            out.push_back(static_cast<wchar_t>(0xFFFD));
            // Skips one byte only, so that a good character behind a bad lead byte survives: D6 20
            // gives U+FFFD and then a space.
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(decodeAnsi(text.data() + i, n)));
        i += n;
    }
    return out;
}

std::size_t WideToAnsiBounded(std::wstring_view src, char* dst, std::size_t capBytes) {
    std::size_t written = 0;
    for (wchar_t c : src) {
        if (c == L'\0') break;
        std::string bytes = ansiOf(static_cast<char32_t>(c));
        // Stops at the first character that does not fit, even if a shorter one follows. With
        // capBytes 3, two double-byte characters yield 2 bytes.
        if (written + bytes.size() > capBytes) break;
        std::memcpy(dst + written, bytes.data(), bytes.size());
        written += bytes.size();
    }
    return written;
}

std::u16string AnsiToUtf16Bounded(const char* src, std::size_t srcLen, std::size_t maxUnits) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(src);
    std::size_t i = 0;
    while (i < srcLen) {
        std::size_t n = ansiCharLen(p + i, srcLen - i);
        if (n == 0) break;
        char32_t cp = decodeAnsi(src + i, n);
        // Counted in units, not characters: one above U+FFFF needs two free places.
        if (out.size() + utf16Units(cp) > maxUnits) break;
        appendUtf16(out, cp);
        i += n;
    }
    return out;
}

std::size_t Utf16ToAnsiBounded(std::u16string_view src, char* dst, std::size_t capBytes) {
    std::size_t written = 0;
    std::size_t i = 0;
    while (i < src.size() && src[i] != 0) {
        // i has already moved past the character when the size check below fails, which does no
        // harm because the loop ends there.
        std::string bytes = ansiOf(nextUtf16(src, i));
        if (written + bytes.size() > capBytes) break;
        std::memcpy(dst + written, bytes.data(), bytes.size());
        written += bytes.size();
    }
    return written;
}

std::u16string WideToUtf16(std::wstring_view text) {
    std::u16string out;
    for (wchar_t c : text) {
        auto cp = static_cast<char32_t>(c);
        // A surrogate value standing alone in wide text is not a character. Passed through, two of
        // them in a row could read as a valid pair in the output.
        if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;
        appendUtf16(out, cp);
    }
    return out;
}

std::wstring Utf16ToWide(std::u16string_view text) {
    std::wstring out;
    std::size_t i = 0;
    while (i < text.size()) out.push_back(static_cast<wchar_t>(nextUtf16(text, i)));
    return out;
}

std::string WideToUtf8(std::wstring_view text) {
    std::string out;
    for (wchar_t c : text) {
        auto cp = static_cast<char32_t>(c);
        // Surrogates and values above U+10FFFF have no valid UTF-8 form, so they are replaced
        // before the length is chosen.
        if ((cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) cp = 0xFFFD;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+4E2D becomes E4 B8 AD.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::wstring Utf8ToWide(std::string_view text) {
    std::wstring out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size(), i = 0;
    while (i < n) {
        unsigned char b = p[i];
        // The top bits of the lead byte give the length. A stray continuation byte (10xxxxxx) or a
        // byte from 0xF8 up gives 0.
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > n) {
            out.push_back(static_cast<wchar_t>(0xFFFD));
            ++i;
            continue;
        }
        // The mask drops the length bits: for len 3 it is 0x0F, so E4 contributes 4.
        char32_t cp = len == 1 ? b : (b & (0x7F >> len));
        bool valid = true;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Smallest code point allowed for each length, indexed by len. It rejects overlong forms
        // such as C0 80, which would decode to 0.
        static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
            out.push_back(static_cast<wchar_t>(0xFFFD));
            // Moves on by one byte, not len, so one broken sequence can give several U+FFFD: E4 B8
            // 41 becomes U+FFFD, U+FFFD, 'A'.
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(cp));
        i += len;
    }
    return out;
}

}  // namespace platform
