// Display-change notices for windows: WM_DISPLAYCHANGE with wParam the primary monitor's
// colour depth in bits and lParam its width (low 16 bits) and height (high 16 bits) in
// device pixels, both plain values (nothing to free).
//
// The windowing system's screen signals (a monitor added or removed, a monitor's geometry
// changed) are watched from the first registration to the last (platform/
// qt_display_notices.cpp). A change usually comes as a burst of signals (one per monitor
// and property); a burst gives one notice, posted once no further signal has come for
// kDisplaySettleMs. Everything here runs on the user-interface thread.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace platform {

constexpr int kDisplaySettleMs = 200;

// Registers hwnd for the notices; returns a non-zero id for the unregistration.
std::uintptr_t RegisterDisplayChangeNotification(HWND hwnd);
// Ends a registration; after the last one no signal is watched. Unknown ids are ignored.
void UnregisterDisplayChangeNotification(std::uintptr_t id);

// What each screen signal does: notes a change, so that a notice goes to every registered
// window once the burst has settled. Tests call it for a change of their own.
void NoteDisplayChange();

}  // namespace platform
