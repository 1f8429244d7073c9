/*
 * Turns bytes into Base64 text and back. Both encoding functions share one template that hands
 * each character to a sink, so the bounded buffer and the growing string get identical grouping
 * and fill. Decoding looks every input byte up in a 256-entry table made at compile time and
 * gathers six bits at a time until four characters make a group. Nothing is kept between calls.
 */
#include "device/base64.h"

#include <array>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kFill = 0xFE;  // "="
constexpr std::uint8_t kSkip = 0xFF;  // anything else outside the alphabet

constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
    // Values 0 to 63 are alphabet positions, so the two marker values above them can never be
    // mistaken for data.
    std::array<std::uint8_t, 256> t{};
    for (auto& v : t) v = kSkip;
    for (std::uint8_t i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
    t[static_cast<unsigned char>('=')] = kFill;
    return t;
}

constexpr auto kDecode = makeDecodeTable();

template <class Sink>
void encode(const std::uint8_t* data, std::uint32_t len, Sink put) {
    std::uint32_t i = 0;
    for (; i + 3 <= len; i += 3) {
        std::uint8_t b0 = data[i], b1 = data[i + 1], b2 = data[i + 2];
        put(kAlphabet[b0 >> 2]);
        put(kAlphabet[((b0 & 3) << 4) | (b1 >> 4)]);
        put(kAlphabet[((b1 & 15) << 2) | (b2 >> 6)]);
        put(kAlphabet[b2 & 63]);
    }
    // One left-over byte makes two characters and two fills: 0x4D gives 19 and 16, so "TQ==".
    if (len - i == 1) {
        std::uint8_t b0 = data[i];
        put(kAlphabet[b0 >> 2]);
        put(kAlphabet[(b0 & 3) << 4]);
        put('=');
        put('=');
    } else if (len - i == 2) {
        std::uint8_t b0 = data[i], b1 = data[i + 1];
        put(kAlphabet[b0 >> 2]);
        put(kAlphabet[((b0 & 3) << 4) | (b1 >> 4)]);
        put(kAlphabet[(b1 & 15) << 2]);
        put('=');
    }
}

}  // namespace

bool Base64Encode(const std::uint8_t* data, std::uint32_t len, char* out, std::uint32_t* inOutSize) {
    if (!out || !inOutSize || *inOutSize == 0) return false;
    // Worked out in 64 bits so that a huge len cannot wrap to a small need. Four bytes need (4 +
    // 2) / 3 * 4 + 1 = 9.
    std::uint64_t need = (static_cast<std::uint64_t>(len) + 2) / 3 * 4 + 1;
    if (*inOutSize < need) return false;
    std::uint32_t n = 0;
    encode(data, len, [&](char c) { out[n++] = c; });
    out[n] = '\0';
    *inOutSize = n;
    return true;
}

bool Base64EncodeToString(const std::uint8_t* data, std::uint32_t len, std::string& out) {
    out.clear();
    out.reserve((static_cast<std::size_t>(len) + 2) / 3 * 4);
    encode(data, len, [&](char c) { out.push_back(c); });
    return true;
}

bool Base64Decode(const std::string& in, std::uint8_t* out, std::uint32_t* inOutLen) {
    if (!inOutLen) return false;
    // With a null out the room is 0, so the first complete group ends the call before anything is
    // written.
    const std::uint32_t room = out ? *inOutLen : 0;
    std::uint32_t written = 0;
    std::uint32_t acc = 0;
    int counted = 0;
    int bytesPerGroup = 3;
    for (unsigned char c : in) {
        std::uint8_t v = kDecode[c];
        if (v == kSkip) continue;
        if (v == kFill) {
            --bytesPerGroup;
            v = 0;
        }
        acc = (acc << 6) | v;
        if (++counted < 4) continue;
        // The group's top byte is always written; the fill lowers only the other two.
        int n = bytesPerGroup < 1 ? 1 : bytesPerGroup;
        // Checked for the whole group before its first byte is stored, so a group is never half
        // written.
        if (static_cast<std::uint64_t>(written) + static_cast<std::uint32_t>(n) > room) {
            *inOutLen = written;
            return false;
        }
        out[written++] = static_cast<std::uint8_t>(acc >> 16);
        if (n > 1) out[written++] = static_cast<std::uint8_t>(acc >> 8);
        if (n > 2) out[written++] = static_cast<std::uint8_t>(acc);
        acc = 0;
        counted = 0;
    }
    *inOutLen = written;
    return true;
}
