/*
 * Converts scene names between typed text, fixed slots and wire bytes. Cuts by unit count go
 * through WholeUnits, while the byte limit is passed to the code page calls; KeptName chains
 * CutTyped, ToWire and FromWire.
 */
#include "manager/scene_names.h"

#include <algorithm>
#include <cstring>

#include "platform/codepage.h"

namespace scene_names {

namespace {

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }

// At most max units of text, one fewer when the last one kept would open a surrogate pair.
std::size_t WholeUnits(std::u16string_view text, std::size_t max) {
    std::size_t n = std::min(text.size(), max);
    // Steps back only if text was really cut: with max 8, a 9-unit text whose unit 7 is a high
    // surrogate gives 7, but a text of exactly 8 units stays whole.
    if (n > 0 && n < text.size() && IsHighSurrogate(text[n - 1])) --n;
    return n;
}

}  // namespace

std::u16string SlotName(const char16_t* slot) {
    if (!slot) return {};
    std::size_t n = 0;
    while (n < kSlotUnits && slot[n] != u'\0') ++n;
    return std::u16string(slot, n);
}

void StoreSlot(char16_t* slot, std::u16string_view name) {
    if (!slot) return;
    const std::size_t end = name.find(u'\0');
    if (end != std::u16string_view::npos) name = name.substr(0, end);
    const std::size_t n = WholeUnits(name, kSlotUnits);
    // Writes every unit of the slot, so nothing of a longer earlier name is left behind a shorter
    // one.
    for (std::size_t u = 0; u < kSlotUnits; ++u) slot[u] = u < n ? name[u] : u'\0';
}

std::u16string CutTyped(std::u16string_view typed) {
    const std::size_t end = typed.find(u'\0');
    if (end != std::u16string_view::npos) typed = typed.substr(0, end);
    return std::u16string(typed.substr(0, WholeUnits(typed, kSlotUnits)));
}

std::size_t ToWire(std::u16string_view name, char wire[kWireBytes]) {
    std::memset(wire, 0, kWireBytes);
    return platform::Utf16ToAnsiBounded(name.substr(0, WholeUnits(name, kSlotUnits)), wire, kWireBytes);
}

std::u16string FromWire(const char wire[kWireBytes]) {
    return platform::AnsiToUtf16Bounded(wire, kWireBytes, kSlotUnits);
}

std::u16string KeptName(std::u16string_view typed, char wire[kWireBytes]) {
    ToWire(CutTyped(typed), wire);
    return FromWire(wire);
}

}  // namespace scene_names
