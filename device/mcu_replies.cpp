// Decoders of the scene replies (group 2), the microcontroller replies (group 3) and the
// karaoke replies (group 7). They post scene names, the scene-valid mask, the scene save
// and delete acknowledgements, the handshake, versions, the password, the power-off delay
// and the karaoke values, and move the firmware-update state on the acknowledgements the
// update engine waits for. They run on the reading thread under the link lock and never
// send.
#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>

#include "device/debug_log.h"
#include "device/dsp_device.h"
#include "device/mcu_records.h"
#include "device/reply_helpers.h"

namespace {

using reply::Body;
using reply::DropReply;
using reply::NewRecord;
using reply::PostRecord;

constexpr std::uint8_t kLastScene = 10;   // stored scenes are 1 to 10; 0 is the live configuration
// Third byte of a handshake from a device that is running its boot loader; OnMcuResponse looks for
// it before it expects any version bytes.
constexpr std::uint8_t kBootModeMark = 0xF0;

// Appends "0x%02x, " for each of the 16 name bytes; signedBytes prints them as signed
// characters (0xff becomes 0xffffffff).
void AppendNameBytes(std::wstring& line, const std::uint8_t* name, bool signedBytes) {
    // The longest item, a sign-extended byte such as "0xffffffff, ", takes 12 characters and the
    // terminator, so 16 are enough.
    wchar_t item[16];
    for (int i = 0; i < kSceneNameBytes; ++i) {
        // The cast to a signed 8-bit value has to come first, since it is what makes the widening
        // extend the sign: 0xE9 becomes -23 and prints as 0xffffffe9, while the other branch
        // prints 0xe9.
        const unsigned v = signedBytes ? static_cast<unsigned>(static_cast<int>(static_cast<std::int8_t>(name[i])))
                                       : name[i];
        std::swprintf(item, 16, L"0x%02x, ", v);
        line += item;
    }
}

}  // namespace

// --- group 2 ---

