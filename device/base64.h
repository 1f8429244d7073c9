// Base64 with the standard alphabet of RFC 4648 and "=" as fill; used for the scene
// names of whole-device files.
#pragma once

#include <cstdint>
#include <string>

// Encodes len bytes into out and terminates it. *inOutSize is the room in out on entry and
// the number of characters written (without the NUL) on return. Returns false, writing
// nothing, when out is null, *inOutSize is 0, or the room is below (len + 2) / 3 * 4 + 1.
bool Base64Encode(const std::uint8_t* data, std::uint32_t len, char* out, std::uint32_t* inOutSize);

// The same encoding into out, which is cleared first. Always true.
bool Base64EncodeToString(const std::uint8_t* data, std::uint32_t len, std::string& out);

// Decodes in into out. Characters outside the alphabet and "=" are skipped; a trailing
// incomplete group is ignored; each "=" lowers the bytes per group for the rest of the
// text. *inOutLen is the room in out on entry and the bytes written on return. Returns
// false when a group would not fit; the bytes already written stay.
bool Base64Decode(const std::string& in, std::uint8_t* out, std::uint32_t* inOutLen);
