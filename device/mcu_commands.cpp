// Builders of the scene commands (group 2: stored scenes, their names, the DSP-flash
// update), the microcontroller commands (group 3: handshake, versions, reboot, factory
// reset, power-off delay, password, MCU and boot-loader update) and the karaoke effects
// (group 7). The PC's arrival and departure (PC_Connect) is in dsp_commands.cpp.
//
// Direct builders return the read's result (true when a reply report arrived); those that
// send without reading return the send's result. A builder whose arguments would not fit
// one command report logs why and sends nothing.
#include <cstring>
#include <string>
#include <string_view>

#include "device/debug_log.h"
#include "device/dsp_device.h"
#include "platform/codepage.h"

namespace {

// Longest byte runs the commands carry (their payloads stay within one report).
constexpr std::uint8_t kMaxSceneNameLen = 28;      // scene, len, name
constexpr std::uint8_t kMaxSceneProfileLen = 53;   // scene, start u16, len, data
// With the five header bytes, offset and count, a full block makes a payload of 55 bytes; a full
// profile piece with its four header bytes makes 57. Both totals still fit the single length byte
// that the senders take.
constexpr std::uint8_t kMaxFlashBlock = 50;        // offset u32, count, data
// The limit is on the sum of the two runs, not on either alone; the two length bytes bring the
// payload to at most 40.
constexpr unsigned kMaxPasswordAndNote = 38;       // len, password, len, note

// Writes v high byte first, the order the wire uses for the 16-bit fields built here: 300 (0x012C)
// becomes 0x01, 0x2C. The caller provides room for two bytes at the given position.
void PutU16(std::uint8_t* at, std::uint16_t v) {
    at[0] = static_cast<std::uint8_t>(v >> 8);
    at[1] = static_cast<std::uint8_t>(v);
}

}  // namespace

// --- group 2: scenes and the DSP-flash update ---

