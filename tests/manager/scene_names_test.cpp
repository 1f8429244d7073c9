// Scene names between the typed text, the 8-unit slot and the 16 wire bytes: cut at whole
// characters, zero-filled, and what the device keeps of a name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "manager/scene_names.h"

using namespace scene_names;

namespace {

const std::u16string kEightChinese = u"\u57CE\u5E02\u5BCC\u9A7E\u9AD8\u901F\u516C\u8DEF";
const std::u16string kSmile = u"\U0001F600";  // outside CP936, two UTF-16 units

std::string Wire(std::u16string_view name, std::size_t* used = nullptr) {
    char wire[kWireBytes];
    std::memset(wire, 0x55, sizeof wire);
    const std::size_t n = ToWire(name, wire);
    if (used) *used = n;
    return std::string(wire, kWireBytes);
}

TEST(SceneNames, SlotNameReadsAtMostEightUnitsUpToTheFirstZero) {
    const char16_t full[8] = {u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H'};
    EXPECT_EQ(SlotName(full), u"ABCDEFGH");
    const char16_t shorter[8] = {u'R', u'o', u'a', u'd'};
    EXPECT_EQ(SlotName(shorter), u"Road");
    const char16_t hole[8] = {u'A', u'\0', u'B'};
    EXPECT_EQ(SlotName(hole), u"A");
    const char16_t empty[8] = {};
    EXPECT_EQ(SlotName(empty), u"");
    EXPECT_EQ(SlotName(nullptr), u"");
}

TEST(SceneNames, StoreSlotCutsAtAWholeCharacterAndZeroFills) {
    struct Case {
        std::u16string name;
        std::u16string kept;
    };
    const Case cases[] = {
        {u"", u""},
        {u"Road", u"Road"},
        {u"ABCDEFGH", u"ABCDEFGH"},
        {u"ABCDEFGHIJKL", u"ABCDEFGH"},
        {u"ABCDEFG" + kSmile, u"ABCDEFG"},      // the pair would be split at the bound
        {u"ABCDEF" + kSmile, u"ABCDEF" + kSmile},
        {std::u16string(u"AB\0CD", 5), u"AB"},   // a zero ends the name
    };
    for (const Case& c : cases) {
        char16_t slot[8];
        std::fill(slot, slot + 8, u'X');
        StoreSlot(slot, c.name);
        EXPECT_EQ(SlotName(slot), c.kept);
        for (std::size_t u = c.kept.size(); u < 8; ++u) EXPECT_EQ(slot[u], u'\0') << u;
        EXPECT_EQ(CutTyped(c.name), c.kept);
    }
    StoreSlot(nullptr, u"Road");  // nothing happens
}

TEST(SceneNames, TheWireGetsWholeCp936CharactersZeroFilled) {
    std::size_t used = 0;
    EXPECT_EQ(Wire(u"", &used), std::string(16, '\0'));
    EXPECT_EQ(used, 0u);
    EXPECT_EQ(Wire(u"Road", &used), std::string("Road") + std::string(12, '\0'));
    EXPECT_EQ(used, 4u);
    // Eight Chinese characters fill the sixteen bytes, no zero among them.
    const std::string full = Wire(kEightChinese, &used);
    EXPECT_EQ(used, 16u);
    EXPECT_EQ(full.find('\0'), std::string::npos);
    EXPECT_EQ(full.substr(0, 2), "\xB3\xC7");  // 城 in CP936
    // More than eight units: the slot's eight.
    EXPECT_EQ(Wire(kEightChinese + u"\u4E00"), full);
    // A character CP936 lacks travels as '?'.
    EXPECT_EQ(Wire(u"A" + kSmile, &used), std::string("A?") + std::string(14, '\0'));
}

TEST(SceneNames, WhatTheDeviceKeeps) {
    char wire[kWireBytes];
    EXPECT_EQ(KeptName(u"ABCDEFGHIJKL", wire), u"ABCDEFGH");
    EXPECT_EQ(KeptName(kEightChinese + u"\u4E00\u4E8C", wire), kEightChinese);
    EXPECT_EQ(KeptName(u"A" + kSmile, wire), u"A?");
    EXPECT_EQ(KeptName(u"", wire), u"");
    // Sixteen wire bytes without a zero come back as eight units.
    ToWire(kEightChinese, wire);
    EXPECT_EQ(FromWire(wire), kEightChinese);
    // An erased slot (every byte 0xFF) is no valid text: nothing.
    std::memset(wire, 0xFF, sizeof wire);
    EXPECT_EQ(FromWire(wire), u"");
}

}  // namespace
