/*
 * Pins down the Base64 codec from both sides: exact text for known inputs, round trips, and the
 * rules on buffer sizes. The size argument goes in as the room available and comes back as the
 * length produced, so it is set anew before each call. Two helpers wrap that in strings for the
 * short cases. The tests on limits call the codec directly, because they also check what is left
 * in the buffers.
 */
#include "device/base64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The 64-byte buffer takes at most 45 bytes of input: 60 characters and the terminator. With 46
// bytes the text alone would fill it.
std::string encode(const std::string& s) {
    char out[64];
    std::uint32_t size = sizeof out;
    EXPECT_TRUE(Base64Encode(reinterpret_cast<const std::uint8_t*>(s.data()), static_cast<std::uint32_t>(s.size()), out, &size));
    return std::string(out, size);
}

// The decoder is told room, not the real size of out, so room must not exceed 64. A caller that
// passes ok checks the result itself; otherwise a failure is reported here.
std::string decode(const std::string& text, std::uint32_t room = 64, bool* ok = nullptr) {
    std::uint8_t out[64] = {};
    std::uint32_t len = room;
    bool r = Base64Decode(text, out, &len);
    if (ok) *ok = r;
    else EXPECT_TRUE(r) << text;
    // len is used after a failure too: "Zm9v" with room for 2 leaves it at 0, hence the empty
    // string.
    return std::string(reinterpret_cast<char*>(out), len);
}

TEST(Base64, Rfc4648Vectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, coded] : vectors) {
        EXPECT_EQ(encode(plain), coded);
        EXPECT_EQ(decode(coded), plain);
        std::string s;
        Base64EncodeToString(reinterpret_cast<const std::uint8_t*>(plain), static_cast<std::uint32_t>(std::strlen(plain)), s);
        EXPECT_EQ(s, coded);
    }
}

TEST(Base64, EveryLengthRoundTrips) {
    std::mt19937 rng(7);
    for (std::uint32_t len = 0; len <= 40; ++len) {
        std::vector<std::uint8_t> data(len);
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
        char out[64];
        std::uint32_t size = sizeof out;
        ASSERT_TRUE(Base64Encode(data.data(), len, out, &size));
        // The division rounds up to whole groups: 4 bytes give 6 / 3 * 4 = 8 characters.
        EXPECT_EQ(size, (len + 2) / 3 * 4);
        std::uint8_t back[64];
        std::uint32_t backLen = sizeof back;
        ASSERT_TRUE(Base64Decode(std::string(out, size), back, &backLen));
        EXPECT_EQ(std::vector<std::uint8_t>(back, back + backLen), data);
    }
}

TEST(Base64, EncodeNeedsRoomForTheTerminator) {
    std::uint8_t name[16] = {0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    char out[32];
    // 16 bytes make 24 characters, so 24 leaves no place for the terminator.
    std::uint32_t size = 24;
    out[0] = '#';
    EXPECT_FALSE(Base64Encode(name, 16, out, &size));
    EXPECT_EQ(out[0], '#') << "nothing written";
    size = 25;
    ASSERT_TRUE(Base64Encode(name, 16, out, &size));
    EXPECT_EQ(size, 24u);
    EXPECT_EQ(out[24], '\0');
    EXPECT_EQ(std::string(out + 22, 2), "==");

    size = 0;
    EXPECT_FALSE(Base64Encode(name, 16, out, &size));
    size = 25;
    EXPECT_FALSE(Base64Encode(name, 16, nullptr, &size));
}

TEST(Base64, DecodingRules) {
    bool ok = false;
    EXPECT_EQ(decode("Zm8="), "fo");
    EXPECT_EQ(decode("Zm 8="), "fo") << "a space does not count";
    // The literal is split before the 8, which would otherwise be read as part of the hex escape.
    EXPECT_EQ(decode("Z\x80m\xff" "8="), "fo") << "bytes of 0x80 and above are skipped";
    EXPECT_EQ(decode("Zm8"), "") << "a trailing incomplete group is ignored";
    EXPECT_EQ(decode("Zm9vZm8"), "foo");
    EXPECT_EQ(decode("\r\nZm9v\r\n"), "foo");
    EXPECT_EQ(decode("Zm9v", 2, &ok), "");
    EXPECT_FALSE(ok) << "a group that would not fit fails";
}

TEST(Base64, SixteenByteNameNeedsSixteenBytesOfRoom) {
    std::uint8_t name[16];
    for (int i = 0; i < 16; ++i) name[i] = static_cast<std::uint8_t>(0xA0 + i);
    std::string text;
    Base64EncodeToString(name, 16, text);
    ASSERT_EQ(text.size(), 24u);

    std::uint8_t out[16] = {};
    std::uint32_t len = 16;
    ASSERT_TRUE(Base64Decode(text, out, &len));
    EXPECT_EQ(len, 16u);
    EXPECT_EQ(std::memcmp(out, name, 16), 0);

    std::uint8_t small[16] = {};
    // 15 bytes hold the first five groups exactly; the sixth, with its single byte, is the one
    // refused.
    len = 15;
    EXPECT_FALSE(Base64Decode(text, small, &len));
    EXPECT_EQ(len, 15u);
    EXPECT_EQ(std::memcmp(small, name, 15), 0);
    EXPECT_EQ(small[15], 0) << "nothing past the room";
}

TEST(Base64, ArbitraryInputStaysInBounds) {
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        std::string text(rng() % 64, '\0');
        // About a quarter of the characters are padding signs, so they turn up in the middle of
        // groups as well.
        for (auto& c : text) c = static_cast<char>(rng() % 4 == 0 ? '=' : rng());
        std::vector<std::uint8_t> out(rng() % 8);  // exact size: ASan catches a write past it
        std::uint32_t len = static_cast<std::uint32_t>(out.size());
        Base64Decode(text, out.data(), &len);
        EXPECT_LE(len, out.size());
    }
}

}  // namespace