bool DspDevice::Flash_Upg_Start_Ctrl(std::uint8_t h0, std::uint8_t h1, std::uint8_t h2, std::uint8_t h3) {
    // A ready acknowledgement moves the update on to sending data only if sys_upg_status is
    // already UPG_START when OnSceneResponse decodes it, so that state has to be set before this
    // request goes out. A not-ready code sets UPG_FAIL from any state.
    const std::uint8_t p[4] = {h0, h1, h2, h3};
    return SendImmediate(MCMD_SCENE, SCENE_SUB_FLASH_UPG_START, OP_SET, p, 4, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Flash_Upg_Data_Ctrl(std::uint32_t offset, const std::uint8_t* data, std::uint8_t count) {
    // The bound protects the fixed buffer below. An empty block is accepted, even with a null
    // pointer, and goes out as the five header bytes alone.
    if (count > kMaxFlashBlock || (count > 0 && !data)) {
        LogPrintfW(L"Flash_Upg_Data_Ctrl: block of %d bytes refused\n", count);
        return false;
    }
    std::uint8_t p[5 + kMaxFlashBlock] = {};
    // The offset travels high byte first: 0x00012345 is sent as 00 01 23 45.
    p[0] = static_cast<std::uint8_t>(offset >> 24);
    p[1] = static_cast<std::uint8_t>(offset >> 16);
    p[2] = static_cast<std::uint8_t>(offset >> 8);
    p[3] = static_cast<std::uint8_t>(offset);
    p[4] = count;
    if (count > 0) std::memcpy(p + 5, data, count);
    // Only the bytes in use are sent, so a block of 10 gives a length of 15. The result covers the
    // send alone; the acknowledgement is decoded later by OnSceneResponse, which heeds it only
    // while sys_upg_status is UPG_WAITING_BIN_DATA_ACK.
    return SendNoReply(MCMD_SCENE, SCENE_SUB_FLASH_UPG_DATA, OP_SET, p, static_cast<std::uint8_t>(5 + count));
}

bool DspDevice::SaveScene(std::uint8_t scene, std::uint8_t immediately) {
    LogPrintfW(L"SaveScene scene(%d) immediately=%d\n", scene, immediately);
    // The result says only that a report arrived. Whether the device saved is told by the
    // acknowledgement, which OnSceneResponse turns into a WM_SCENE_VALUE message for the scene
    // window when the code is ACK_READY.
    const std::uint8_t p[2] = {scene, immediately};
    return SendImmediate(MCMD_SCENE, SCENE_SUB_SAVE, OP_SET, p, 2, READ_TIMEOUT_SCENE);
}

bool DspDevice::ReadScene(std::uint8_t from, std::uint8_t to) {
    LogPrintfW(L"ReadScene from scene(%d) to scene(%d)\n", from, to);
    // Sent as OP_SET because it makes the device act rather than return data; OnSceneResponse
    // posts nothing for its acknowledgement, so the caller has just the result to go by.
    const std::uint8_t p[2] = {from, to};
    return SendImmediate(MCMD_SCENE, SCENE_SUB_LOAD, OP_SET, p, 2, READ_TIMEOUT_SCENE);
}

bool DspDevice::DeleteScene(std::uint8_t scene) {
    LogPrintfW(L"DeleteScene scene(%d)\n", scene);
    // The scene window learns of a completed deletion through WM_SCENE_DELETE_ACK, posted by
    // OnSceneResponse on a ready acknowledgement. A refusal posts nothing.
    return SendImmediate(MCMD_SCENE, SCENE_SUB_DELETE, OP_SET, &scene, 1, READ_TIMEOUT_SCENE);
}

bool DspDevice::SetSceneName(std::uint8_t scene, const char* name, std::uint8_t len) {
    // A null name is accepted only together with a length of zero, which sends an empty name.
    if (len > kMaxSceneNameLen || (len > 0 && !name)) {
        LogPrintfW(L"SetSceneName scene(%d): name of %d bytes refused\n", scene, len);
        return false;
    }
    // The name need not be terminated: log at most its len bytes, up to a NUL.
    const std::size_t shown = len > 0 ? ::strnlen(name, len) : 0;
    // The view is given its length explicitly, so nothing is read past the bytes counted above;
    // the empty literal stands in for a null name.
    const std::wstring wide = platform::AnsiToWideText(std::string_view(name ? name : "", shown));
    LogPrintfW(L"SetSceneName scene(%d), len(%d), (name)%ls\n", scene, len, wide.c_str());
    std::uint8_t p[2 + kMaxSceneNameLen] = {};
    p[0] = scene;
    p[1] = len;
    // All len bytes are copied, including any after an embedded NUL, so the payload can hold more
    // than the log line shows.
    if (len > 0) std::memcpy(p + 2, name, len);
    return SendImmediate(MCMD_SCENE, SCENE_SUB_NAME, OP_SET, p, static_cast<std::uint8_t>(2 + len),
                         READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_Scene_Name(std::uint8_t scene) {
    // The name comes back as a SceneNameRecord posted to the main window, with index one below the
    // scene number: scene 3 arrives as index 2. The decoder drops a name reply for scene 0.
    return SendImmediate(MCMD_SCENE, SCENE_SUB_NAME, OP_GET, &scene, 1, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::SetSceneProfile(std::uint8_t scene, std::uint16_t start, const std::uint8_t* data, std::uint8_t len) {
    // The length is checked before anything is copied, because p has room for exactly the four
    // header bytes and the longest piece. A longer profile has to be split by the caller, using
    // start to place each piece.
    if (len > kMaxSceneProfileLen || (len > 0 && !data)) {
        LogPrintfW(L"SetSceneProfile scene(%d): %d bytes refused\n", scene, len);
        return false;
    }
    LogPrintfW(L"SetSceneProfile scene(%d)\n", scene);
    std::uint8_t p[4 + kMaxSceneProfileLen] = {};
    p[0] = scene;
    PutU16(p + 1, start);
    p[3] = len;
    if (len > 0) std::memcpy(p + 4, data, len);
    // The length sent is 4 + len, so the unused zero tail of p stays behind: a piece of 20 bytes
    // sends 24.
    return SendImmediate(MCMD_SCENE, SCENE_SUB_PROFILE, OP_SET, p, static_cast<std::uint8_t>(4 + len),
                         READ_TIMEOUT_SCENE);
}

bool DspDevice::GetSceneProfile(std::uint8_t scene, std::uint16_t start, std::uint8_t len) {
    LogPrintfW(L"GetSceneProfile scene(%d), start = %d, data_len = %d\n", scene, start, len);
    // The same header as SetSceneProfile, scene, start and length, but with no data after it; here
    // len is the number of bytes asked for. The two zeros are placeholders that PutU16 fills next.
    std::uint8_t p[4] = {scene, 0, 0, len};
    PutU16(p + 1, start);
    return SendImmediate(MCMD_SCENE, SCENE_SUB_PROFILE, OP_GET, p, 4, READ_TIMEOUT_SCENE);
}

bool DspDevice::Get_Scene_0D(std::uint8_t scene) {
    return SendImmediate(MCMD_SCENE, SCENE_SUB_0D, OP_GET, &scene, 1, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_Current_Scene() {
    // The answer is posted to the main window as a plain scene number in lParam, 0 to 10, with no
    // record to free.
    return SendImmediate(MCMD_SCENE, SCENE_SUB_CURRENT, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_Scene_Valid() {
    // The answer is a SceneValidRecord posted to the main window, one bit per stored scene.
    return SendImmediate(MCMD_SCENE, SCENE_SUB_VALID, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}

// --- group 3: the microcontroller ---

bool DspDevice::MCU_Enter_Upg_Mode() {
    LogPrintfW(L"MCU_Enter_Upg_Mode\n");
    // This has to come before MCU_Upg_Start_Ctrl in an update: its ready acknowledgement is what
    // sets sys_upg_status to UPG_START.
    return SendImmediate(MCMD_MCU, MCU_SUB_ENTER_UPG_MODE, OP_SET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::MCU_Upg_Start_Ctrl(std::uint8_t h0, std::uint8_t h1, std::uint8_t h2, std::uint8_t h3) {
    const std::uint8_t p[4] = {h0, h1, h2, h3};
    // OnMcuResponse sets UPG_SEND_BIN_DATA on ACK_READY and UPG_FAIL on any other code, whatever
    // the state was before, unlike the DSP-flash start.
    return SendImmediate(MCMD_MCU, MCU_SUB_UPG_START, OP_SET, p, 4, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Hand_Connect() {
    LogPrintfW(L"Hand_Connect\n");
    // Although sent as OP_SET, the useful reply is an OP_DATA one. It tells normal from boot mode,
    // and each one decoded adds one to mHandshakes, so a changed count shows that a handshake got
    // through.
    return SendImmediate(MCMD_MCU, MCU_SUB_HANDSHAKE, OP_SET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_Flash_Version() {
    LogPrintfW(L"Get_Flash_Version\n");
    return SendImmediate(MCMD_MCU, MCU_SUB_FLASH_VERSION, OP_GET, nullptr, 0, READ_TIMEOUT_SHORT);
}

bool DspDevice::Get_Bootloader_Version() {
    LogPrintfW(L"Get_Bootloader_Version\n");
    // The decoder stores this version in mBootloaderVersion and posts no message, so it is read
    // from that field after the call; the flash version is posted as a record instead.
    return SendImmediate(MCMD_MCU, MCU_SUB_BOOTLOADER_VERSION, OP_GET, nullptr, 0, READ_TIMEOUT_SHORT);
}

bool DspDevice::SetPWD(const char* pwd, std::uint8_t len, const char* note, std::uint8_t noteLen) {
    // Only the length reaches the log; the report's hex dump masks the values.
    LogPrintfW(L"SetPWD len(%d)\n", len);
    // Widening to unsigned keeps the sum from wrapping: 200 + 100 is compared as 300, not as 44.
    if (static_cast<unsigned>(len) + noteLen > kMaxPasswordAndNote || (len > 0 && !pwd) || (noteLen > 0 && !note)) {
        LogPrintfW(L"SetPWD: password and note of %d bytes refused\n", len + noteLen);
        return false;
    }
    std::uint8_t p[2 + kMaxPasswordAndNote] = {};
    p[0] = len;
    if (len > 0) std::memcpy(p + 1, pwd, len);
    // The note's length sits directly after the password, so its position moves with len. A
    // password of 4 and a note of 6 give p[0] = 4, the password in p[1] to p[4], p[5] = 6, the
    // note in p[6] to p[11], and 12 bytes to send.
    p[1 + len] = noteLen;
    if (noteLen > 0) std::memcpy(p + 2 + len, note, noteLen);
    const bool result = SendImmediate(MCMD_MCU, MCU_SUB_PASSWORD, OP_SET, p,
                                      static_cast<std::uint8_t>(2 + len + noteLen), READ_TIMEOUT_DEFAULT);
    // The writes go through a volatile pointer because the compiler could otherwise drop them as
    // stores to an array that is not read again. They must follow the send, which is why the
    // result is held in a variable. Only this local array is cleared; the caller's buffer is left
    // as it was.
    volatile std::uint8_t* wipe = p;  // the password does not outlive the request
    for (std::size_t i = 0; i < sizeof p; ++i) wipe[i] = 0;
    return result;
}

bool DspDevice::Get_PWD() {
    // The reply reaches the main window as a McuPasswordRecord, with the password cut to 12 bytes
    // and the note to 20.
    return SendImmediate(MCMD_MCU, MCU_SUB_PASSWORD, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_MCU_41(bool immediate) {
    // The one getter here that leaves the choice of immediate to its caller, and so goes through
    // Submit.
    return Submit(MCMD_MCU, MCU_SUB_41, OP_GET, nullptr, 0, immediate, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::MCU_Reboot_Ctrl() {
    LogPrintfW(L"MCU_Reboot_Ctrl\n");
    // OnMcuResponse ignores the reply, so a true result shows that a report arrived, not that the
    // device has restarted.
    return SendImmediate(MCMD_MCU, MCU_SUB_REBOOT, OP_SET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::MCU_Factory_Default_Ctrl() {
    // The reply report is looked at before another request can overwrite it.
    auto lock = LockLink();
    // A missing report ends here as a failure. An arrived one is not enough either: it must carry
    // this command's acknowledgement with the code ACK_READY, so true means the device accepted
    // the reset.
    if (!SendImmediate(MCMD_MCU, MCU_SUB_FACTORY_DEFAULT, OP_SET, nullptr, 0, READ_TIMEOUT_FACTORY)) return false;
    std::uint8_t code = 0;
    return UpgReportHasAck(MCMD_MCU, MCU_SUB_FACTORY_DEFAULT, code) && code == ACK_READY;
}

void DspDevice::Set_Power_Off_Time(std::uint16_t ms, bool immediate) {
    LogPrintfW(L"Set_Power_Off_Time = %dms\n", ms);
    Payload p = MakePayload(2);
    // The payload has to be filled before the move below, which hands it to Submit and leaves p
    // empty. The two bytes limit the delay to 65535 ms; 3000 ms is sent as 0x0B, 0xB8.
    PutU16(p.get(), ms);
    Submit(MCMD_MCU, MCU_SUB_POWER_OFF_TIME, OP_SET, std::move(p), 2, immediate, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::Get_Delay_Power_Off_Time() {
    LogPrintfW(L"Get_Delay_Power_Off_Time\n");
    return SendImmediate(MCMD_MCU, MCU_SUB_POWER_OFF_TIME, OP_GET, nullptr, 0, READ_TIMEOUT_SHORT);
}

bool DspDevice::MCU_BL_Enter_Upg_Mode() {
    // OnMcuResponse translates the boot-loader sub-commands to their MCU counterparts, so this
    // update drives the same sys_upg_status as the MCU one, and the two must not run at the same
    // time.
    return SendImmediate(MCMD_MCU, MCU_SUB_BL_ENTER_UPG_MODE, OP_SET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}

bool DspDevice::MCU_BL_Upg_Start_Ctrl(std::uint8_t h0, std::uint8_t h1, std::uint8_t h2, std::uint8_t h3) {
    const std::uint8_t p[4] = {h0, h1, h2, h3};
    return SendImmediate(MCMD_MCU, MCU_SUB_BL_UPG_START, OP_SET, p, 4, READ_TIMEOUT_DEFAULT);
}

// --- group 7: karaoke ---

void DspDevice::KTV_Mic_Vol_Ctrl(std::uint8_t value, bool immediate) {
    // The single-byte karaoke setters pass the value on unchecked and return nothing, so a caller
    // learns neither of a bad range nor of a failed send.
    SubmitByte(MCMD_KTV, KTV_SUB_MIC_VOL, value, immediate);
}

void DspDevice::KTV_Music_Vol_Ctrl(std::uint8_t value, bool immediate) {
    SubmitByte(MCMD_KTV, KTV_SUB_MUSIC_VOL, value, immediate);
}

void DspDevice::KTV_Howling_Ctrl(std::uint8_t value, bool immediate) {
    SubmitByte(MCMD_KTV, KTV_SUB_HOWLING, value, immediate);
}

void DspDevice::KTV_Echo_Level_Ctrl(std::uint8_t value, bool immediate) {
    SubmitByte(MCMD_KTV, KTV_SUB_ECHO_LEVEL, value, immediate);
}

void DspDevice::KTV_Echo_Delay_Ctrl(std::uint16_t delay, bool immediate) {
    // The delay is the one karaoke setting that needs two bytes, so it builds its own payload
    // instead of using SubmitByte; a delay of 300 goes out as 0x01, 0x2C.
    Payload p = MakePayload(2);
    PutU16(p.get(), delay);
    Submit(MCMD_KTV, KTV_SUB_ECHO_DELAY, OP_SET, std::move(p), 2, immediate, READ_TIMEOUT_DEFAULT);
}

void DspDevice::KTV_Reverb_Level_Ctrl(std::uint8_t value, bool immediate) {
    SubmitByte(MCMD_KTV, KTV_SUB_REVERB_LEVEL, value, immediate);
}

void DspDevice::KTV_Reverb_Time_Ctrl(std::uint8_t value, bool immediate) {
    SubmitByte(MCMD_KTV, KTV_SUB_REVERB_TIME, value, immediate);
}

void DspDevice::KTV_Voice_Changer_Ctrl(std::uint8_t value, bool immediate) {
    SubmitByte(MCMD_KTV, KTV_SUB_VOICE_CHANGER, value, immediate);
}

void DspDevice::KTV_Bass_Gain_Ctrl(std::uint8_t value, bool immediate) {
    // The byte is sent as given, but OnKtvResponse reads the bass and treble gains back as signed
    // values, unlike the volumes.
    SubmitByte(MCMD_KTV, KTV_SUB_BASS_GAIN, value, immediate);
}

void DspDevice::KTV_Treble_Gain_Ctrl(std::uint8_t value, bool immediate) {
    SubmitByte(MCMD_KTV, KTV_SUB_TREBLE_GAIN, value, immediate);
}

bool DspDevice::Get_KTV_Mic_Vol() {
    // The karaoke getters carry no payload. Their replies go through OnKtvResponse, which posts
    // WM_KTV_VALUE to the main window with the sub-command in wParam and the value in lParam.
    return SendImmediate(MCMD_KTV, KTV_SUB_MIC_VOL, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}
bool DspDevice::Get_KTV_Music_Vol() {
    return SendImmediate(MCMD_KTV, KTV_SUB_MUSIC_VOL, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}
bool DspDevice::Get_KTV_Howling() {
    return SendImmediate(MCMD_KTV, KTV_SUB_HOWLING, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}
bool DspDevice::Get_KTV_Echo_Level() {
    return SendImmediate(MCMD_KTV, KTV_SUB_ECHO_LEVEL, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}
bool DspDevice::Get_KTV_Echo_Delay() {
    return SendImmediate(MCMD_KTV, KTV_SUB_ECHO_DELAY, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}
bool DspDevice::Get_KTV_Reverb_Level() {
    return SendImmediate(MCMD_KTV, KTV_SUB_REVERB_LEVEL, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}
bool DspDevice::Get_KTV_Reverb_Time() {
    return SendImmediate(MCMD_KTV, KTV_SUB_REVERB_TIME, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}
bool DspDevice::Get_KTV_Voice_Changer() {
    return SendImmediate(MCMD_KTV, KTV_SUB_VOICE_CHANGER, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}
bool DspDevice::Get_KTV_Bass_Gain() {
    return SendImmediate(MCMD_KTV, KTV_SUB_BASS_GAIN, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}
bool DspDevice::Get_KTV_Treble_Gain() {
    return SendImmediate(MCMD_KTV, KTV_SUB_TREBLE_GAIN, OP_GET, nullptr, 0, READ_TIMEOUT_DEFAULT);
}
