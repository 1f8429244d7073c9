// CsAutoBlock: the processor's custom-sound (CS auto) settings as the one 52-byte block that
// DspDevice::CS_Auto_Ctrl sends, byte for byte:
//
//   offset  size  field
//        0     1  the live profile's autoEffect, filled when the custom-sound window opens
//        1    11  switches 0 to 10: 1 on, 0 off
//       12    36  values 0 to 8: IEEE 754 single-precision floats, little endian
//       48     1  mode: the selected index of the mode list
//       49     1  front
//       50     1  surround
//       51     1  subwoofer
//
// The bytes are kept in wire order whatever the host's byte order; the accessors read and
// write them. An index outside a field's range reads 0 and writes nothing. Plain data, any
// thread, no Qt.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

struct CsAutoBlock {
    static constexpr int kSize = 52;
    static constexpr int kSwitchCount = 11;
    static constexpr int kValueCount = 9;
    static constexpr int kChoiceCount = 4;  // mode, front, surround, subwoofer
    static constexpr int kSourceByte = 0;
    static constexpr int kSwitchOffset = 1;
    static constexpr int kValueOffset = 12;
    static constexpr int kChoiceOffset = 48;

    std::array<std::uint8_t, kSize> bytes{};

    const std::uint8_t* data() const { return bytes.data(); }

    bool Switch(int n) const { return n >= 0 && n < kSwitchCount && bytes[kSwitchOffset + n] != 0; }
    void SetSwitch(int n, bool on) {
        if (n >= 0 && n < kSwitchCount) bytes[kSwitchOffset + n] = on ? 1 : 0;
    }

    float Value(int n) const {
        if (n < 0 || n >= kValueCount) return 0.0f;
        const std::uint8_t* p = &bytes[kValueOffset + 4 * n];
        const std::uint32_t bits = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                   (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
        return std::bit_cast<float>(bits);
    }
    void SetValue(int n, float value) {
        if (n < 0 || n >= kValueCount) return;
        const auto bits = std::bit_cast<std::uint32_t>(value);
        std::uint8_t* p = &bytes[kValueOffset + 4 * n];
        for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(bits >> (8 * k));
    }

    // k: 0 mode, 1 front, 2 surround, 3 subwoofer.
    std::uint8_t Choice(int k) const { return (k >= 0 && k < kChoiceCount) ? bytes[kChoiceOffset + k] : 0; }
    void SetChoice(int k, std::uint8_t index) {
        if (k >= 0 && k < kChoiceCount) bytes[kChoiceOffset + k] = index;
    }
};

static_assert(sizeof(CsAutoBlock) == CsAutoBlock::kSize, "the block is sent as it lies in memory");
