// The program's discard handler (platform::SetDiscardedMessageHandler): frees what a posted
// message carries when it can no longer be delivered (its window has gone first, or the
// program ended with it still queued).
#pragma once

#include "platform/win_types.h"

// A device notice's record, a decoded reply's record, a menu click's record; nothing for
// any other message. Any thread.
void DiscardProgramMessage(UINT msg, WPARAM wParam, LPARAM lParam);
