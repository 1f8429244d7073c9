/*
 * Loads firmware image files, checks them and hands the payloads to the device object. The helpers
 * read a whole file into memory, cut an image into header, payload, trailer and checksum, and
 * locate the two images inside a merged file. The DspDevice parsers chain these helpers: drop the
 * old image, open, read, close, split, check, then store. The device's buffers and lengths are
 * filled only after the checks pass, so a failed parse leaves no image of the kind it was loading.
 * The parsers share one file handle, mUpgFile, and the last seen kind and model.
 */
#include "device/firmware_image.h"

#include <cstring>
#include <new>

#include "device/debug_log.h"
#include "device/dsp_device.h"
#include "platform/codepage.h"

namespace fw {

namespace {

// Most significant byte first: 00 01 02 03 gives 0x00010203. Widening before the shift keeps a top
// byte of 0x80 or more out of the sign bit of int.
std::uint32_t ReadU32Be(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

}  // namespace

// A path that ends in a separator yields an empty name, and one without any separator is returned
// whole.
std::wstring FileNameOf(const std::wstring& path) {
    const std::size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

std::string WideToAnsiString(const wchar_t* text) {
    if (!text) return {};
    return platform::WideToAnsiText(text);
}

// Upper-cases ASCII letters only. The second byte of a GBK character can fall in the range a to z,
// and changing it would turn the character into another one, so lead and second byte are skipped
// as a pair. A lead byte at the very end has no partner and stays as it is.
std::string UpperAnsi(const std::string& text) {
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (IsGbkLead(c) && i + 1 < out.size()) {
            ++i;  // the second byte of a double-byte character
        } else if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

// Matches by substring and without regard to case, so "v2_mcu_upg.bin" counts as Mcu. Only the
// last path component is tested; a folder with such a name has no effect.
ImageName ClassifyImageName(const wchar_t* path) {
    if (!path) return ImageName::Invalid;
    // The separator is looked for in the wide text: in CP936 the second byte of a
    // double-byte character can be a backslash.
    const std::wstring name = FileNameOf(path);
    const std::string upper = UpperAnsi(WideToAnsiString(name.c_str()));
    if (upper.find("BL_UPG.BIN") != std::string::npos) return ImageName::Bootloader;
    if (upper.find("FLASH_UPG.BIN") != std::string::npos) return ImageName::Flash;
    if (upper.find("MCU_UPG.BIN") != std::string::npos) return ImageName::Mcu;
    return ImageName::Invalid;
}

// Layout: kind, model, 4 header bytes, n payload bytes, 4 trailer bytes, 4 checksum bytes. With n
// = 6 the payload is at 6 to 11, the trailer at 12 to 15 and the checksum at 16 to 19. Reads go up
// to offset 13 + n, so kFramingBytes must not be less than 14. A false return leaves out
// untouched; a true one says nothing about the checksum, which ImageAccepted compares.
bool SplitImage(const std::uint8_t* bytes, std::size_t size, Image& out, std::size_t maxBytes) {
    if (!bytes || size < kFramingBytes || size > maxBytes) return false;
    const std::size_t n = size - kFramingBytes;
    std::unique_ptr<std::uint8_t[]> data(new (std::nothrow) std::uint8_t[n > 0 ? n : 1]);
    if (!data) return false;
    std::memcpy(data.get(), bytes + 6, n);

    std::uint32_t sum = 0;
    // Adds up everything before the stored checksum, trailer included, and wraps modulo 2^32.
    for (std::size_t i = 0; i < size - 4; ++i) sum += bytes[i];

    out.kind = bytes[0];
    out.model = bytes[1];
    std::memcpy(out.header.data(), bytes + 2, 4);
    out.data = std::move(data);
    out.dataLen = static_cast<std::uint32_t>(n);
    std::memcpy(out.trailer.data(), bytes + 6 + n, 4);
    out.sum = sum;
    out.storedSum = ReadU32Be(bytes + 10 + n);
    return true;
}

// The checksum is compared first and under every rule; anyModel lifts only the model test, not the
// checksum or the kind.
bool ImageAccepted(const Image& image, std::uint8_t expectedModel, bool anyModel, KindRule rule) {
    if (image.sum != image.storedSum) return false;
    if (!anyModel && image.model != expectedModel) return false;
    switch (rule) {
    case KindRule::Any:
        return true;
    case KindRule::Mcu:
        return image.kind == kKindMcu;
    case KindRule::MergedDsp:
        return image.kind == kKindMergedDsp;
    }
    return false;
}

// Finds the first two images from a table of big-endian sizes that follows the 3-byte head. With
// two images of 100 and 200 bytes the table ends at 11, so the MCU image starts at 11, the DSP
// image at 111, and the file needs at least 311 bytes. out is written only on success.
bool ReadMergedLayout(const std::uint8_t* bytes, std::size_t size, MergedLayout& out) {
    if (!bytes || size < 3) return false;
    MergedLayout layout;
    layout.head[0] = bytes[0];
    layout.head[1] = bytes[1];
    if (layout.head[0] != 's' && layout.head[1] != 's') return false;
    layout.count = bytes[2];
    // The count must be bounded before the loop below uses it to index sizes.
    if (layout.count > kMergedMaxImages || layout.count < 2) return false;
    const std::size_t table = 3 + 4 * std::size_t{layout.count};
    if (size < table) return false;
    for (std::size_t i = 0; i < layout.count; ++i) layout.sizes[i] = ReadU32Be(bytes + 3 + 4 * i);
    // Only the first two sizes are range-checked; entries after them are stored as read.
    for (int i = 0; i < 2; ++i)
        if (layout.sizes[i] < kFramingBytes || layout.sizes[i] > kImageMaxBytes) return false;
    layout.mcuOffset = table;
    layout.dspOffset = table + layout.sizes[0];
    // Subtracting after the first test cannot wrap below zero, since dspOffset is then known to be
    // within size.
    if (layout.dspOffset > size || size - layout.dspOffset < layout.sizes[1]) return false;
    out = layout;
    return true;
}

// Leaves the file open for the caller to close. size keeps the measured length even when the
// result is TooLarge or TooShort. With minBytes 0 an empty file is Ok and gives an empty vector.
FileRead ReadOpenFile(std::FILE* file, std::size_t minBytes, std::size_t maxBytes, std::vector<std::uint8_t>& out,
                      long& size) {
    size = 0;
    if (std::fseek(file, 0, SEEK_END) != 0) return FileRead::ReadError;
    size = std::ftell(file);
    // A failed ftell returns -1, which must be caught here: cast to unsigned below, it would pass
    // for a huge file.
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) return FileRead::ReadError;
    if (static_cast<unsigned long>(size) > maxBytes) return FileRead::TooLarge;
    if (static_cast<unsigned long>(size) < minBytes) return FileRead::TooShort;
    try {
        out.assign(static_cast<std::size_t>(size), 0);
    } catch (const std::bad_alloc&) {
        return FileRead::NoMemory;
    }
    const std::size_t want = static_cast<std::size_t>(size);
    if (want > 0 && std::fread(out.data(), 1, want, file) != want) return FileRead::ReadError;
    return FileRead::Ok;
}

// The caller owns the returned handle. A null or empty path gives nullptr, the same as a failed
// open.
std::FILE* OpenImageFile(const wchar_t* path) {
    if (!path || !*path) return nullptr;
    return std::fopen(platform::WideToUtf8(path).c_str(), "rb");
}

}  // namespace fw

// --- the parsers of DspDevice ---

namespace {

// Closes the device's image file on every way out of a parser.
class UpgFileCloser {
public:
    // Holds a reference to the device's pointer, not a copy, so closing also clears the member and
    // a second Close does nothing.
    explicit UpgFileCloser(std::FILE*& file) : mFile(file) {}
    ~UpgFileCloser() { Close(); }
    void Close() {
        if (mFile) std::fclose(mFile);
        mFile = nullptr;
    }
    UpgFileCloser(const UpgFileCloser&) = delete;
    UpgFileCloser& operator=(const UpgFileCloser&) = delete;

private:
    std::FILE*& mFile;
};

void CopyHeader(const fw::Image& image, std::uint8_t* header) { std::memcpy(header, image.header.data(), 4); }

}  // namespace

// Type and status are set before the open check, so they change even when no device is open.
std::int32_t DspDevice::MCUUpgParsingFile(const wchar_t* path) {
    LogPrintfW(L"MCUUpgParsingFile!\n");
    mUpgType = 2;
    sys_upg_status.store(UPG_ENTER);
    if (!IsOpen()) return UPG_RESULT_NO_DEVICE;
    return ReadMcuImageFile(path);
}

// Differs from MCUUpgParsingFile only in the upgrade type; both accept the same images.
std::int32_t DspDevice::MCUUpgBLParsingFile(const wchar_t* path) {
    LogPrintfW(L"MCUUpgBLParsingFile!\n");
    mUpgType = 3;
    sys_upg_status.store(UPG_ENTER);
    if (!IsOpen()) return UPG_RESULT_NO_DEVICE;
    return ReadMcuImageFile(path);
}

std::int32_t DspDevice::ReadMcuImageFile(const wchar_t* path) {
    // A new parse replaces the image in hand, accepted or not.
    mMcuImage.reset();
    mMcuDataLen = 0;
    mMcuRemaining = 0;

    // A handle still held from earlier is closed first, or overwriting the pointer would leak it.
    if (mUpgFile) std::fclose(mUpgFile);
    mUpgFile = fw::OpenImageFile(path);
    if (!mUpgFile) return UPG_RESULT_NO_FILE;
    UpgFileCloser closer(mUpgFile);
    LogPrintfW(L"Open file %ls success!\n", path);

    std::vector<std::uint8_t> bytes;
    long size = 0;
    if (fw::ReadOpenFile(mUpgFile, fw::kFramingBytes, fw::kImageMaxBytes, bytes, size) != fw::FileRead::Ok)
        return UPG_RESULT_BAD_IMAGE;
    closer.Close();

    fw::Image image;
    if (!fw::SplitImage(bytes.data(), bytes.size(), image)) return UPG_RESULT_BAD_IMAGE;
    // Recorded before the image is judged, so a rejected file still leaves its kind and model
    // behind.
    mFileKind = image.kind;
    mFileModel = image.model;
    LogPrintfW(L"cal MCU encrypt_checksum=0x%x!\n", image.sum);
    LogPrintfW(L"encrypt_checksum=0x%x!\n", image.storedSum);
    if (!fw::ImageAccepted(image, mExpectedModel, mForceUpgrade == 1, fw::KindRule::Mcu)) return UPG_RESULT_BAD_IMAGE;

    CopyHeader(image, mMcuHeader);
    mMcuDataLen = image.dataLen;
    mMcuRemaining = image.dataLen;
    mMcuImage = std::move(image.data);
    return UPG_RESULT_OK;
}

// Unlike the MCU parsers, this one checks for an open device first and changes nothing when there
// is none. The MCU image is left alone.
std::int32_t DspDevice::FlashUpgParsingFile(const wchar_t* path) {
    LogPrintfW(L"FlashUpgParsingFile!\n");
    if (!IsOpen()) {
        LogPrintfW(L"USB disconnected!\n");
        return UPG_RESULT_NO_DEVICE;
    }
    mUpgType = 1;
    sys_upg_status.store(UPG_START);
    mDspImage.reset();
    mDspDataLen = 0;

    if (mUpgFile) std::fclose(mUpgFile);
    mUpgFile = fw::OpenImageFile(path);
    if (!mUpgFile) return UPG_RESULT_NO_FILE;
    UpgFileCloser closer(mUpgFile);
    LogPrintfW(L"Open file %ls success!\n", path);

    std::vector<std::uint8_t> bytes;
    long size = 0;
    const fw::FileRead read = fw::ReadOpenFile(mUpgFile, fw::kFramingBytes, fw::kImageMaxBytes, bytes, size);
    // A file of the wrong size returns before the receive ring is reset; a read or memory failure
    // passes through the reset and is rejected below.
    if (read == fw::FileRead::TooLarge || read == fw::FileRead::TooShort) return UPG_RESULT_BAD_IMAGE;
    ResetRxRing();
    LogPrintfW(L"%ls file size is %ld\n", path, size);
    closer.Close();

    fw::Image image;
    // The read result is tested first, so SplitImage never runs on a partly filled buffer.
    if (read != fw::FileRead::Ok || !fw::SplitImage(bytes.data(), bytes.size(), image)) {
        LogPrintfW(L"UPG_FILE_INVALIE!\n");
        return UPG_RESULT_BAD_IMAGE;
    }
    mFileKind = image.kind;
    mFileModel = image.model;
    LogPrintfW(L"cal FLASH checksum=0x%x!\n", image.sum);
    LogPrintfW(L"encrypt_checksum=0x%x!\n", image.storedSum);
    // KindRule::Any: the kind byte is kept in mFileKind but does not decide acceptance.
    if (!fw::ImageAccepted(image, mExpectedModel, mForceUpgrade == 1, fw::KindRule::Any)) {
        LogPrintfW(L"UPG_FILE_INVALIE!\n");
        return UPG_RESULT_BAD_IMAGE;
    }

    CopyHeader(image, mDspHeader);
    mDspDataLen = image.dataLen;
    mDspImage = std::move(image.data);
    return UPG_RESULT_OK;
}

// Loads an MCU and a DSP image from one file, all or nothing: both old images are dropped at the
// start, and neither new one is stored unless both pass. It does not ask whether the device is
// open and leaves sys_upg_status alone.
std::int32_t DspDevice::UpgFwParsingFile(const wchar_t* path) {
    mMcuImage.reset();
    mDspImage.reset();
    mMcuDataLen = 0;
    mMcuRemaining = 0;
    mDspDataLen = 0;
    // Freeing the buffer on return is harmless to the stored images, because SplitImage copies
    // each payload into its own allocation.
    struct MergedRelease {  // the whole file is kept only while it is parsed
        std::unique_ptr<std::uint8_t[]>& buf;
        ~MergedRelease() { buf.reset(); }
    } release{mMergedBuf};

    if (mUpgFile) std::fclose(mUpgFile);
    mUpgFile = fw::OpenImageFile(path);
    if (!mUpgFile) return UPG_RESULT_NO_FILE;
    UpgFileCloser closer(mUpgFile);
    std::printf("Open file %s success!\n", platform::WideToUtf8(path).c_str());

    std::vector<std::uint8_t> bytes;
    long size = 0;
    // The minimum of 0 lets very short files through to ReadMergedLayout, which turns down
    // anything under 3 bytes.
    switch (fw::ReadOpenFile(mUpgFile, 0, fw::kMergedMaxBytes, bytes, size)) {
    case fw::FileRead::Ok:
        break;
    case fw::FileRead::NoMemory:
        std::printf("malloc mergedFW buffer error!\n");
        return UPG_RESULT_BAD_IMAGE;
    case fw::FileRead::ReadError:
        std::printf("read FW error!\n");
        return UPG_RESULT_BAD_IMAGE;
    default:
        return UPG_RESULT_BAD_IMAGE;
    }
    closer.Close();
    mMergedBuf.reset(new (std::nothrow) std::uint8_t[bytes.size() > 0 ? bytes.size() : 1]);
    if (!mMergedBuf) {
        std::printf("malloc mergedFW buffer error!\n");
        return UPG_RESULT_BAD_IMAGE;
    }
    if (!bytes.empty()) std::memcpy(mMergedBuf.get(), bytes.data(), bytes.size());
    const std::uint8_t* buf = mMergedBuf.get();

    if (bytes.size() >= 2) {
        mMergedHead[0] = buf[0];
        mMergedHead[1] = buf[1];
        std::printf("head is 0x%x, 0x%x\n", buf[0], buf[1]);
    }
    fw::MergedLayout layout;
    if (!fw::ReadMergedLayout(buf, bytes.size(), layout)) {
        std::printf("upg FW not match!\n");
        return UPG_RESULT_BAD_IMAGE;
    }
    std::printf("totalFW=%d\n", layout.count);
    // Prints every table entry, though only the first two images are used afterwards.
    for (int i = 0; i < layout.count; ++i) {
        const std::uint8_t* t = buf + 3 + 4 * i;
        std::printf("tmp[0]=0x%x, tmp[1]=0x%x, tmp[2]=0x%x, tmp[3]=0x%x\n", t[0], t[1], t[2], t[3]);
        std::printf("FWSize[%d]=0x%x\n", i, layout.sizes[i]);
    }

    fw::Image mcu;
    std::printf("MCU imgfilesize=0x%x\n", layout.sizes[0]);
    if (!fw::SplitImage(buf + layout.mcuOffset, layout.sizes[0], mcu)) {
        std::printf("MCU checksum error!\n");
        return UPG_RESULT_BAD_IMAGE;
    }
    std::printf("HEAD[0]=0x%x, HEAD[1]=0x%x, HEAD[2]=0x%x, HEAD[3]=0x%x\n", mcu.header[0], mcu.header[1],
                mcu.header[2], mcu.header[3]);
    std::printf("read MCUFW size = 0x%x\n", mcu.dataLen);
    std::printf("MCU cal encrypt_checksum=0x%x!\n", mcu.sum);
    std::printf("MCU encrypt_checksum=0x%x!\n", mcu.storedSum);
    // Kind and model come from the MCU part; those of the DSP part are checked but not recorded.
    mFileKind = mcu.kind;
    mFileModel = mcu.model;
    if (!fw::ImageAccepted(mcu, mExpectedModel, mForceUpgrade == 1, fw::KindRule::Mcu)) {
        std::printf("MCU checksum error!\n");
        return UPG_RESULT_BAD_IMAGE;
    }

    fw::Image dsp;
    std::printf("dspsize=0x%x\n", layout.sizes[1]);
    if (!fw::SplitImage(buf + layout.dspOffset, layout.sizes[1], dsp)) {
        std::printf("malloc DSPFW fail\n");
        return UPG_RESULT_BAD_IMAGE;
    }
    std::printf("HEAD[0]=0x%x, HEAD[1]=0x%x, HEAD[2]=0x%x, HEAD[3]=0x%x\n", dsp.header[0], dsp.header[1],
                dsp.header[2], dsp.header[3]);
    std::printf("read DSPFW size = 0x%x\n", dsp.dataLen);
    std::printf("last[0]=0x%x, last[1]=0x%x, last[2]=0x%x, last[3]=0x%x\n", dsp.trailer[0], dsp.trailer[1],
                dsp.trailer[2], dsp.trailer[3]);
    std::printf("cal DSP encrypt_checksum=0x%x!\n", dsp.sum);
    std::printf("dsp encrypt_checksum=0x%x!\n", dsp.storedSum);
    if (!fw::ImageAccepted(dsp, mExpectedModel, mForceUpgrade == 1, fw::KindRule::MergedDsp)) {
        std::printf("DSP checksum error!\n");
        return UPG_RESULT_BAD_IMAGE;
    }

    // From here on nothing can fail, so both images and the type change together. The type is 1,
    // as for a flash file.
    CopyHeader(mcu, mMcuHeader);
    mMcuDataLen = mcu.dataLen;
    mMcuRemaining = mcu.dataLen;
    mMcuImage = std::move(mcu.data);
    CopyHeader(dsp, mDspHeader);
    mDspDataLen = dsp.dataLen;
    mDspImage = std::move(dsp.data);
    mUpgType = 1;
    return UPG_RESULT_OK;
}
