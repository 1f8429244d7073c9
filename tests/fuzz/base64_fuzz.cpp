// Base64: decoding any text stays inside the caller's room and never reports more bytes
// than it wrote; encoding then decoding any bytes gives them back; the encoder refuses a
// room one short of what it needs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "device/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // First byte: the room for the decode (0 to 255), so that running out of room is met.
    const std::uint32_t room = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    // The buffer is exactly room bytes, so a write past it is caught.
    auto out = std::make_unique<std::uint8_t[]>(room ? room : 1);
    std::uint32_t len = room;
    Base64Decode(text, room ? out.get() : nullptr, &len);
    if (len > room) std::abort();

    // Round trip of the text's bytes.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto n = static_cast<std::uint32_t>(text.size());
    std::string coded;
    Base64EncodeToString(bytes, n, coded);
    if (coded.size() != (static_cast<std::size_t>(n) + 2) / 3 * 4) std::abort();

    const std::uint32_t need = static_cast<std::uint32_t>(coded.size()) + 1;
    auto encoded = std::make_unique<char[]>(need);
    std::uint32_t encodedSize = need - 1;
    if (Base64Encode(bytes, n, encoded.get(), &encodedSize)) std::abort();  // one short: refused
    encodedSize = need;
    if (!Base64Encode(bytes, n, encoded.get(), &encodedSize)) std::abort();
    if (encodedSize != coded.size() || std::memcmp(encoded.get(), coded.data(), coded.size()) != 0) std::abort();

    auto back = std::make_unique<std::uint8_t[]>(n ? n : 1);
    std::uint32_t backLen = n;
    if (!Base64Decode(coded, back.get(), &backLen)) std::abort();
    if (backLen != n || (n && std::memcmp(back.get(), bytes, n) != 0)) std::abort();
    return 0;
}
