// Valid firmware image files of any size for the update tests and the benchmark: kind,
// model, a header that the virtual processor's boot loader accepts (the sum of the data,
// high byte first), the data, a trailer and the file checksum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace test_images {

constexpr std::uint8_t kModel = 62;
constexpr std::uint8_t kKindMcu = 1;    // MCU and boot-loader images
constexpr std::uint8_t kKindFlash = 2;  // DSP-flash images (the kind is not tested)

// size bytes that differ from image to image (seed) and from byte to byte.
inline std::vector<std::uint8_t> MakeData(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> data(size);
    std::uint32_t x = seed * 2654435761u + 12345u;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = static_cast<std::uint8_t>(x >> 16);
    }
    return data;
}

inline void PutU32Be(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

inline std::uint32_t Sum(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t sum = 0;
    for (std::uint8_t b : bytes) sum += b;
    return sum;
}

// The whole image file around data.
inline std::vector<std::uint8_t> MakeImage(std::uint8_t kind, std::uint8_t model, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> file{kind, model};
    PutU32Be(file, Sum(data));
    file.insert(file.end(), data.begin(), data.end());
    file.insert(file.end(), {0x5A, 0xA5, 0x01, 0x02});  // trailer
    PutU32Be(file, Sum(file));
    return file;
}

// Writes bytes to path; false when the file cannot be written whole.
inline bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace test_images
