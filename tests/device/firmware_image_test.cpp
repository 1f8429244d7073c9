// Firmware image files: the name rule, the framing and acceptance tests, the file parsers
// of DspDevice and the merged file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/dsp_device.h"
#include "device/firmware_image.h"
#include "platform/codepage.h"
#include "platform/file_util.h"
#include "tests/device/dsp_device_peer.h"
#include "tests/device/scripted_hid.h"
#include "tests/device/test_images.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using test_images::MakeData;
using test_images::MakeImage;

// --- names ---

TEST(FirmwareImageName, PatternsAfterTheLastSeparatorUpperCased) {
    // A pattern may stand anywhere in the file name, so prefixes are allowed, but it has to be
    // unbroken: VL42.10_FLASH_BL_UPG.bin holds BL_UPG.BIN and not FLASH_UPG.BIN.
    struct Case {
        const wchar_t* path;
        fw::ImageName expected;
    };
    // 乵 is 81 6D in CP936: its second byte is an 'm' that must not be upper-cased into
    // "MCU_UPG.BIN"; 乗 is 81 5C, whose second byte is a backslash.
    const Case cases[] = {
        {L"C:\\fw\\VL42.10_MCU_UPG.bin", fw::ImageName::Mcu},
        {L"/tmp/abc_mcu_upg.bin", fw::ImageName::Mcu},
        {L"MCU_UPG.BIN", fw::ImageName::Mcu},
        {L"/x/VL42.10_FLASH_UPG.bin", fw::ImageName::Flash},
        {L"d:\\Flash_Upg.Bin", fw::ImageName::Flash},
        {L"BL_UPG.BIN", fw::ImageName::Bootloader},
        {L"/x/MCU_UPG.BIN.BL_UPG.BIN", fw::ImageName::Bootloader},   // boot loader first
        {L"/x/FLASH_UPG.BIN_MCU_UPG.BIN", fw::ImageName::Flash},     // then DSP flash
        {L"/x/VL42.10_FLASH_BL_UPG.bin", fw::ImageName::Bootloader},
        {L"/x/\u56fa\u4ef6_mcu_upg.bin", fw::ImageName::Mcu},
        {L"/x/\u4e57_MCU_UPG.BIN", fw::ImageName::Mcu},
        {L"/x/\u4e75CU_UPG.BIN", fw::ImageName::Invalid},
        {L"firmware.bin", fw::ImageName::Invalid},
        {L"/x/UPG_FW.bin", fw::ImageName::Invalid},                   // the merged file's name never matches
        {L"/x/MCU_UPG.BIN/readme.txt", fw::ImageName::Invalid},       // the pattern only in a folder
        {L"C:\\MCU_UPG.BIN\\other.bin", fw::ImageName::Invalid},
        {L"/x/MCU_UPG.BI", fw::ImageName::Invalid},
        {L"", fw::ImageName::Invalid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fw::ClassifyImageName(c.path), c.expected) << platform::WideToUtf8(c.path);
    // A null path gives the same answer as an empty one.
    EXPECT_EQ(fw::ClassifyImageName(nullptr), fw::ImageName::Invalid);
}

// --- framing and acceptance ---

Bytes FlipBit(Bytes bytes, std::size_t at, int bit = 0) {
    // Works on its own copy, so the caller's image stays intact for the next row. Flipping a
    // single bit always changes the byte sum, by 1 << bit up or down. The index must lie inside
    // the image.
    bytes[at] = static_cast<std::uint8_t>(bytes[at] ^ (1u << bit));
    return bytes;
}

// An image is one kind byte, one model byte, a 4-byte header, the data, a 4-byte trailer and a
// 4-byte checksum: 14 bytes around the data. With 100 data bytes the data starts at offset 6, the
// trailer at 106 and the checksum at 110.
TEST(FirmwareImage, SplitsTheFields) {
    const Bytes data = MakeData(100, 3);
    const Bytes file = MakeImage(1, 62, data);
    fw::Image image;
    ASSERT_TRUE(fw::SplitImage(file.data(), file.size(), image));
    EXPECT_EQ(image.kind, 1);
    EXPECT_EQ(image.model, 62);
    const std::uint32_t dataSum = test_images::Sum(data);
    // The header holds the sum of the data bytes with the highest byte first, so index 0 is the
    // top byte and index 3 the lowest.
    EXPECT_EQ(image.header[0], dataSum >> 24);
    EXPECT_EQ(image.header[3], dataSum & 0xFF);
    ASSERT_EQ(image.dataLen, 100u);
    EXPECT_EQ(Bytes(image.data.get(), image.data.get() + 100), data);
    EXPECT_EQ(image.trailer[0], 0x5A);
    EXPECT_EQ(image.trailer[3], 0x02);
    // One sum is calculated while splitting and the other is read from the file; they agree for an
    // intact image.
    EXPECT_EQ(image.sum, image.storedSum);
}

// Splitting only cuts the fields apart, so it succeeds for each row here, the damaged ones
// included. Kind, model and checksum are judged afterwards by ImageAccepted.
TEST(FirmwareImage, AcceptanceTable) {
    const Bytes good = MakeImage(1, 62, MakeData(64, 1));
    const Bytes kind2 = MakeImage(2, 62, MakeData(64, 1));
    const Bytes model61 = MakeImage(1, 61, MakeData(64, 1));
    const Bytes empty = MakeImage(1, 62, {});
    struct Case {
        const char* what;
        Bytes file;
        fw::KindRule rule;
        bool anyModel;
        bool accepted;
    };
    // The row with the changed kind byte turns 1 into 5 under a rule that takes other kinds too,
    // so what refuses it is the checksum, which therefore covers the first byte. The flips at
    // offsets 3 and 40, and at the sixth byte from the end, hit header, data and trailer.
    const Case cases[] = {
        {"valid MCU image", good, fw::KindRule::Mcu, false, true},
        {"no data: 14 bytes", empty, fw::KindRule::Mcu, false, true},
        {"MCU image of kind 2", kind2, fw::KindRule::Mcu, false, false},
        {"DSP-flash image of kind 2", kind2, fw::KindRule::Any, false, true},
        {"DSP-flash image of kind 7", MakeImage(7, 62, MakeData(64, 1)), fw::KindRule::Any, false, true},
        {"merged DSP part of kind 1", good, fw::KindRule::MergedDsp, false, false},
        {"model 61", model61, fw::KindRule::Mcu, false, false},
        {"model 61, any model allowed", model61, fw::KindRule::Mcu, true, true},
        {"kind byte changed", FlipBit(good, 0, 2), fw::KindRule::Any, false, false},
        {"header bit flipped", FlipBit(good, 3), fw::KindRule::Mcu, false, false},
        {"data bit flipped", FlipBit(good, 40, 5), fw::KindRule::Mcu, false, false},
        {"trailer bit flipped", FlipBit(good, good.size() - 6), fw::KindRule::Mcu, false, false},
        {"checksum bit flipped", FlipBit(good, good.size() - 1), fw::KindRule::Mcu, false, false},
        {"checksum high byte flipped", FlipBit(good, good.size() - 4, 7), fw::KindRule::Mcu, false, false},
    };
    for (const Case& c : cases) {
        fw::Image image;
        ASSERT_TRUE(fw::SplitImage(c.file.data(), c.file.size(), image)) << c.what;
        // 62 is the model the image has to match unless anyModel lifts that check. Lifting it
        // leaves the kind rule and checksum in force.
        EXPECT_EQ(fw::ImageAccepted(image, 62, c.anyModel, c.rule), c.accepted) << c.what;
    }
}

TEST(FirmwareImage, SizeBounds) {
    // One byte longer than the limit, so each length passed below stays inside the buffer. The
    // content is all zero, which shows that splitting depends on the length alone.
    Bytes bytes(fw::kImageMaxBytes + 1, 0);
    fw::Image image;
    EXPECT_FALSE(fw::SplitImage(bytes.data(), 13, image));
    // 14 bytes are the fields without any data, the shortest length that can be split.
    EXPECT_TRUE(fw::SplitImage(bytes.data(), 14, image));
    EXPECT_EQ(image.dataLen, 0u);
    EXPECT_TRUE(fw::SplitImage(bytes.data(), fw::kImageMaxBytes, image));
    EXPECT_EQ(image.dataLen, fw::kImageMaxBytes - 14);
    EXPECT_FALSE(fw::SplitImage(bytes.data(), fw::kImageMaxBytes + 1, image));
}

// --- the file parsers of DspDevice ---

class ImageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = platform::MakePrivateTempDir("vl42_fwimg");
        ASSERT_FALSE(mDir.empty());
        // The scripted backend is installed before any test opens the device. The model
        // configuration then makes 62 the model that images must carry.
        hid::SetBackend(&mHid);
        mDevice.SetModelConfig(62, 8, 6, 0, false);
    }
    void TearDown() override {
        // The device is closed while the scripted backend is still installed; in the other order
        // closing would no longer reach it.
        mDevice.CloseHIDDevice(false);
        hid::SetBackend(nullptr);
        // With an error code, remove_all reports a failed deletion there instead of throwing out
        // of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }
    // Writes the bytes into the test's private folder and returns the path as a wide string, the
    // form the parsers take.
    std::wstring Write(const std::string& name, const Bytes& bytes) {
        const std::string path = mDir + "/" + name;
        EXPECT_TRUE(test_images::WriteFile(path, bytes));
        return platform::Utf8ToWide(path);
    }

    std::string mDir;
    // Declared before mDevice and so destroyed after it, since members are destroyed in reverse
    // order.
    testing_hid::ScriptedHid mHid;
    link_test::TestDevice mDevice;
};

