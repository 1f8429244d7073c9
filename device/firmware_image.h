// Firmware image files: the framing of an image, the merged file that carries an MCU and
// a DSP image together, and the rule that tells an image's kind by its file name.
//
// An image file is
//
//   kind (1) | model (1) | header (4) | data (N) | trailer (4) | checksum (4, high byte first)
//
// where N is the file size less the 14 bytes of framing and the checksum is the sum,
// modulo 2^32, of every byte before it. The contents are the device's own data: nothing
// here looks into the data, the header (sent unchanged with the start command) or the
// trailer.
//
// Everything here is pure (no device, no log); the DspDevice parsers in
// firmware_image.cpp read the files, log and keep the accepted images for the update
// engine (upgrade.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace fw {

constexpr std::size_t kFramingBytes = 14;            // kind, model, header, trailer, checksum
constexpr std::size_t kImageMaxBytes = 1048576;      // a whole image file
constexpr std::size_t kMergedMaxBytes = 2097152;     // a whole merged file
constexpr std::size_t kMergedMaxImages = 5;
constexpr std::uint8_t kKindMcu = 1;                 // MCU or boot-loader image
constexpr std::uint8_t kKindMergedDsp = 2;           // the DSP part of a merged file

// The kind of image a file name announces.
enum class ImageName : std::uint8_t {
    Invalid,     // none of the patterns: refused without opening the file
    Bootloader,  // "BL_UPG.BIN"
    Flash,       // "FLASH_UPG.BIN"
    Mcu,         // "MCU_UPG.BIN"
};

// The file name of path: the text after its last '\' or '/'.
std::wstring FileNameOf(const std::wstring& path);

// The text in the system's ANSI code page (CP936).
std::string WideToAnsiString(const wchar_t* text);

// Upper-cases the ASCII letters of a CP936 text, leaving both bytes of every double-byte
// character alone (their second byte may fall in the ASCII range).
std::string UpperAnsi(const std::string& text);

// Tells the kind by the upper-cased ANSI name after the last separator, testing for
// "BL_UPG.BIN", then "FLASH_UPG.BIN", then "MCU_UPG.BIN" (so a name with both
// "BL_UPG.BIN" and another pattern is a boot-loader image). The merged file's pattern has
// lower-case letters and so never matches an upper-cased name.
ImageName ClassifyImageName(const wchar_t* path);

// One image split into its fields.
struct Image {
    std::uint8_t kind = 0;
    std::uint8_t model = 0;
    std::array<std::uint8_t, 4> header{};
    std::unique_ptr<std::uint8_t[]> data;  // dataLen bytes (one byte allocated when empty)
    std::uint32_t dataLen = 0;
    std::array<std::uint8_t, 4> trailer{};
    std::uint32_t sum = 0;        // computed over every byte before the checksum
    std::uint32_t storedSum = 0;  // the checksum the file carries
};

// Splits size bytes into out. False (out untouched) when size is below the 14 bytes of
// framing or above maxBytes, or when no memory is left for the data.
bool SplitImage(const std::uint8_t* bytes, std::size_t size, Image& out, std::size_t maxBytes = kImageMaxBytes);

// Which kind byte an image must carry.
enum class KindRule : std::uint8_t { Any, Mcu, MergedDsp };

// The acceptance test: the checksum matches, the model is the expected one (unless
// anyModel) and the kind follows rule.
bool ImageAccepted(const Image& image, std::uint8_t expectedModel, bool anyModel, KindRule rule);

// The sizes table of a merged file: head (2), count (1, at most 5), count sizes (u32,
// high byte first), then the images, the MCU image first and the DSP image second.
struct MergedLayout {
    std::uint8_t head[2] = {};
    std::uint8_t count = 0;
    std::uint32_t sizes[kMergedMaxImages] = {};
    std::size_t mcuOffset = 0;  // where the MCU image begins
    std::size_t dspOffset = 0;  // where the DSP image begins
};

// Reads the layout of a merged file of size bytes. False when the head holds no 's',
// the count is above 5 or below 2, or the first two images do not lie inside the file
// with at least their framing each.
bool ReadMergedLayout(const std::uint8_t* bytes, std::size_t size, MergedLayout& out);

// Results of ReadOpenFile.
enum class FileRead : std::uint8_t { Ok, TooLarge, TooShort, ReadError, NoMemory };

// Reads the whole open file into out when its size lies within minBytes..maxBytes.
// Leaves the file position wherever the read ended.
FileRead ReadOpenFile(std::FILE* file, std::size_t minBytes, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                      long& size);

// Opens path (wide, as the program keeps paths) for binary reading; null on failure.
std::FILE* OpenImageFile(const wchar_t* path);

}  // namespace fw
