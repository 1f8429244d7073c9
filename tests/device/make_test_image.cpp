// Writes a valid firmware image file for tests and benchmarks.
// Usage: vl42_make_test_image mcu|bl|flash DATA_BYTES OUT [SEED [MODEL]]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/device/test_images.h"

// Turns the command line into one image file: checks the arguments, makes the data from a size and
// a seed, wraps it with a kind and a model number, and writes it to OUT. Bad arguments end with
// exit code 2, a failed write with 1.
int main(int argc, char** argv) {
    if (argc < 4 || argc > 6) {
        std::fprintf(stderr, "usage: %s mcu|bl|flash DATA_BYTES OUT [SEED [MODEL]]\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    if (kind != "mcu" && kind != "bl" && kind != "flash") {
        std::fprintf(stderr, "%s: unknown image kind %s\n", argv[0], argv[1]);
        return 2;
    }
    char* end = nullptr;
    const unsigned long size = std::strtoul(argv[2], &end, 10);
    // strtoul wraps a negative number to a huge one, so -1 fails the size limit; 12x fails because
    // parsing stops at the x.
    if (!end || *end != '\0' || size > 1048576 - 14) {
        std::fprintf(stderr, "%s: data size must be 0 to %d bytes\n", argv[0], 1048576 - 14);
        return 2;
    }
    const unsigned long seed = argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 1;
    const unsigned long model = argc > 5 ? std::strtoul(argv[5], nullptr, 10) : test_images::kModel;
    const std::uint8_t kindByte = kind == "flash" ? test_images::kKindFlash : test_images::kKindMcu;
    const auto data = test_images::MakeData(size, static_cast<std::uint32_t>(seed));
    const auto image = test_images::MakeImage(kindByte, static_cast<std::uint8_t>(model), data);
    if (!test_images::WriteFile(argv[3], image)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
