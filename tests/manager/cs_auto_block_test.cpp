// The custom-sound block: its fields at their offsets in wire order, and indexes outside a
// field touching nothing.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "manager/cs_auto_block.h"

namespace {

TEST(CsAutoBlock, StartsZeroedAndKeepsEachFieldAtItsOffset) {
    CsAutoBlock block;
    for (std::uint8_t b : block.bytes) EXPECT_EQ(b, 0);
    // Switch n sits at byte 1 + n, so switches 0 and 10 land on bytes 1 and 11, right before the
    // values.
    block.SetSwitch(0, true);
    block.SetSwitch(10, true);
    block.SetValue(0, 1.0f);
    block.SetValue(8, -2.5f);
    block.SetChoice(0, 9);
    block.SetChoice(3, 5);
    EXPECT_EQ(block.bytes[1], 1);
    EXPECT_EQ(block.bytes[11], 1);
    // Little endian whatever the host: 1.0 is 3F800000, -2.5 is C0200000.
    EXPECT_EQ((std::array<std::uint8_t, 4>{block.bytes[12], block.bytes[13], block.bytes[14], block.bytes[15]}),
              (std::array<std::uint8_t, 4>{0x00, 0x00, 0x80, 0x3F}));
    // Value n starts at byte 12 + 4n: value 8 takes 12 + 32 = 44 to 47, and the choices follow
    // from byte 48.
    EXPECT_EQ((std::array<std::uint8_t, 4>{block.bytes[44], block.bytes[45], block.bytes[46], block.bytes[47]}),
              (std::array<std::uint8_t, 4>{0x00, 0x00, 0x20, 0xC0}));
    EXPECT_EQ(block.bytes[48], 9);
    EXPECT_EQ(block.bytes[51], 5);
    EXPECT_TRUE(block.Switch(10));
    EXPECT_FLOAT_EQ(block.Value(8), -2.5f);
    EXPECT_EQ(block.Choice(3), 5);
    EXPECT_EQ(block.data(), block.bytes.data());
}

TEST(CsAutoBlock, IndexesOutsideAFieldReadZeroAndWriteNothing) {
    CsAutoBlock block;
    // The nearest index on either side of each field; unchecked, switch -1 would write byte 0 and
    // value -1 bytes 8 to 11, which hold switches.
    for (int n : {-1, CsAutoBlock::kSwitchCount}) block.SetSwitch(n, true);
    for (int n : {-1, CsAutoBlock::kValueCount}) block.SetValue(n, 3.0f);
    for (int k : {-1, CsAutoBlock::kChoiceCount}) block.SetChoice(k, 7);
    for (std::uint8_t b : block.bytes) EXPECT_EQ(b, 0);
    // Non-zero bytes everywhere, so that a zero can only come from the index check; four 0xFF
    // bytes read as a float are NaN, which never equals 0.0f.
    block.bytes.fill(0xFF);
    EXPECT_FALSE(block.Switch(-1));
    EXPECT_FALSE(block.Switch(CsAutoBlock::kSwitchCount));
    EXPECT_EQ(block.Value(-1), 0.0f);
    EXPECT_EQ(block.Value(CsAutoBlock::kValueCount), 0.0f);
    EXPECT_EQ(block.Choice(CsAutoBlock::kChoiceCount), 0);
}

}  // namespace
