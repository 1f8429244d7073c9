/*
 * Logs a dropped reply; a body shorter than two bytes shows 0 for what is missing.
 */
#include "device/reply_helpers.h"

#include "device/debug_log.h"

namespace reply {

void DropReply(std::uint8_t group, const Body& b, const wchar_t* why) {
    LogPrintfW(L"reply dropped: group %d sub 0x%02x op 0x%02x, %d bytes: %ls\n", group, b[0], b[1],
               static_cast<int>(b.Size()), why);
}

}  // namespace reply
