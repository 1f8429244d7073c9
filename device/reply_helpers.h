// Pieces shared by the reply decoders: a reply body bounded by the frame's real length, the
// heap records they post, and the drop of a malformed reply.
//
// A decoder checks that the reply holds every byte it reads and that every range and index
// fits before it allocates or posts anything; a reply that fails is dropped whole with a
// log line (DropReply). A record goes out through PostRecord, which frees it when the post
// fails (no window, a stale or closed one); after a successful post the window owns it.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "device/reply_records.h"
#include "platform/messaging.h"
#include "platform/win_types.h"

namespace reply {

// The body of one reply frame: b[0] sub-command, b[1] operation type, values from b[2].
class Body {
public:
    // len is the frame's L: the group byte and the body, so the body holds len - 1 bytes.
    Body(std::uint8_t len, const std::uint8_t* body) : mData(body), mSize(len > 0 ? len - 1u : 0u) {}

    std::size_t Size() const { return mSize; }
    // True when the bytes b[0] to b[n-1] are part of the reply.
    bool Has(std::size_t n) const { return mSize >= n; }
    // Byte k of the reply; 0 beyond its end (for log lines only: values are read after Has).
    std::uint8_t operator[](std::size_t k) const { return k < mSize ? mData[k] : 0; }
    std::uint16_t U16(std::size_t k) const {
        return static_cast<std::uint16_t>(((*this)[k] << 8) | (*this)[k + 1]);
    }
    std::int32_t Signed(std::size_t k) const { return static_cast<std::int8_t>((*this)[k]); }

private:
    const std::uint8_t* mData;
    std::size_t mSize;
};

// A zero-filled record.
template <class T>
std::unique_ptr<T> NewRecord() {
    return std::unique_ptr<T>(new T());
}

// Posts record as lParam. On success the window owns it; on failure it is freed here. The
// record-ownership table (device/reply_records.h) must name T for (msg, wParam), or the
// receiver would free it as something else.
template <class T>
bool PostRecord(HWND hwnd, UINT msg, WPARAM wParam, std::unique_ptr<T> record) {
    assert(RecordKindOf(msg, wParam) == kRecordKind<T> && "the record table names another type");
    if (!PostMessage(hwnd, msg, wParam, reinterpret_cast<LPARAM>(record.get()))) return false;
    record.release();  // the window frees it with delete
    return true;
}

// Number of entries from first to last inclusive; 0 when last is below first.
inline int Count(std::uint8_t first, std::uint8_t last) { return last >= first ? last - first + 1 : 0; }

// Logs that a reply of group is dropped and why.
void DropReply(std::uint8_t group, const Body& b, const wchar_t* why);

}  // namespace reply