TEST_F(ImageFiles, McuParserTable) {
    const Bytes good = MakeImage(1, 62, MakeData(1000, 5));
    struct Case {
        const char* what;
        Bytes file;
        std::int32_t result;
    };
    // 14 bytes are taken off the data so that the whole file, not just its data, has exactly the
    // maximum size.
    Bytes big = MakeImage(1, 62, MakeData(fw::kImageMaxBytes - 14, 9));
    Bytes tooBig = big;
    tooBig.push_back(0);
    const Case cases[] = {
        {"valid", good, 0},
        {"exactly 1 MiB", big, 0},
        {"one byte more than 1 MiB", tooBig, 2},
        {"no data", MakeImage(1, 62, {}), 0},
        {"13 bytes", Bytes(good.begin(), good.begin() + 13), 2},
        {"empty file", Bytes{}, 2},
        {"truncated by one byte", Bytes(good.begin(), good.end() - 1), 2},
        {"kind 2", MakeImage(2, 62, MakeData(1000, 5)), 2},
        {"model 61", MakeImage(1, 61, MakeData(1000, 5)), 2},
        {"a data bit flipped", FlipBit(good, 500), 2},
        {"bad checksum", FlipBit(good, good.size() - 2), 2},
    };
    // One device object parses all rows in turn. A refused row that follows an accepted one
    // therefore also shows that the earlier image was released and its length reset.
    for (const Case& c : cases) {
        const std::wstring path = Write("case_MCU_UPG.bin", c.file);
        EXPECT_EQ(mDevice.ReadMcuImageFile(path.c_str()), c.result) << c.what;
        if (c.result == 0) {
            ASSERT_NE(mDevice.mMcuImage, nullptr) << c.what;
            EXPECT_EQ(mDevice.mMcuDataLen, c.file.size() - 14) << c.what;
            // Nothing has been sent yet, so the remaining count starts at the full data length.
            EXPECT_EQ(mDevice.mMcuRemaining, mDevice.mMcuDataLen) << c.what;
            // The header sits at file offsets 2 to 5, behind the kind and model bytes.
            EXPECT_EQ(0, std::memcmp(mDevice.mMcuHeader, c.file.data() + 2, 4)) << c.what;
            EXPECT_EQ(mDevice.mFileModel, 62) << c.what;
        } else {
            EXPECT_EQ(mDevice.mMcuImage, nullptr) << c.what << ": a refused image leaves no buffer";
            EXPECT_EQ(mDevice.mMcuDataLen, 0u) << c.what;
        }
        EXPECT_EQ(mDevice.mUpgFile, nullptr) << c.what << ": the file is closed";
    }
    // A file that cannot be opened gives 1, while anything opened but not acceptable gives 2. The
    // next line shows that a folder counts as the second case.
    EXPECT_EQ(mDevice.ReadMcuImageFile((platform::Utf8ToWide(mDir) + L"/missing_MCU_UPG.bin").c_str()), 1);
    EXPECT_EQ(mDevice.ReadMcuImageFile(platform::Utf8ToWide(mDir).c_str()), 2) << "a folder is no image";
}

