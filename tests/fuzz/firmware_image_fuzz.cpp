// The firmware image files: the pure splitters on the bytes in memory, and the device
// link's five parsers on the same bytes as a file, each checked against what the file
// format says it must answer (loaded, or not a valid image).
//
// Input: one option byte, then the file.
//   bit 0  fix the file's checksum as a single image (so the parsers look past it)
//   bit 1  forced update (any model accepted)
//   bit 2  the program expects another model than the file's usual 62
//   bit 3  fix the checksums of the first two images as a merged file
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "device/dsp_device.h"
#include "device/firmware_image.h"
#include "sim/virtual_processor.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz::Check;

// The device link with a virtual processor open; the parsers refuse to run without a device.
struct Link {
    sim::VirtualProcessor vp;
    std::unique_ptr<DspDevice> device;
    Link() {
        hid::SetBackend(&vp);
        device = std::make_unique<DspDevice>();
        device->OpenHIDDevice();
        Check(device->IsOpen(), "the virtual processor opens");
    }
    ~Link() {
        device->CloseHIDDevice(false);
        device.reset();
        hid::SetBackend(nullptr);
    }
};

std::uint32_t SumOf(const std::uint8_t* p, std::size_t n) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += p[i];
    return sum;
}

void PutU32Be(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

void FixChecksum(std::uint8_t* image, std::size_t size) {
    if (size >= fw::kFramingBytes) PutU32Be(image + size - 4, SumOf(image, size - 4));
}

// What SplitImage must give: the fields where the format puts them.
void CheckSplit(const std::uint8_t* bytes, std::size_t size, std::size_t maxBytes) {
    fw::Image image;
    const bool ok = fw::SplitImage(bytes, size, image, maxBytes);
    Check(ok == (size >= fw::kFramingBytes && size <= maxBytes), "SplitImage takes exactly the sizes it may");
    if (!ok) return;
    const std::size_t n = size - fw::kFramingBytes;
    Check(image.dataLen == n, "data length");
    Check(image.kind == bytes[0] && image.model == bytes[1], "kind and model");
    Check(std::memcmp(image.header.data(), bytes + 2, 4) == 0, "header");
    Check(n == 0 || std::memcmp(image.data.get(), bytes + 6, n) == 0, "data");
    Check(std::memcmp(image.trailer.data(), bytes + 6 + n, 4) == 0, "trailer");
    Check(image.sum == SumOf(bytes, size - 4), "computed sum");
    const std::uint32_t stored = (std::uint32_t{bytes[size - 4]} << 24) | (std::uint32_t{bytes[size - 3]} << 16) |
                                 (std::uint32_t{bytes[size - 2]} << 8) | bytes[size - 1];
    Check(image.storedSum == stored, "stored sum");
}

// The answer of a single-image parser (MCU rule or any kind).
std::int32_t ExpectedSingle(const std::vector<std::uint8_t>& file, std::uint8_t model, bool force, fw::KindRule rule) {
    fw::Image image;
    if (!fw::SplitImage(file.data(), file.size(), image)) return UPG_RESULT_BAD_IMAGE;
    return fw::ImageAccepted(image, model, force, rule) ? UPG_RESULT_OK : UPG_RESULT_BAD_IMAGE;
}

std::int32_t ExpectedMerged(const std::vector<std::uint8_t>& file, std::uint8_t model, bool force) {
    if (file.size() > fw::kMergedMaxBytes) return UPG_RESULT_BAD_IMAGE;
    fw::MergedLayout layout;
    if (!fw::ReadMergedLayout(file.data(), file.size(), layout)) return UPG_RESULT_BAD_IMAGE;
    fw::Image mcu, dsp;
    if (!fw::SplitImage(file.data() + layout.mcuOffset, layout.sizes[0], mcu) ||
        !fw::ImageAccepted(mcu, model, force, fw::KindRule::Mcu))
        return UPG_RESULT_BAD_IMAGE;
    if (!fw::SplitImage(file.data() + layout.dspOffset, layout.sizes[1], dsp) ||
        !fw::ImageAccepted(dsp, model, force, fw::KindRule::MergedDsp))
        return UPG_RESULT_BAD_IMAGE;
    return UPG_RESULT_OK;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static Link link;
    const std::uint8_t options = data[0];
    std::vector<std::uint8_t> file(data + 1, data + size);

    // The pure parts on the bytes as they came.
    CheckSplit(file.data(), file.size(), fw::kImageMaxBytes);
    CheckSplit(file.data(), file.size(), file.size() / 2);
    fw::MergedLayout layout;
    if (fw::ReadMergedLayout(file.data(), file.size(), layout)) {
        Check(layout.count >= 2 && layout.count <= fw::kMergedMaxImages, "image count");
        Check(layout.mcuOffset == 3 + 4 * std::size_t{layout.count}, "the MCU image follows the table");
        Check(layout.mcuOffset + layout.sizes[0] == layout.dspOffset, "the DSP image follows the MCU image");
        Check(layout.dspOffset + layout.sizes[1] <= file.size(), "both images lie inside the file");
        CheckSplit(file.data() + layout.mcuOffset, layout.sizes[0], fw::kImageMaxBytes);
        CheckSplit(file.data() + layout.dspOffset, layout.sizes[1], fw::kImageMaxBytes);
        if (options & 8) {
            FixChecksum(file.data() + layout.mcuOffset, layout.sizes[0]);
            FixChecksum(file.data() + layout.dspOffset, layout.sizes[1]);
        }
    }
    if (options & 1) FixChecksum(file.data(), file.size());

    // The device link's parsers on the file.
    const bool force = (options & 2) != 0;
    const std::uint8_t model = (options & 4) ? 61 : 62;
    DspDevice& device = *link.device;
    device.SetModelConfig(model, 8, 6, 0, false);
    device.SetForceUpgrade(force ? 1 : 0);
    const std::wstring path = fuzz::Files::Get().Write("image.bin", file.data(), file.size());

    const std::int32_t mcu = ExpectedSingle(file, model, force, fw::KindRule::Mcu);
    const std::int32_t any = ExpectedSingle(file, model, force, fw::KindRule::Any);
    Check(device.ReadMcuImageFile(path.c_str()) == mcu, "ReadMcuImageFile");
    Check(device.MCUUpgParsingFile(path.c_str()) == mcu, "MCUUpgParsingFile");
    Check(device.MCUUpgBLParsingFile(path.c_str()) == mcu, "MCUUpgBLParsingFile");
    Check(device.FlashUpgParsingFile(path.c_str()) == any, "FlashUpgParsingFile");
    Check(device.UpgFwParsingFile(path.c_str()) == ExpectedMerged(file, model, force), "UpgFwParsingFile");
    Check(device.MCUUpgParsingFile(L"/nonexistent/vl42_fuzz/MCU_UPG.BIN") == UPG_RESULT_NO_FILE, "a missing file");

    // The name rule on a name made of the input.
    const std::wstring name = platform::Utf8ToWide(std::string(file.begin(), file.end()).substr(0, 40));
    const std::string upper = fw::UpperAnsi(fw::WideToAnsiString(name.c_str()));
    Check(upper.size() == fw::WideToAnsiString(name.c_str()).size(), "upper-casing keeps the length");
    fw::ClassifyImageName(name.c_str());
    device.sys_upg_status.store(UPG_IDLE);
    return 0;
}
