/*
 * Frees posted records whose type is known only at run time: the message and wParam give a kind
 * through RecordKindOf, and the kind picks a typed delete from a table built at compile time.
 */
#include "device/reply_records.h"

#include <array>

#include "device/debug_log.h"

namespace reply {

namespace {

using Deleter = void (*)(LPARAM);

template <class T>
void Delete(LPARAM lParam) {
    delete reinterpret_cast<T*>(lParam);
}

// kDeleters[kind - 1] frees a record of that kind, in the order of AllRecordTypes.
template <class... T>
constexpr auto DeletersOf(RecordTypes<T...>) {
    return std::array<Deleter, sizeof...(T)>{&Delete<T>...};
}
constexpr auto kDeleters = DeletersOf(AllRecordTypes{});

}  // namespace

void DeleteRecord(RecordKind kind, LPARAM lParam) {
    // Both ends are checked because kind - 1 is the index: kind 1 uses entry 0, kind 22, the last,
    // entry 21.
    if (lParam == 0 || kind <= kNoRecord || kind > static_cast<RecordKind>(kDeleters.size())) return;
    kDeleters[static_cast<std::size_t>(kind - 1)](lParam);
}

void LogWrongRecordType(UINT message, WPARAM wParam) {
    LogPrintfW(L"reply record of message %u, sub 0x%02x taken as another type: freed\n", message,
               static_cast<unsigned>(wParam));
}

}  // namespace reply

void DeleteReplyRecord(UINT message, WPARAM wParam, LPARAM lParam) {
    reply::DeleteRecord(reply::RecordKindOf(message, wParam), lParam);
}
