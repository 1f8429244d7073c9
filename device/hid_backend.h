// The seam between the device link and a HID implementation.
//
// It offers exactly the operations the device link uses of hidapi, with hidapi's
// contracts. Two backends sit behind it: the one on hidapi (hid_hidapi.cpp) and the
// virtual processor in sim/. Nothing above this header knows which one it holds.
#pragma once

#include <cstddef>

namespace hid {

// Opaque handle of an open device; owned by the backend, released by Close.
struct Device;

class Backend {
public:
    virtual ~Backend() = default;

    // Prepares the backend. Returns 0 on success, -1 on failure. Safe to call repeatedly.
    virtual int Init() = 0;

    // Opens the first device with this vendor and product id (no serial number).
    // Returns null on failure; Error(nullptr) then describes it.
    virtual Device* Open(unsigned short vendorId, unsigned short productId) = 0;

    // Copy a string descriptor into buf, at most maxChars wide characters including the
    // terminator, which is always written. Return 0 on success, -1 on failure (buf then
    // holds an empty text). Set the error text on failure.
    virtual int GetManufacturerString(Device* dev, wchar_t* buf, std::size_t maxChars) = 0;
    virtual int GetProductString(Device* dev, wchar_t* buf, std::size_t maxChars) = 0;
    virtual int GetSerialNumberString(Device* dev, wchar_t* buf, std::size_t maxChars) = 0;
    virtual int GetIndexedString(Device* dev, int index, wchar_t* buf, std::size_t maxChars) = 0;

    // 1 makes reads without a time-out return at once. Returns 0 on success, -1 on failure.
    virtual int SetNonblocking(Device* dev, int nonblock) = 0;

    // Writes one output report; data[0] is the report id (0). Returns the bytes written,
    // or -1 on failure (sets the error text).
    virtual int Write(Device* dev, const unsigned char* data, std::size_t length) = 0;

    // Reads one input report (without a report id) into data, at most length bytes,
    // waiting at most timeoutMs milliseconds of program time (platform/clock.h); -1 waits
    // without limit. Returns the bytes read, 0 when nothing came within the time-out, or
    // -1 on failure, e.g. when the device was unplugged (sets the error text).
    virtual int ReadTimeout(Device* dev, unsigned char* data, std::size_t length, int timeoutMs) = 0;

    // The last error of dev (or of Open when dev is null); never null. The text belongs to
    // the backend and stays valid until the next call on the same device.
    virtual const wchar_t* Error(Device* dev) = 0;

    // Closes dev and frees the handle. Must not run while another thread is inside a call
    // on the same handle; the device link ensures that.
    virtual void Close(Device* dev) = 0;
};

// The backend in use: hidapi unless another was installed.
Backend& CurrentBackend();

// Installs backend (nullptr restores hidapi). Called at start-up, before any device is
// opened, and by tests.
void SetBackend(Backend* backend);

}  // namespace hid