void DspDevice::OnSceneResponse(std::uint8_t len, const std::uint8_t* body) {
    const Body b(len, body);
    const std::uint8_t sub = b[0];
    const std::uint8_t op = b[1];

    // Checked once here so that the acknowledgement cases below can use b[2] as a received code.
    // The load and naming acknowledgements are left out because no case reads them.
    if (op == OP_ACK &&
        (sub == SCENE_SUB_FLASH_UPG_START || sub == SCENE_SUB_FLASH_UPG_DATA || sub == SCENE_SUB_FLASH_UPG_FINISH ||
         sub == SCENE_SUB_SAVE || sub == SCENE_SUB_DELETE) &&
        !b.Has(3)) {
        DropReply(MCMD_SCENE, b, L"no acknowledgement code");
        return;
    }
    switch (sub) {
    case SCENE_SUB_FLASH_UPG_START:
        if (op != OP_ACK) return;
        // Ready counts only while the update is at UPG_START, so a repeated or late
        // acknowledgement cannot push a later state back to sending. Not ready is taken in any
        // state and ends the update.
        if (b[2] == ACK_READY && sys_upg_status.load() == UPG_START) {
            LogTimeStamp();
            LogPrintfW(L"FLASH UPG_START: ACK_READY\n\n");
            sys_upg_status.store(UPG_SEND_BIN_DATA);
        } else if (b[2] == ACK_NOT_READY) {
            LogPrintfW(L"FLASH UPG_START: ACK_NOT_READY\n\n");
            sys_upg_status.store(UPG_FAIL);
        }
        return;
    case SCENE_SUB_FLASH_UPG_DATA:
        // Outside the wait for a block's acknowledgement the reply is ignored, so a stray one
        // cannot release the next block early.
        if (op != OP_ACK || sys_upg_status.load() != UPG_WAITING_BIN_DATA_ACK) return;
        if (b[2] == ACK_READY) {
            LogTimeStamp();
            LogPrintfW(L"UPG_WAITING_BIN_DATA_ACK: ACK_READY\n\n");
            // Lets the engine send the next block. With a not-ready code the state stays at
            // UPG_WAITING_BIN_DATA_ACK, and a later ready acknowledgement still gets through the
            // check above.
            sys_upg_status.store(UPG_SEND_BIN_DATA);
        } else if (b[2] == ACK_NOT_READY) {
            LogTimeStamp();
            LogPrintfW(L"!!!!! NOT_READY !!!!!!\n\n");
            mUpgStep.store(1);  // the engine reads another acknowledgement without sending again
        }
        return;
    case SCENE_SUB_FLASH_UPG_FINISH:
        // The last acknowledgement is only logged; sys_upg_status keeps UPG_FINISH.
        if (op == OP_ACK && b[2] == ACK_READY && sys_upg_status.load() == UPG_FINISH) {
            LogTimeStamp();
            LogPrintfW(L"UPG_FINISH: ACK_READY\n");
        }
        return;
    case SCENE_SUB_SAVE:
    case SCENE_SUB_DELETE: {
        // A refused save or deletion ends here without a message, so the scene window must not
        // count on hearing of it.
        if (op != OP_ACK || b[2] != ACK_READY) return;
        if (!b.Has(4) || b[3] > kLastScene) {
            DropReply(MCMD_SCENE, b, L"no scene or scene out of range");
            return;
        }
        // Here wParam is the scene number and lParam is 0, whereas the WM_SCENE_VALUE messages to
        // the main window carry the sub-command in wParam. The meaning of wParam therefore depends
        // on the receiving window.
        PostMessage(mSceneWnd.load(), sub == SCENE_SUB_SAVE ? WM_SCENE_VALUE : WM_SCENE_DELETE_ACK, b[3], 0);
        return;
    }
    case SCENE_SUB_NAME: {
        if (op != OP_DATA) return;
        // A name reply needs 19 bytes: sub-command, operation, scene and the full 16 name bytes.
        // Scene 0 is refused because index is the scene number minus one and would become -1.
        if (!b.Has(3 + kSceneNameBytes) || b[2] < 1 || b[2] > kLastScene) {
            DropReply(MCMD_SCENE, b, L"short name or scene out of range");
            return;
        }
        auto record = NewRecord<SceneNameRecord>();
        record->index = b[2] - 1;
        // Stays true only if all 16 bytes are 0xFF, the pattern of a scene without a name; a
        // single other byte makes it a real name, kept as received.
        bool erased = true;
        for (int i = 0; i < kSceneNameBytes; ++i) {
            record->name[i] = b[3 + static_cast<std::size_t>(i)];
            if (record->name[i] != 0xFF) erased = false;
        }
        wchar_t head[48];
        std::swprintf(head, 48, L"scene_name->index(%d), name -->> ", record->index);
        std::wstring line = head;
        AppendNameBytes(line, record->name, true);
        line += L"\n m_payload: ";
        AppendNameBytes(line, record->name, false);
        LogPrintfW(L"%ls\n", line.c_str());
        // Done after the logging, so that the log shows the bytes as received while the window
        // gets an all-zero name.
        if (erased) std::fill(std::begin(record->name), std::end(record->name), std::uint8_t{0});  // no name
        PostRecord(mMainWnd.load(), WM_SCENE_VALUE, SCENE_SUB_NAME, std::move(record));
        return;
    }
    case SCENE_SUB_CURRENT:
        if (op != OP_DATA) return;
        // Unlike a name reply, scene 0 is valid here: the live configuration can be the current
        // one.
        if (!b.Has(3) || b[2] > kLastScene) {
            DropReply(MCMD_SCENE, b, L"no scene or scene out of range");
            return;
        }
        LogPrintfW(L"current scene id = %d, ", b[2]);
        PostMessage(mMainWnd.load(), WM_SCENE_VALUE, SCENE_SUB_CURRENT, b[2]);
        return;
    case SCENE_SUB_VALID: {
        if (op != OP_DATA) return;
        if (!b.Has(4)) {
            DropReply(MCMD_SCENE, b, L"short mask");
            return;
        }
        auto record = NewRecord<SceneValidRecord>();
        // Scenes 1 and 3 stored and no others give the mask 0x0005. The value is 16 bits wide on
        // the wire, so the upper half of the record's mask is zero.
        record->mask = b.U16(2);
        LogPrintfW(L"current scene id = %d, ", static_cast<int>(record->mask));
        PostRecord(mMainWnd.load(), WM_SCENE_VALUE, SCENE_SUB_VALID, std::move(record));
        return;
    }
    default:
        return;  // the load acknowledgement and the naming acknowledgement among them
    }
}

