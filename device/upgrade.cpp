// The firmware update engine: UpgradeStart loads the image, puts the device into update
// mode (reconnecting when it restarts into its boot loader) and sends the start command;
// the caller's worker then calls UpgradeStep until it returns UPG_STEP_DONE (101) or
// UPG_STEP_FAILED (255).
//
// MCU and boot-loader images go in 36-byte packets (offset, 32 data bytes) from the end of
// the image toward its start, the first block carrying the partial tail; DSP-flash images
// go in blocks of up to 50 bytes from the start toward the end. Every block is
// acknowledged; the acknowledgements are decoded inside the reads (OnMcuResponse,
// OnSceneResponse), which move sys_upg_status and mUpgStep.
//
// Nothing here waits without a bound: every read has a time-out on the program clock, a
// block, the enter-mode and the start command each give the device kUpgAckTimeoutMs to
// answer, and a read that fails at once (the device has gone) ends the update. An answer
// that came in time is taken even when the worker gets to read it only after the time-out
// (a loaded machine): the time-out ends a wait only when nothing is waiting.
#include <cerrno>
#include <cstring>
#include <string>

#include "device/debug_log.h"
#include "device/dsp_device.h"
#include "device/firmware_image.h"
#include "platform/clock.h"

namespace {

constexpr std::uint32_t kMcuBlockBytes = 32;
constexpr std::uint8_t kMcuPacketBytes = 36;     // offset and 32 data bytes
constexpr std::uint32_t kFlashBlockBytes = 50;

void PutU32Be(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

// A read that returned nothing well before its time-out failed: the device has gone.
bool FailedEarly(DWORD tookMs, DWORD timeoutMs) { return tookMs * 2 < timeoutMs; }

}  // namespace

// --- helpers ---

std::uint8_t DspDevice::UpgradeProgress() const {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    if (IsMcuUpgrade() || IsBootloaderUpgrade()) {
        total = mMcuDataLen;
        done = mMcuRemaining <= mMcuDataLen ? mMcuDataLen - mMcuRemaining : 0;
    } else {
        total = mDspDataLen;
        done = mDspSent < mDspDataLen ? mDspSent : mDspDataLen;
    }
    if (total == 0) return 100;
    return static_cast<std::uint8_t>(done * 100 / total);
}

void DspDevice::UpgReleaseImages() {
    mMcuImage.reset();
    mDspImage.reset();
    mMergedBuf.reset();
    mMcuDataLen = 0;
    mDspDataLen = 0;
    mMcuRemaining = 0;
    mDspSent = 0;
    if (mUpgFile) {
        std::fclose(mUpgFile);
        mUpgFile = nullptr;
    }
}

void DspDevice::UpgResetReceive() {
    auto lock = LockLink();
    mRxWriteIndex = 0;
    mRxReadIndex = 0;
    mRxFrame.state = 0;  // a frame cut off before the reconnect never completes
}

std::uint8_t DspDevice::UpgFail() {
    sys_upg_status.store(UPG_FAIL);
    mUpgStep.store(3);
    return UpgradeProgress();
}

bool DspDevice::UpgReportHasAck(std::uint8_t group, std::uint8_t subcmd, std::uint8_t& code) const {
    const int n = mBytesRead.load();
    if (n <= 0) return false;
    const std::size_t count = static_cast<std::size_t>(n) < frame::kInReportSize ? static_cast<std::size_t>(n)
                                                                                   : frame::kInReportSize;
    std::uint8_t state = 0, len = 0, frameGroup = 0;
    std::uint8_t body[frame::kMaxBody] = {};
    bool found = false;
    for (std::size_t i = 0; i < count; ++i) {
        frame::StepResult result;
        state = frame::ParseFrameByte(state, mInReport[i], len, frameGroup, body, result);
        if (result == frame::StepResult::Frame && len >= 4 && frameGroup == group && body[0] == subcmd &&
            body[1] == OP_ACK) {
            code = body[2];
            found = true;
        }
    }
    return found;
}

template <class Done>
bool DspDevice::UpgAwait(std::uint8_t group, std::uint8_t subcmd, DWORD start, DWORD timeoutMs, Done done) {
    for (;;) {
        std::uint8_t code = 0;
        if (UpgReportHasAck(group, subcmd, code)) {
            if (code == ACK_NOT_READY) return false;
            if (code == ACK_READY) return true;
        }
        if (done()) return true;
        if (!IsOpen()) return true;
        // Once the time is up, what the device has already sent is still read (a read
        // with time-out 0 does not wait); the wait ends at the first read that finds nothing.
        const DWORD waited = GetTickCount() - start;
        const bool late = waited >= timeoutMs;
        const DWORD remaining = late ? 0 : timeoutMs - waited;
        const DWORD before = GetTickCount();
        if (!ReadHIDData(mInReport.get(), remaining) && (late || FailedEarly(GetTickCount() - before, remaining)))
            return true;
    }
}

bool DspDevice::UpgSendEnterMode(bool bootloader) {
    const std::uint8_t sub = bootloader ? MCU_SUB_BL_ENTER_UPG_MODE : MCU_SUB_ENTER_UPG_MODE;
    const DWORD start = GetTickCount();
    if (bootloader)
        MCU_BL_Enter_Upg_Mode();
    else
        MCU_Enter_Upg_Mode();
    // An MCU or boot-loader update waits for the state the acknowledgement sets; a
    // DSP-flash update is in UPG_START from its parse and waits for the answer itself.
    const bool flash = !bootloader && !IsMcuUpgrade();
    const bool ready = UpgAwait(MCMD_MCU, sub, start, kUpgAckTimeoutMs,
                                [this, flash] { return !flash && sys_upg_status.load() == UPG_START; });
    if (!ready) LogPrintfW(L"enter upgrade mode: ACK_NOT_READY\n");
    return ready;
}

std::int32_t DspDevice::UpgSendStart(std::uint8_t group, std::uint8_t subcmd, const std::uint8_t* header) {
    const DWORD start = GetTickCount();
    if (group == MCMD_SCENE)
        Flash_Upg_Start_Ctrl(header[0], header[1], header[2], header[3]);
    else if (subcmd == MCU_SUB_BL_UPG_START)
        MCU_BL_Upg_Start_Ctrl(header[0], header[1], header[2], header[3]);
    else
        MCU_Upg_Start_Ctrl(header[0], header[1], header[2], header[3]);
    UpgAwait(group, subcmd, start, kUpgAckTimeoutMs, [this] { return sys_upg_status.load() != UPG_START; });
    const std::int32_t state = sys_upg_status.load();
    if (state == UPG_SEND_BIN_DATA) {
        mUpgStep.store(0);
        return UPG_RESULT_OK;
    }
    if (state == UPG_START) LogPrintfW(L"upgrade start not acknowledged\n");
    return UPG_RESULT_NOT_READY;
}

// --- start ---

std::int32_t DspDevice::StartMcuUpgrade() { return UpgSendStart(MCMD_MCU, MCU_SUB_UPG_START, mMcuHeader); }

std::int32_t DspDevice::StartBootloaderUpgrade() {
    const std::int32_t result = UpgSendStart(MCMD_MCU, MCU_SUB_BL_UPG_START, mMcuHeader);
    if (result != UPG_RESULT_OK) sys_upg_status.store(UPG_FAIL);  // the next step ends the update
    return result;
}

std::int32_t DspDevice::StartFlashUpgrade() { return UpgSendStart(MCMD_SCENE, SCENE_SUB_FLASH_UPG_START, mDspHeader); }

std::int32_t DspDevice::UpgradeStart(const wchar_t* path) {
    const wchar_t* file = path ? path : L"";
    const fw::ImageName name = fw::ClassifyImageName(file);
    LogPrintfW(L"UpgradeStart filename\n");
    mUpgStep.store(0);
    auto refuse = [this](std::int32_t result) {
        UpgReleaseImages();
        sys_upg_status.store(UPG_IDLE);
        return result;
    };
    if (name == fw::ImageName::Invalid) return refuse(UPG_RESULT_BAD_IMAGE);

    mDspSent = 0;
    mMcuRemaining = 0;
    std::int32_t parsed = UPG_RESULT_OK;
    switch (name) {
    case fw::ImageName::Bootloader:
        parsed = MCUUpgBLParsingFile(file);
        break;
    case fw::ImageName::Flash:
        parsed = FlashUpgParsingFile(file);
        break;
    default:
        parsed = MCUUpgParsingFile(file);
        break;
    }
    if (parsed != UPG_RESULT_OK) return refuse(parsed);

    const bool bootloader = IsBootloaderUpgrade();
    if (!UpgSendEnterMode(bootloader) || sys_upg_status.load() != UPG_START) return refuse(UPG_RESULT_NOT_READY);

    // The device restarts into its boot loader: take it up again once it is back.
    if (mcu_is_normal_mode.load() == 1 && !bootloader) {
        CloseHIDDevice(false);
        Sleep(kUpgReopenWaitMs);
        for (int i = 0; i < kUpgReopenTries; ++i) {
            OpenHIDDevice();
            if (IsOpen()) break;
            Sleep(kUpgReopenPauseMs);
        }
    }
    mBootloaderVersion.store(0);
    if (!IsOpen()) return refuse(UPG_RESULT_NO_DEVICE);

    UpgResetReceive();
    if (bootloader) {
        StartBootloaderUpgrade();  // a refusal ends the update at the first step
    } else if (IsMcuUpgrade()) {
        if (StartMcuUpgrade() == UPG_RESULT_NOT_READY) return refuse(UPG_RESULT_NOT_READY);
    } else {
        if (StartFlashUpgrade() == UPG_RESULT_NOT_READY) return refuse(UPG_RESULT_NOT_READY);
    }
    return UPG_RESULT_OK;
}

// --- steps ---

std::uint8_t DspDevice::UpgStepReadAck() {
    if (!IsOpen()) return UpgFail();
    const DWORD now = GetTickCount();
    // Once the time is up, an acknowledgement the device has already sent is still read
    // (a read with time-out 0 does not wait); only a read that finds nothing fails the block.
    const DWORD waited = now - mUpgAckSince;
    const DWORD timeout = waited >= kUpgAckTimeoutMs ? 0 : kUpgAckTimeoutMs - waited;
    LogTimeStamp();
    LogPrintfW(L"begain to read data...\n");
    const bool got = ReadHIDData(mInReport.get(), timeout);
    LogTimeStamp();
    if (!got) {
        LogPrintfW(L"read data error! %d\n", errno);
        const DWORD took = GetTickCount() - now;
        if (FailedEarly(took, timeout)) {
            LogPrintfW(L"the device does not answer any more\n");
            return UpgFail();
        }
        if (GetTickCount() - mUpgAckSince >= kUpgAckTimeoutMs) {
            LogPrintfW(L"no acknowledgement within %u ms\n", static_cast<unsigned>(kUpgAckTimeoutMs));
            return UpgFail();
        }
        return UpgradeProgress();  // still step 2: the next call reads again
    }

    const int n = mBytesRead.load();
    LogPrintfW(L"has send out %d dtata... \n", n);
    LogPrintfW(L"data return from devices is:\n");
    std::wstring dump;
    for (int i = 0; i < n && i < static_cast<int>(frame::kInReportSize); ++i) {
        wchar_t item[8];
        std::swprintf(item, 8, L"%02X ", mInReport[static_cast<std::size_t>(i)]);
        dump += item;
    }
    dump += L"\n\r";
    LogPrintfW(L"%ls", dump.c_str());

    if (sys_upg_status.load() != UPG_WAITING_BIN_DATA_ACK)
        mUpgStep.store(0);
    else if (mUpgStep.load() == 1)
        mUpgAckSince = GetTickCount();  // NOT_READY: the device takes the block later
    return UpgradeProgress();
}

std::uint8_t DspDevice::UpgStepSendBlock() {
    std::memset(mUpgPacket, 0, sizeof mUpgPacket);
    if (IsMcuUpgrade() || IsBootloaderUpgrade()) {
        const bool bootloader = IsBootloaderUpgrade();
        if (!mMcuImage) return UpgFail();
        if (mMcuRemaining == 0) {
            if (!SendNoReply(MCMD_MCU, bootloader ? MCU_SUB_BL_UPG_FINISH : MCU_SUB_UPG_FINISH, OP_SET, nullptr, 0)) {
                LogPrintfW(L"upgrade finish command not sent\n");
                return UpgFail();
            }
            mUpgStep.store(3);
            sys_upg_status.store(UPG_FINISH);
            LogTimeStamp();
            LogPrintfW(bootloader ? L"upgrade mcu bootloader finished!\n" : L"upgrade mcu finished!\n");
            return UpgradeProgress();
        }
        if (!IsOpen()) return UpgFail();
        std::uint32_t size = kMcuBlockBytes;
        if (mMcuRemaining == mMcuDataLen && mMcuDataLen % kMcuBlockBytes != 0) size = mMcuDataLen % kMcuBlockBytes;
        if (size > mMcuRemaining) size = mMcuRemaining;
        mMcuRemaining -= size;
        const std::uint32_t offset = mMcuRemaining;
        PutU32Be(mUpgPacket, offset);
        std::memcpy(mUpgPacket + 4, mMcuImage.get() + offset, size);
        if (!SendNoReply(MCMD_MCU, bootloader ? MCU_SUB_BL_UPG_DATA : MCU_SUB_UPG_DATA, OP_SET, mUpgPacket,
                         kMcuPacketBytes)) {
            LogPrintfW(L"upgrade block at %u not sent\n", static_cast<unsigned>(offset));
            return UpgFail();
        }
    } else {
        if (!mDspImage) return UpgFail();
        if (mDspSent >= mDspDataLen) {
            if (!SendNoReply(MCMD_SCENE, SCENE_SUB_FLASH_UPG_FINISH, OP_SET, nullptr, 0)) {
                LogPrintfW(L"upgrade finish command not sent\n");
                return UpgFail();
            }
            mUpgStep.store(3);
            sys_upg_status.store(UPG_FINISH);
            LogTimeStamp();
            LogPrintfW(L"upgrade dsp finished!\n");
            return UpgradeProgress();
        }
        const std::uint32_t offset = mDspSent;
        const std::uint32_t left = mDspDataLen - mDspSent;
        const std::uint32_t count = left < kFlashBlockBytes ? left : kFlashBlockBytes;
        std::memcpy(mUpgPacket, mDspImage.get() + offset, count);
        mDspSent += count;
        LogTimeStamp();
        LogPrintfW(L"Total file len %ld; current read pos: %ld;  has read len %ld.\n", static_cast<long>(mDspDataLen),
                   static_cast<long>(count), static_cast<long>(mDspSent));
        if (!IsOpen()) return UpgFail();
        if (!Flash_Upg_Data_Ctrl(offset, mUpgPacket, static_cast<std::uint8_t>(count))) {
            LogPrintfW(L"upgrade block at %u not sent\n", static_cast<unsigned>(offset));
            return UpgFail();
        }
    }
    sys_upg_status.store(UPG_WAITING_BIN_DATA_ACK);
    mUpgStep.store(1);
    mUpgAckSince = GetTickCount();
    ParsePendingRxByte();
    return UpgradeProgress();
}

std::uint8_t DspDevice::UpgradeStep() {
    const std::int16_t step = mUpgStep.load();
    if (step == 1) {  // a pause: the acknowledgement is read on the next call
        mUpgStep.store(2);
        return UpgradeProgress();
    }
    if (step == 2) return UpgStepReadAck();

    const std::int32_t state = sys_upg_status.load();
    if (state == UPG_FINISH || state == UPG_FAIL) {
        if (!IsMcuUpgrade() && !IsBootloaderUpgrade()) {
            MCU_Reboot_Ctrl();  // the new DSP flash runs after a restart
        }
        UpgReleaseImages();
        const std::uint8_t result = state == UPG_FINISH ? UPG_STEP_DONE : UPG_STEP_FAILED;
        sys_upg_status.store(UPG_IDLE);
        mUpgStep.store(3);
        return result;
    }
    if (state == UPG_SEND_BIN_DATA) return UpgStepSendBlock();

    // Waiting for something: hand over a byte still in the ring, or read the block's
    // acknowledgement under its time-out; with nothing in hand, rest a moment.
    if (ParsePendingRxByte()) return UpgradeProgress();
    if (state == UPG_WAITING_BIN_DATA_ACK) {
        mUpgStep.store(2);
        return UpgradeProgress();
    }
    Sleep(kUpgIdleStepMs);
    return UpgradeProgress();
}
