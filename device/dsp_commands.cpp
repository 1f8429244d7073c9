// Command builders. Each is one DspDevice method over the helpers of dsp_device.h:
// SendImmediate for direct requests, SendNoReply for commands without a reply read, Submit
// for builders with the `immediate` argument. Each writes its own log line first.
#include "device/debug_log.h"
#include "device/dsp_device.h"

void DspDevice::PC_Connect(std::uint8_t on) {
    LogPrintfW(L"PC_Connect = %d\n", on);
    SendNoReply(MCMD_MCU, 0x1F, OP_SET, &on, 1);
}