TEST_F(ImageFiles, ParsersNeedAnOpenDeviceAndSetTheState) {
    const std::wstring mcu = Write("VL42.10_MCU_UPG.bin", MakeImage(1, 62, MakeData(64, 1)));
    const std::wstring flash = Write("VL42.10_FLASH_UPG.bin", MakeImage(2, 62, MakeData(64, 2)));
    EXPECT_EQ(mDevice.MCUUpgParsingFile(mcu.c_str()), UPG_RESULT_NO_DEVICE);
    // The upgrade type is set even though the call fails for lack of an open device: 2 for the
    // MCU, 3 for the boot loader.
    EXPECT_EQ(mDevice.mUpgType, 2);
    EXPECT_EQ(mDevice.MCUUpgBLParsingFile(mcu.c_str()), UPG_RESULT_NO_DEVICE);
    EXPECT_EQ(mDevice.mUpgType, 3);
    EXPECT_EQ(mDevice.FlashUpgParsingFile(flash.c_str()), UPG_RESULT_NO_DEVICE);

    mDevice.OpenHIDDevice();
    ASSERT_TRUE(mDevice.IsOpen());
    EXPECT_EQ(mDevice.MCUUpgParsingFile(mcu.c_str()), UPG_RESULT_OK);
    // The MCU parser leaves the state at UPG_ENTER, whereas the flash parser further down leaves
    // it at UPG_START.
    EXPECT_EQ(mDevice.sys_upg_status.load(), UPG_ENTER);
    EXPECT_TRUE(mDevice.IsMcuUpgrade());
    // The boot loader parser accepts the very same MCU image; the call decides the upgrade type,
    // not the file's name or its kind byte.
    EXPECT_EQ(mDevice.MCUUpgBLParsingFile(mcu.c_str()), UPG_RESULT_OK);
    EXPECT_TRUE(mDevice.IsBootloaderUpgrade());
    EXPECT_EQ(mDevice.FlashUpgParsingFile(flash.c_str()), UPG_RESULT_OK);
    EXPECT_EQ(mDevice.sys_upg_status.load(), UPG_START);
    EXPECT_EQ(mDevice.mUpgType, 1);
    ASSERT_NE(mDevice.mDspImage, nullptr);
    EXPECT_EQ(mDevice.mDspDataLen, 64u);
    EXPECT_EQ(mDevice.mFileKind, 2);

    // A second parse that fails drops the first image.
    const std::wstring bad = Write("bad_FLASH_UPG.bin", FlipBit(MakeImage(2, 62, MakeData(64, 2)), 20));
    EXPECT_EQ(mDevice.FlashUpgParsingFile(bad.c_str()), UPG_RESULT_BAD_IMAGE);
    EXPECT_EQ(mDevice.mDspImage, nullptr);
    EXPECT_EQ(mDevice.mDspDataLen, 0u);
    EXPECT_EQ(mDevice.FlashUpgParsingFile(Write("m_FLASH_UPG.bin", MakeImage(2, 61, MakeData(8, 1))).c_str()),
              UPG_RESULT_BAD_IMAGE);
}

