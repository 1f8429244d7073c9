// The tests' peer of DspDevice: the builder helpers, the receive ring and parser, the queue
// and the update engine's state, which the program itself keeps private. Free of the test
// framework, so the benchmarks use it too.
#pragma once

#include "device/dsp_device.h"

namespace link_test {

class TestDevice : public DspDevice {
public:
    // builder helpers
    using DspDevice::Enqueue;
    using DspDevice::LockLink;
    using DspDevice::MakePayload;
    using DspDevice::SendImmediate;
    using DspDevice::SendNoReply;
    using DspDevice::Submit;

    // receive ring, parser and decoders
    using DspDevice::DispatchFrame;
    using DspDevice::OnIrcResponse;
    using DspDevice::ParseRxByte;
    using DspDevice::PushRxByte;
    using DspDevice::mBytesRead;
    using DspDevice::mInReport;
    using DspDevice::mReadBusy;
    using DspDevice::mRxFrame;
    using DspDevice::mRxRing;
    using DspDevice::mRxWriteIndex;

    // queue
    using DspDevice::mCmdQueue;

    // update engine and image files
    using DspDevice::mBootloaderVersion;
    using DspDevice::mDspDataLen;
    using DspDevice::mDspImage;
    using DspDevice::mFileKind;
    using DspDevice::mFileModel;
    using DspDevice::mMcuDataLen;
    using DspDevice::mMcuHeader;
    using DspDevice::mMcuImage;
    using DspDevice::mMcuRemaining;
    using DspDevice::mMergedBuf;
    using DspDevice::mUpgFile;
    using DspDevice::mUpgStep;
    using DspDevice::mUpgType;
};

}  // namespace link_test
