// The virtual VL42.10: the device side of the HID protocol behind the HID seam, with fault
// injection, so that every behaviour of the device link can be tested without a processor
// and the program can be run against it (VL42_SIMULATOR).
//
// It is written from the protocol alone: it parses the frames of the output reports it
// receives, answers with 64-byte input reports, and records everything it received so a
// test can check the traffic as well as the outcome.
//
// Behind the USB side sits the processor itself (processor_model.h): its whole state
// (processor_state.h), which every setting changes and every query answers from, the ten
// stored scenes, the factory reset, the calibration run and the boot loader (boot_loader.h).
// Every setting is acknowledged (READY, or NOT_READY when injected or malformed); the PC's
// announcement and the update finish commands get no answer; in boot mode only the
// handshake (answered with 0xF0) and the update commands are answered.
//
// Thread safety: every method may be called from any thread. At most one device handle is
// open at a time, as with the real processor; a handle that failed because the processor
// left the bus does not count.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/hid_backend.h"
#include "platform/win_types.h"
#include "sim/boot_loader.h"
#include "sim/processor_state.h"
#include "sim/sim_frames.h"

namespace sim {

class VirtualProcessor : public hid::Backend {
public:
    VirtualProcessor();
    ~VirtualProcessor() override;

    // --- hid::Backend (the seam's contracts) ---
    int Init() override;
    hid::Device* Open(unsigned short vendorId, unsigned short productId) override;
    int GetManufacturerString(hid::Device* dev, wchar_t* buf, std::size_t maxChars) override;
    int GetProductString(hid::Device* dev, wchar_t* buf, std::size_t maxChars) override;
    int GetSerialNumberString(hid::Device* dev, wchar_t* buf, std::size_t maxChars) override;
    int GetIndexedString(hid::Device* dev, int index, wchar_t* buf, std::size_t maxChars) override;
    int SetNonblocking(hid::Device* dev, int nonblock) override;
    int Write(hid::Device* dev, const unsigned char* data, std::size_t length) override;
    int ReadTimeout(hid::Device* dev, unsigned char* data, std::size_t length, int timeoutMs) override;
    const wchar_t* Error(hid::Device* dev) override;
    void Close(hid::Device* dev) override;

    // --- fault injection; each lasts until it has acted or is cleared ---
    void SetRefuseOpen(bool refuse);            // Open fails while set
    void SetFailingStrings(int count);          // the first `count` of the four string reads fail
                                                // (in the order manufacturer, product, serial, indexed 1)
    void DropNextReplies(int count);            // the next `count` replies are never sent
    void DelayNextReply(DWORD ms);              // the next reply becomes readable ms (program time) late
    void SplitNextReply();                      // the next reply frame is spread over two input reports
    void CorruptNextReply();                    // the next reply frame carries a wrong checksum
    void PrefixNextReply(std::vector<std::uint8_t> stray);  // stray bytes before the next reply frame
    void SendUnasked(std::uint8_t group, std::vector<std::uint8_t> body);  // a frame nobody asked for,
                                                // readable at once (body = sub-command, op type, values)
    void UnplugNow();                           // the open handle fails from now on; Open fails
    void UnplugAfterReports(int count);         // unplug after `count` more output reports
    // The `count`-th output report from now is taken and answered, but its write does not
    // return until Release() (or its handle fails): the program's sender waits there, with
    // the reply ready, for as long as a test needs. Holding() tells that a write waits now.
    void HoldAfterReports(int count);
    void Release();
    bool Holding() const;
    void Replug();                              // the device can be opened again
    void ReplyNotReady(int count);              // the next `count` acknowledgements say NOT_READY
    void ClearFaults();

    // Modelled USB latency: each report, in either direction, takes this long (program time).
    void SetUsbIntervalMs(DWORD ms);

    // --- what the program sent ---
    std::vector<std::vector<std::uint8_t>> ReceivedReports() const;  // every output report, 65 bytes
    std::vector<ReceivedFrame> ReceivedFrames() const;               // every good frame in them
    std::size_t RepliesSent() const;                                 // input reports delivered
    // The time-outs (ms) of the reads that ran out with no report in, in order (reads that
    // only looked, with a time-out of 0, are left out).
    std::vector<int> ExpiredReadTimeouts() const;
    std::size_t HandlesOpened() const;  // handles opened, the opens that succeeded
    void ClearRecording();

    // --- the processor's state, for tests to read and set directly ---
    ProcessorState State() const;                                    // a copy, taken under the lock
    void SetState(const ProcessorState& state);
    void EditState(const std::function<void(ProcessorState&)>& edit);  // runs under the lock
    void FactoryReset();                                             // a processor fresh from the factory

    // --- restarts and the boot loader ---
    // How long a restart keeps the processor off the bus (program time; 2000 ms by default).
    // It restarts after the update-mode command (into its boot loader), after a finished
    // MCU update, the restart command and the factory reset.
    void SetRestartMs(DWORD ms);
    // The versions a successful update brings (MCU 1.6, flash 1.6.0.0, boot loader 2 by default).
    void SetUpdateVersions(std::uint8_t mcuMain, std::uint8_t mcuSlave, std::array<std::uint8_t, 4> flash,
                           std::uint8_t bootloader);
    // Whether the boot loader tests the image checksum of the header (on by default).
    void SetVerifyImageChecksum(bool verify);
    LoaderStatus UpdateStatus() const;
    UpdateKind UpdateKindNow() const;
    std::string UpdateFailure() const;                 // why the boot loader failed, if it did
    std::vector<ReceivedBlock> UpdateBlocks() const;   // blocks of the last update, in order
    std::vector<std::uint8_t> UpdatedImage() const;    // the image they made up

    // Told, in order, each time the processor leaves the bus (unplug, restart: false) and
    // comes back (Replug, the end of a restart: true), like the system's device notices.
    // Called on a thread of the processor's own, outside its lock, so the listener may call
    // back into it; setting a listener starts that thread, the destructor joins it.
    void SetPlugListener(std::function<void(bool pluggedIn)> listener);

    bool IsOpenNow() const;  // a handle is open
    bool IsPluggedIn() const;
    int WaitingReads() const;  // reads blocked inside ReadTimeout right now

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

// The processor the program uses when VL42_SIMULATOR is set in the environment (the entry
// function installs it as the HID backend before anything opens a device).
VirtualProcessor& SharedProcessor();

}  // namespace sim