// --- merged file ---

Bytes MakeMerged(const Bytes& mcu, const Bytes& dsp, std::uint8_t count = 2, std::uint8_t head0 = 's') {
    // Layout: two head bytes, the image count, one 4-byte size per image with the highest byte
    // first, then the images. For two images the sizes lie at offsets 3 and 7 and the first image
    // starts at 11. Both sizes are written even when count is 1.
    Bytes file{head0, 'x', count};
    test_images::PutU32Be(file, static_cast<std::uint32_t>(mcu.size()));
    test_images::PutU32Be(file, static_cast<std::uint32_t>(dsp.size()));
    // The extra entries announce images of 14 bytes, but no such bytes follow. The row with five
    // images is still accepted, so only the first two images have to be present.
    for (int i = 2; i < count; ++i) test_images::PutU32Be(file, 14);
    file.insert(file.end(), mcu.begin(), mcu.end());
    file.insert(file.end(), dsp.begin(), dsp.end());
    return file;
}

TEST_F(ImageFiles, MergedParserTable) {
    const Bytes mcu = MakeImage(1, 62, MakeData(100, 1));
    const Bytes dsp = MakeImage(2, 62, MakeData(70, 2));
    Bytes lying = MakeMerged(mcu, dsp);
    lying[6] = 0xFF;  // the DSP size now reaches past the end of the file
    const Bytes whole = MakeMerged(mcu, dsp);
    Bytes hugeSize = MakeMerged(mcu, dsp);
    // Offset 3 is the highest byte of the first size, so 0x00000072 (114) becomes 0xFF000072.
    hugeSize[3] = 0xFF;  // an MCU size near 4 GiB
    struct Case {
        const char* what;
        Bytes file;
        std::int32_t result;
    };
    const Case cases[] = {
        {"valid", MakeMerged(mcu, dsp), 0},
        {"five images", MakeMerged(mcu, dsp, 5), 0},
        {"six images", MakeMerged(mcu, dsp, 6), 2},
        {"one image", MakeMerged(mcu, dsp, 1), 2},
        {"head without 's'", MakeMerged(mcu, dsp, 2, 'q'), 2},
        {"DSP part of kind 1", MakeMerged(mcu, MakeImage(1, 62, MakeData(70, 2))), 2},
        {"MCU part of kind 2", MakeMerged(MakeImage(2, 62, MakeData(100, 1)), dsp), 2},
        {"MCU part of model 61", MakeMerged(MakeImage(1, 61, MakeData(100, 1)), dsp), 2},
        {"DSP part with a bad checksum", MakeMerged(mcu, FlipBit(dsp, 30)), 2},
        {"DSP size past the end", lying, 2},
        {"MCU size near 4 GiB", hugeSize, 2},
        {"truncated", Bytes(whole.begin(), whole.end() - 1), 2},
        {"three bytes", Bytes{'s', 's', 2}, 2},
        {"empty", Bytes{}, 2},
    };
    for (const Case& c : cases) {
        const std::wstring path = Write("UPG_FW.bin", c.file);
        EXPECT_EQ(mDevice.UpgFwParsingFile(path.c_str()), c.result) << c.what;
        // The buffer for the whole file is gone after each parse, accepted or not; the two parts
        // live on in buffers of their own.
        EXPECT_EQ(mDevice.mMergedBuf, nullptr) << c.what;
        if (c.result == 0) {
            // A merged file leaves the same upgrade type as a plain flash image.
            EXPECT_EQ(mDevice.mUpgType, 1);
            EXPECT_EQ(mDevice.mMcuDataLen, 100u);
            EXPECT_EQ(mDevice.mDspDataLen, 70u);
            ASSERT_NE(mDevice.mDspImage, nullptr);
            // Comparing the bytes, and not just the length, shows that the second image was cut
            // out at the right offset.
            EXPECT_EQ(Bytes(mDevice.mDspImage.get(), mDevice.mDspImage.get() + 70), MakeData(70, 2));
        } else {
            // Neither part may survive when just one of them is bad, even if the MCU part was
            // fine.
            EXPECT_EQ(mDevice.mMcuImage, nullptr) << c.what;
            EXPECT_EQ(mDevice.mDspImage, nullptr) << c.what;
        }
    }
    // One byte over the limit for merged files, which is refused as a bad image; the missing file
    // below gets a result of its own.
    Bytes tooLarge(fw::kMergedMaxBytes + 1, 's');
    EXPECT_EQ(mDevice.UpgFwParsingFile(Write("UPG_FW.bin", tooLarge).c_str()), UPG_RESULT_BAD_IMAGE);
    EXPECT_EQ(mDevice.UpgFwParsingFile(L"/nonexistent/UPG_FW.bin"), UPG_RESULT_NO_FILE);
}

}  // namespace
