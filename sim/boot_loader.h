// The processor's boot loader: takes a firmware image block by block, checks every block's
// offset and, at the end, the image's checksum, and ends in a failed state on a wrong one.
//
// Image checksum: the four header bytes that come with the start command hold the sum of
// the image data bytes modulo 2^32, high byte first (MakeImageHeader). MCU and boot-loader
// images arrive from their end toward their start in 32-byte blocks, the first one possibly
// shorter and padded with zeros (zeros do not change the sum); DSP-flash images from their
// start toward their end in blocks of up to 50 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

enum class UpdateKind : std::uint8_t { None, Mcu, Bootloader, Flash };

enum class LoaderStatus : std::uint8_t {
    Idle,       // no update in hand
    Entered,    // update mode entered, waiting for the start command
    Receiving,  // started, taking blocks
    Finished,   // the image was complete and its checksum right
    Failed,     // a wrong block, a block out of turn, or a wrong checksum
};

struct ReceivedBlock {
    UpdateKind kind;
    std::uint32_t offset;
    std::vector<std::uint8_t> data;  // as received (an MCU block always holds 32 bytes)
};

class BootLoader {
public:
    // Update mode was entered (by the MCU/flash or by the boot-loader command).
    void Enter(bool bootloader);
    // The start command of an update of this kind; false refuses it (not entered, or the
    // kind does not match the mode entered).
    bool Start(UpdateKind kind, const std::array<std::uint8_t, 4>& header);
    // One block; false means it was refused and the loader is now Failed.
    bool Block(UpdateKind kind, std::uint32_t offset, const std::uint8_t* data, std::size_t count);
    // The finish command; true when the image is complete and its checksum right.
    bool Finish(UpdateKind kind);
    // The processor restarted: an update in hand is dropped; a finished or failed one and
    // the blocks stay on record.
    void Reset();

    LoaderStatus Status() const { return mStatus; }
    UpdateKind Kind() const { return mKind; }
    const std::vector<ReceivedBlock>& Blocks() const { return mBlocks; }
    const std::vector<std::uint8_t>& Image() const { return mImage; }
    const std::array<std::uint8_t, 4>& Header() const { return mHeader; }
    const std::string& FailureReason() const { return mFailure; }
    bool EnteredForBootloader() const { return mEnteredBootloader; }

    // Whether the header checksum is tested at the end (on by default).
    void SetVerifyChecksum(bool verify) { mVerifyChecksum = verify; }

    // The header that makes `data` pass the checksum test.
    static std::array<std::uint8_t, 4> MakeImageHeader(const std::vector<std::uint8_t>& data);

private:
    void Fail(std::string reason);

    LoaderStatus mStatus = LoaderStatus::Idle;
    UpdateKind mKind = UpdateKind::None;
    bool mEnteredBootloader = false;
    bool mVerifyChecksum = true;
    std::array<std::uint8_t, 4> mHeader{};
    std::vector<std::uint8_t> mImage;
    std::vector<ReceivedBlock> mBlocks;
    bool mHaveBlock = false;
    std::uint32_t mNextOffset = 0;  // flash: the offset the next block must have; MCU: the last block's
    std::string mFailure;
};

// A whole image file as the update engine reads it: kind, model, the header of
// MakeImageHeader, the data, a four-byte trailer and the file checksum.
std::vector<std::uint8_t> MakeImageFile(std::uint8_t kind, std::uint8_t model, const std::vector<std::uint8_t>& data);

}  // namespace sim
