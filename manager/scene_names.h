// Scene names in their three forms: a slot of 8 UTF-16 units (zero-filled after a shorter
// name, no terminator after a name of 8), 16 bytes of the system's ANSI code page (CP936) on
// the wire, and the text the user typed. Every conversion keeps whole characters and stops at
// 16 bytes or 8 units. Free functions without state; any thread; no Qt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace scene_names {

constexpr std::size_t kSlotUnits = 8;   // UTF-16 units of a name slot
constexpr std::size_t kWireBytes = 16;  // bytes of a name on the wire

// The name a slot holds: its units up to the first zero unit, at most 8.
std::u16string SlotName(const char16_t* slot);

// Writes name into a slot of 8 units: at most 8 units, never half of a surrogate pair, the
// rest zero.
void StoreSlot(char16_t* slot, std::u16string_view name);

// A typed text cut to at most 8 units at a whole character.
std::u16string CutTyped(std::u16string_view typed);

// The name's 16 bytes on the wire: CP936, whole characters, at most 16 bytes, zero-filled.
// Characters CP936 lacks are sent as '?'. Returns the bytes of the name (without the fill).
std::size_t ToWire(std::u16string_view name, char wire[kWireBytes]);

// What the device keeps of a name it is sent (its 16 wire bytes read back into a slot).
std::u16string FromWire(const char wire[kWireBytes]);

// A typed name as the device will keep it: cut to 8 units, its wire bytes written to wire,
// and those bytes read back. The list shows this and the duplicate test compares it.
std::u16string KeptName(std::u16string_view typed, char wire[kWireBytes]);

}  // namespace scene_names
