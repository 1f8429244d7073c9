/*
 * Models the receiving end of a firmware update as a small state machine and builds image files
 * for it. Enter opens update mode, Start clears the last image and begins receiving, Block places
 * data, and Finish tests the result. A wrong block or a failed finish goes through Fail, after
 * which Start refuses until Enter is called again. mNextOffset carries the order check from block
 * to block and means something different for flash than for the other kinds.
 */
#include "sim/boot_loader.h"

namespace sim {

namespace {
constexpr std::uint32_t kMcuBlock = 32;
constexpr std::uint32_t kFlashBlockMax = 50;
constexpr std::uint32_t kMaxImage = 1048576;

std::uint32_t Sum(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t sum = 0;
    for (std::uint8_t b : bytes) sum += b;
    return sum;
}
}  // namespace

void BootLoader::Enter(bool bootloader) {
    // The image and blocks of the previous update stay readable until Start clears them.
    mStatus = LoaderStatus::Entered;
    mKind = UpdateKind::None;
    mEnteredBootloader = bootloader;
    mFailure.clear();
}

bool BootLoader::Start(UpdateKind kind, const std::array<std::uint8_t, 4>& header) {
    // A start while receiving begins the update again; after a failure the loader must
    // be entered again first.
    if (mStatus != LoaderStatus::Entered && mStatus != LoaderStatus::Receiving) return false;
    // Both sides are bools: a Bootloader update needs boot-loader mode, while Mcu and Flash need
    // the other one.
    if ((kind == UpdateKind::Bootloader) != mEnteredBootloader) return false;
    mStatus = LoaderStatus::Receiving;
    mKind = kind;
    mHeader = header;
    mImage.clear();
    mBlocks.clear();
    mHaveBlock = false;
    mNextOffset = 0;
    mFailure.clear();
    return true;
}

bool BootLoader::Block(UpdateKind kind, std::uint32_t offset, const std::uint8_t* data, std::size_t count) {
    if (mStatus != LoaderStatus::Receiving) {
        if (mStatus != LoaderStatus::Failed) Fail("block without a started update");
        return false;
    }
    // Recorded before the checks below, so a block that fails them can still be seen in Blocks().
    mBlocks.push_back({kind, offset, std::vector<std::uint8_t>(data, data + count)});
    if (kind != mKind) {
        Fail("block of another update kind");
        return false;
    }
    if (kind == UpdateKind::Flash) {
        if (count == 0 || count > kFlashBlockMax) {
            Fail("flash block of a wrong size");
            return false;
        }
        if (offset != mNextOffset || offset + count > kMaxImage) {
            Fail("flash block at offset " + std::to_string(offset) + ", expected " + std::to_string(mNextOffset));
            return false;
        }
        mImage.insert(mImage.end(), data, data + count);
        mNextOffset = offset + static_cast<std::uint32_t>(count);
    } else {
        if (count != kMcuBlock) {
            Fail("MCU block of a wrong size");
            return false;
        }
        // The first block may sit at any multiple of 32 below the limit and so fixes the image
        // size; each later one must lie exactly 32 lower. First offset 64 means 64, 32, 0. The
        // test for at least 32 keeps the subtraction from wrapping once offset 0 has arrived.
        const bool inTurn = mHaveBlock ? (mNextOffset >= kMcuBlock && offset == mNextOffset - kMcuBlock)
                                       : (offset % kMcuBlock == 0 && offset < kMaxImage);
        if (!inTurn) {
            Fail("MCU block at offset " + std::to_string(offset) + " out of turn");
            return false;
        }
        // The first block has the highest offset, so it alone grows the image: offset 64 makes 96
        // bytes, and later blocks fill in below.
        if (mImage.size() < offset + kMcuBlock) mImage.resize(offset + kMcuBlock, 0);
        for (std::uint32_t i = 0; i < kMcuBlock; ++i) mImage[offset + i] = data[i];
        mNextOffset = offset;
    }
    mHaveBlock = true;
    return true;
}

bool BootLoader::Finish(UpdateKind kind) {
    if (mStatus != LoaderStatus::Receiving || kind != mKind) {
        if (mStatus != LoaderStatus::Failed) Fail("finish without a started update");
        return false;
    }
    // Blocks run downward, so the image is whole only once offset 0 has come. Flash images carry
    // no length, so for them the checksum is what shows a missing tail.
    if (kind != UpdateKind::Flash && mHaveBlock && mNextOffset != 0) {
        Fail("image incomplete: the last block was at offset " + std::to_string(mNextOffset));
        return false;
    }
    if (mVerifyChecksum && MakeImageHeader(mImage) != mHeader) {
        Fail("image checksum wrong");
        return false;
    }
    mStatus = LoaderStatus::Finished;
    return true;
}

void BootLoader::Reset() {
    // An update cut short by the restart is gone; a finished or failed one stays on record.
    if (mStatus == LoaderStatus::Entered || mStatus == LoaderStatus::Receiving) mStatus = LoaderStatus::Idle;
    mEnteredBootloader = false;
}

void BootLoader::Fail(std::string reason) {
    mStatus = LoaderStatus::Failed;
    mFailure = std::move(reason);
}

std::array<std::uint8_t, 4> BootLoader::MakeImageHeader(const std::vector<std::uint8_t>& data) {
    const std::uint32_t sum = Sum(data);
    return {static_cast<std::uint8_t>(sum >> 24), static_cast<std::uint8_t>(sum >> 16),
            static_cast<std::uint8_t>(sum >> 8), static_cast<std::uint8_t>(sum)};
}

std::vector<std::uint8_t> MakeImageFile(std::uint8_t kind, std::uint8_t model, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> file{kind, model};
    file.reserve(file.size() + 4 + data.size() + 8);
    const auto header = BootLoader::MakeImageHeader(data);
    file.insert(file.end(), header.begin(), header.end());
    file.insert(file.end(), data.begin(), data.end());
    file.insert(file.end(), {0, 0, 0, 0});
    // Covers all bytes so far, the header included, unlike the header's own sum over data alone.
    // Kind 1, model 2 and data {3} give header 0 0 0 3 and file sum 1 + 2 + 3 + 3 = 9.
    const std::uint32_t sum = Sum(file);
    file.insert(file.end(), {static_cast<std::uint8_t>(sum >> 24), static_cast<std::uint8_t>(sum >> 16),
                             static_cast<std::uint8_t>(sum >> 8), static_cast<std::uint8_t>(sum)});
    return file;
}

}  // namespace sim