// --- group 3 ---

void DspDevice::OnMcuResponse(std::uint8_t len, const std::uint8_t* body) {
    const Body b(len, body);
    const std::uint8_t op = b[1];
    // The boot-loader update's sub-commands are decoded as their MCU twins.
    std::uint8_t sub = b[0];
    // Shifts the boot-loader range onto the MCU range, keeping the distance from its first
    // sub-command: the one right after MCU_SUB_BL_ENTER_UPG_MODE becomes the one right after
    // MCU_SUB_ENTER_UPG_MODE. This works only while both ranges list their steps in the same order
    // and spacing.
    if (sub >= MCU_SUB_BL_ENTER_UPG_MODE && sub <= MCU_SUB_BL_UPG_FINISH)
        sub = static_cast<std::uint8_t>(sub - MCU_SUB_BL_ENTER_UPG_MODE + MCU_SUB_ENTER_UPG_MODE);

    // Placed after the translation so that one test covers the acknowledgements of both updates.
    if (op == OP_ACK && sub >= MCU_SUB_ENTER_UPG_MODE && sub <= MCU_SUB_UPG_FINISH && !b.Has(3)) {
        DropReply(MCMD_MCU, b, L"no acknowledgement code");
        return;
    }
    switch (sub) {
    case MCU_SUB_ENTER_UPG_MODE:
        // Accepted from any state, since this is the step that begins an update. Another code
        // leaves the state unchanged, so the wait for UPG_START is not ended from here.
        if (op == OP_ACK && b[2] == ACK_READY) sys_upg_status.store(UPG_START);
        return;
    case MCU_SUB_UPG_START:
        if (op != OP_ACK) return;
        // There is no check of the current state, and every code other than ACK_READY counts as a
        // failure, where the DSP-flash start reacts to ACK_NOT_READY alone.
        if (b[2] == ACK_READY) {
            LogTimeStamp();
            LogPrintfW(L"MCU_UPG_START: ACK_READY\n\n");
            sys_upg_status.store(UPG_SEND_BIN_DATA);
        } else {
            LogPrintfW(L"MCU_UPG_START: ACK_NOT_READY\n\n");
            sys_upg_status.store(UPG_FAIL);
        }
        return;
    case MCU_SUB_UPG_DATA:
        if (op != OP_ACK || sys_upg_status.load() != UPG_WAITING_BIN_DATA_ACK) return;
        if (b[2] == ACK_READY) {
            LogTimeStamp();
            LogPrintfW(L"MCU UPG_WAITING_BIN_DATA_ACK: ACK_READY\n\n");
            sys_upg_status.store(UPG_SEND_BIN_DATA);
        } else if (b[2] == ACK_NOT_READY) {
            LogTimeStamp();
            LogPrintfW(L"MCU !!!!! NOT_READY !!!!!!\n\n");
            // Has the same effect as in the DSP-flash update: the engine waits for another
            // acknowledgement of the block it has already sent.
            mUpgStep.store(1);
        }
        return;
    case MCU_SUB_UPG_FINISH:
        if (op == OP_ACK && b[2] == ACK_READY && sys_upg_status.load() == UPG_FINISH) {
            LogTimeStamp();
            LogPrintfW(L"MCU UPG_FINISH: ACK_READY\n\n");
        }
        return;
    case MCU_SUB_HANDSHAKE:
        LogPrintfW(L"\nMCU_HANDSHAKE\n");
        if (op != OP_DATA) return;
        // Tested before the length check below because a boot-mode reply may have as few as three
        // bytes and would otherwise be dropped as short. mModel keeps its earlier value in this
        // case.
        if (b.Has(3) && b[2] == kBootModeMark) {
            mcu_is_normal_mode.store(0);
            mHandshakes.fetch_add(1);
            PostMessage(mMainWnd.load(), WM_DEVICE_STATUS_ABNORMAL, 0, 0);
            return;
        }
        if (!b.Has(6)) {
            DropReply(MCMD_MCU, b, L"short handshake");
            return;
        }
        {
            // The mode and the model are stored before the counter rises and the record is posted,
            // so whoever reacts to either finds them up to date.
            mcu_is_normal_mode.store(1);
            mModel.store(b[3]);
            mHandshakes.fetch_add(1);
            // The braces around this part end the record's scope before the next case label; C++
            // does not allow a jump past its initialisation.
            auto record = NewRecord<McuHandshakeRecord>();
            record->model = b[3];
            record->mainVersion = b[4];
            record->slaveVersion = b[5];
            LogPrintfW(L"model = %d, master verion = %d, slave verion = %d\n", record->model, record->mainVersion,
                       record->slaveVersion);
            PostRecord(mMainWnd.load(), WM_MCU_VALUE, MCU_SUB_HANDSHAKE, std::move(record));
        }
        return;
    case MCU_SUB_FLASH_VERSION: {
        LogPrintfW(L"MCU_GET_DSPFLASH_VER\n");
        if (op != OP_DATA) return;
        if (!b.Has(6)) {
            DropReply(MCMD_MCU, b, L"short version");
            return;
        }
        auto record = NewRecord<McuFlashVersionRecord>();
        // Each number is one byte, 0 to 255, widened to an int. The log joins them with at least
        // two digits each: 1, 2, 0, 15 shows as 01020015.
        for (int i = 0; i < 4; ++i) record->version[i] = b[2 + static_cast<std::size_t>(i)];
        LogPrintfW(L"flashver = %02d%02d%02d%02d\n", record->version[0], record->version[1], record->version[2],
                   record->version[3]);
        PostRecord(mMainWnd.load(), WM_MCU_VALUE, MCU_SUB_FLASH_VERSION, std::move(record));
        return;
    }
    case MCU_SUB_BOOTLOADER_VERSION:
        if (op != OP_DATA) return;
        if (!b.Has(3)) {
            DropReply(MCMD_MCU, b, L"short version");
            return;
        }
        // Kept in the device object rather than posted; a short or non-data reply leaves the
        // earlier version in place.
        mBootloaderVersion.store(b[2]);
        return;
    case MCU_SUB_PASSWORD: {  // neither the password nor its note reaches the log
        if (op != OP_DATA) return;
        const std::size_t n = b[2];
        const std::size_t m = b[3 + n];
        // The layout depends on its own lengths, so the tests go from the password length to the
        // note length to the end of the note. With n = 4 and m = 6 the note's length is b[7], the
        // note starts at b[8], and 14 bytes are needed.
        if (!b.Has(3) || !b.Has(4 + n) || !b.Has(4 + n + m)) {
            DropReply(MCMD_MCU, b, L"password and note beyond the reply");
            return;
        }
        auto record = NewRecord<McuPasswordRecord>();
        // A password longer than its slot is cut, not refused: 15 bytes keep the first 12. The
        // note is still found through n, the length on the wire, because the cut length would
        // point into the password.
        record->len = static_cast<std::int32_t>(n < kPasswordBytes ? n : kPasswordBytes);
        for (int i = 0; i < record->len; ++i) record->pwd[i] = b[3 + static_cast<std::size_t>(i)];
        record->remark_len = static_cast<std::int32_t>(m < kPasswordRemarkBytes ? m : kPasswordRemarkBytes);
        for (int i = 0; i < record->remark_len; ++i) record->remark[i] = b[4 + n + static_cast<std::size_t>(i)];
        PostRecord(mMainWnd.load(), WM_MCU_VALUE, MCU_SUB_PASSWORD, std::move(record));
        return;
    }
    case MCU_SUB_41: {
        if (op != OP_DATA) return;
        // The count is cut to 16 before the length test, so a reply that announces 20 bytes passes
        // with 19 in all: three header bytes and the 16 that are kept.
        const std::size_t count = b[2] < kMcuBytesMax ? b[2] : kMcuBytesMax;
        if (!b.Has(3) || !b.Has(3 + count)) {
            DropReply(MCMD_MCU, b, L"bytes beyond the reply");
            return;
        }
        auto record = NewRecord<McuBytesRecord>();
        record->count = static_cast<std::uint8_t>(count);
        for (std::size_t i = 0; i < count; ++i) record->bytes[i] = b[3 + i];
        PostRecord(mMainWnd.load(), WM_MCU_VALUE, MCU_SUB_41, std::move(record));
        return;
    }
    case MCU_SUB_INIT:
        LogPrintfW(L"MCU INIT\n");
        return;
    case MCU_SUB_POWER_OFF_TIME:
        if (op != OP_DATA) return;
        if (!b.Has(4)) {
            DropReply(MCMD_MCU, b, L"short delay");
            return;
        }
        // The delay fits in lParam, so there is no record and the window has nothing to free.
        PostMessage(mMainWnd.load(), WM_MCU_VALUE, MCU_SUB_POWER_OFF_TIME, b.U16(2));
        return;
    default:
        return;  // the PC announcement, the reboot and the factory reset among them
    }
}

