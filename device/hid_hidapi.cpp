// The HID seam on hidapi (hidraw backend).
#include <hidapi/hidapi.h>

#include <atomic>
#include <cwchar>

#include "device/hid_backend.h"
#include "platform/clock.h"

namespace hid {
namespace {

// Device has no definition here: a handle is the hid_device pointer under another type, so it may
// only be cast back, never dereferenced as a Device.
hid_device* raw(Device* dev) { return reinterpret_cast<hid_device*>(dev); }

// The hidapi call runs first, as the argument for result. A failure empties the text, and the last
// element is terminated in either case, so a text that filled the buffer loses its final character
// instead of running on.
int copyString(int result, wchar_t* buf, std::size_t maxChars) {
    if (result != 0 && buf && maxChars > 0) buf[0] = L'\0';
    if (buf && maxChars > 0) buf[maxChars - 1] = L'\0';
    return result == 0 ? 0 : -1;
}

class HidapiBackend : public Backend {
public:
    int Init() override { return hid_init() == 0 ? 0 : -1; }

    Device* Open(unsigned short vendorId, unsigned short productId) override {
        return reinterpret_cast<Device*>(hid_open(vendorId, productId, nullptr));
    }

    int GetManufacturerString(Device* dev, wchar_t* buf, std::size_t maxChars) override {
        return copyString(hid_get_manufacturer_string(raw(dev), buf, maxChars), buf, maxChars);
    }
    int GetProductString(Device* dev, wchar_t* buf, std::size_t maxChars) override {
        return copyString(hid_get_product_string(raw(dev), buf, maxChars), buf, maxChars);
    }
    int GetSerialNumberString(Device* dev, wchar_t* buf, std::size_t maxChars) override {
        return copyString(hid_get_serial_number_string(raw(dev), buf, maxChars), buf, maxChars);
    }
    int GetIndexedString(Device* dev, int index, wchar_t* buf, std::size_t maxChars) override {
        return copyString(hid_get_indexed_string(raw(dev), index, buf, maxChars), buf, maxChars);
    }

    int SetNonblocking(Device* dev, int nonblock) override { return hid_set_nonblocking(raw(dev), nonblock); }

    int Write(Device* dev, const unsigned char* data, std::size_t length) override {
        return hid_write(raw(dev), data, length);
    }

    int ReadTimeout(Device* dev, unsigned char* data, std::size_t length, int timeoutMs) override {
        int ms = timeoutMs;
        if (timeoutMs > 0) {
            auto real = platform::CurrentClock().RealDuration(static_cast<DWORD>(timeoutMs));
            ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(real).count());
            // A wait that the clock shortens to less than 1 ms, say 0.5 ms, is truncated to 0,
            // which hidapi takes as a poll; 1 keeps it a wait. Requests of 0 and -1 skip the
            // conversion and keep their special meaning.
            if (ms == 0) ms = 1;
        }
        return hid_read_timeout(raw(dev), data, length, ms);
    }

    const wchar_t* Error(Device* dev) override {
        const wchar_t* e = hid_error(raw(dev));
        return e ? e : L"";
    }

    void Close(Device* dev) override { hid_close(raw(dev)); }
};

HidapiBackend& hidapiBackend() {
    // Built on first use, so CurrentBackend works even when called during static initialisation.
    static HidapiBackend backend;
    return backend;
}

// Not owned: an installed backend must outlive its use. Null selects hidapi.
std::atomic<Backend*> gBackend{nullptr};

}  // namespace

Backend& CurrentBackend() {
    Backend* b = gBackend.load(std::memory_order_acquire);
    return b ? *b : hidapiBackend();
}

// The release store pairs with the acquire load in CurrentBackend, so a thread that sees the
// pointer also sees the backend fully built. Handles already open stay with the backend that
// opened them.
void SetBackend(Backend* backend) { gBackend.store(backend, std::memory_order_release); }

}  // namespace hid