// --- group 7 ---

void DspDevice::OnKtvResponse(std::uint8_t len, const std::uint8_t* body) {
    const Body b(len, body);
    const std::uint8_t sub = b[0];
    // Acknowledgements of the karaoke setters end here; only data replies are posted.
    if (sub < KTV_SUB_FIRST || sub > KTV_SUB_LAST || b[1] != OP_DATA) return;
    if (!b.Has(sub == KTV_SUB_ECHO_DELAY ? 4 : 3)) {
        DropReply(MCMD_KTV, b, L"short value");
        return;
    }
    // Indexed by the distance from KTV_SUB_FIRST, so the rows must keep the order of the
    // sub-commands. The table has no rows for the bass and treble gains, which therefore need
    // cases of their own.
    static const wchar_t* const kLines[] = {
        L"KTV MIC VOL OP=0x%x, scene=%d, src = %d, mic vol=%d\n",
        L"KTV MUSIC_VOL OP=0x%x, scene=%d, src = %d, music vol=%d\n",
        L"KTV HOWLING OP=0x%x, scene=%d, src = %d, howling=%d\n",
        L"KTV ECHO LEVEL OP=0x%x, scene=%d, src = %d, level=%d\n",
        L"KTV ECHO_DELAY OP=0x%x, scene=%d, src = %d, delay=%d\n",
        L"KTV REVERB_LEVEL OP=0x%x, scene=%d, src = %d, REVERB_LEVEL=%d\n",
        L"KTV REVERB_TIME OP=0x%x, scene=%d, src = %d, time=%d\n",
        L"KTV VOICE_CHANGER OP=0x%x, scene=%d, src = %d, voice=%d\n",
    };
    // Holds for the sub-commands with one unsigned byte, 0 to 255; the cases for the echo delay
    // and the two gains replace it.
    LPARAM value = b[2];
    switch (sub) {
    case KTV_SUB_ECHO_DELAY:
        value = b.U16(2);
        LogPrintfW(kLines[KTV_SUB_ECHO_DELAY - KTV_SUB_FIRST], b[1], b[2], b[3], b[5]);
        break;
    case KTV_SUB_BASS_GAIN:
        // LPARAM is a signed type, so a negative gain stays negative in the message; the window
        // has to read it as signed too.
        value = b.Signed(2);
        LogPrintfW(L"KTV_BASS_GAIN  low freq gain=%d\n", static_cast<int>(value));
        break;
    case KTV_SUB_TREBLE_GAIN:
        value = b.Signed(2);
        LogPrintfW(L"KTV_TREBLE_GAIN treble gain=%d\n", static_cast<int>(value));
        break;
    default:
        LogPrintfW(kLines[sub - KTV_SUB_FIRST], b[1], b[2], b[3], b[4]);
        break;
    }
    PostMessage(mMainWnd.load(), WM_KTV_VALUE, sub, value);
}
