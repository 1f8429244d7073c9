// The scene, microcontroller, karaoke and calibration reply decoders: frames in, records and
// device state out; malformed replies dropped whole; records freed when their post fails.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "device/dsp_device.h"
#include "device/irc_records.h"
#include "device/mcu_records.h"
#include "link_test_support.h"
#include "mcu_test_support.h"

namespace {

using link_test::Contains;
using link_test::LogCapture;
using link_test::TestDevice;
using mcu_test::Bytes;
using mcu_test::TakeRecord;

// Each test gets a fresh device wired to three message queues that stand in for its windows. Feed
// pushes a frame body through DispatchFrame, which decodes it before returning, so the test can
// read the outcome at once from the queues, the device's atomics or a LogCapture. A test that
// expects silence calls NothingPosted once it has taken the messages it did expect.
class Replies : public ::testing::Test {
protected:
    void SetUp() override {
        device = std::make_unique<TestDevice>();
        // Setting the model here leaves mModel at -1. Tests that end with no accepted handshake
        // rely on that to show the decoder did not touch it. The 8 matches the 8 outputs that the
        // calibration range cases count on, where output 7 is accepted and output 8 is refused.
        device->SetModelConfig(62, 8, 6, 0, false);
        // Three separate queues let a test tell which window a reply went to. With one shared
        // queue, a scene acknowledgement sent to the main window by mistake would go unnoticed.
        device->SetHwnd(mainWnd.hwnd());
        device->mSceneWnd = sceneWnd.hwnd();
        device->mIrcWnd = ircWnd.hwnd();
    }
    // Hands one frame to the decoders as the parser does. The body lives in a vector of its
    // exact size, so a decoder that reads past the frame trips the address sanitizer.
    void Feed(std::uint8_t group, const Bytes& body) {
        // The block is freed when Feed returns, so a decoder that kept a pointer into the frame
        // and used it later would trip the sanitizer too. Records therefore have to hold their own
        // copy of the bytes.
        auto exact = std::make_unique<std::uint8_t[]>(body.size());
        std::memcpy(exact.get(), body.data(), body.size());
        // The length handed over is one more than the body, so the 6-byte handshake goes in as 7.
        // The sum is cut to 8 bits, which limits a body to 254 bytes: 255 would wrap to a length
        // of 0.
        device->DispatchFrame(static_cast<std::uint8_t>(body.size() + 1), group, exact.get());
    }
    // Looks at the queue sizes without taking anything, so messages from earlier in the test must
    // be taken first or they count as posted.
    bool NothingPosted() { return mainWnd.Size() == 0 && sceneWnd.Size() == 0 && ircWnd.Size() == 0; }

    // Members are destroyed in reverse order, so the queues must stay declared before the device.
    // That way the device goes first and its window handles are valid for as long as it lives.
    platform::QueueTarget mainWnd, sceneWnd, ircWnd;
    std::unique_ptr<TestDevice> device;
};

// The first argument is taken by value and extended, so the caller's vector is unchanged and
// nested calls build a frame from left to right.
Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// --- handshake and versions ---

TEST_F(Replies, HandshakeInNormalModeSetsModelAndPostsVersions) {
    // After the sub-command and OP_DATA come the mode byte, the model and the two version numbers.
    // Mode 0x00 is the normal-mode answer; the next test sends 0xF0 for boot mode.
    Feed(MCMD_MCU, {MCU_SUB_HANDSHAKE, OP_DATA, 0x00, 62, 1, 6});
    EXPECT_EQ(device->mcu_is_normal_mode.load(), 1);
    EXPECT_EQ(device->mModel.load(), 62);
    auto p = TakeRecord<McuHandshakeRecord>(mainWnd);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->msg, WM_MCU_VALUE);
    EXPECT_EQ(p->wParam, MCU_SUB_HANDSHAKE);
    EXPECT_EQ(p->record->model, 62);
    EXPECT_EQ(p->record->mainVersion, 1);
    EXPECT_EQ(p->record->slaveVersion, 6);
}

TEST_F(Replies, HandshakeInBootModeReportsTheAbnormalStatusOnly) {
    // The flag starts at 0, so it is set to 1 here. Otherwise the check for 0 below would pass
    // even if the decoder never wrote it.
    device->mcu_is_normal_mode = 1;
    Feed(MCMD_MCU, {MCU_SUB_HANDSHAKE, OP_DATA, 0xF0, 62, 1, 6});
    EXPECT_EQ(device->mcu_is_normal_mode.load(), 0);
    // The frame does carry model 62, but a boot-mode answer must not store it.
    EXPECT_EQ(device->mModel.load(), -1);
    auto m = mainWnd.TryTake();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->msg, WM_DEVICE_STATUS_ABNORMAL);
    EXPECT_EQ(m->wParam, 0u);
    EXPECT_EQ(m->lParam, 0);
    // The status message stands alone: no handshake record follows it in boot mode, although the
    // version bytes were present.
    EXPECT_EQ(mainWnd.Size(), 0u);

    // A boot-mode answer needs only its mode byte.
    Feed(MCMD_MCU, {MCU_SUB_HANDSHAKE, OP_DATA, 0xF0});
    ASSERT_TRUE(mainWnd.TryTake());
}

TEST_F(Replies, HandshakeThatIsNotDataIsOnlyLogged) {
    // The capture has to exist before Feed, because the line is written while the frame is being
    // decoded.
    LogCapture log;
    Feed(MCMD_MCU, {MCU_SUB_HANDSHAKE, OP_ACK, ACK_READY});
    EXPECT_TRUE(NothingPosted());
    EXPECT_EQ(device->mModel.load(), -1);
    EXPECT_TRUE(Contains(log.Text(), L"\nMCU_HANDSHAKE\n"));
}

TEST_F(Replies, VersionsPasswordBytesAndDelay) {
    Feed(MCMD_MCU, {MCU_SUB_FLASH_VERSION, OP_DATA, 1, 6, 0, 2});
    auto v = TakeRecord<McuFlashVersionRecord>(mainWnd);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->wParam, MCU_SUB_FLASH_VERSION);
    // The four numbers are copied into a vector of int so that they compare in one step and print
    // as numbers if the check fails.
    EXPECT_EQ(std::vector<int>(v->record->version, v->record->version + 4), (std::vector<int>{1, 6, 0, 2}));

    Feed(MCMD_MCU, {MCU_SUB_BOOTLOADER_VERSION, OP_DATA, 7});
    // This version is kept in the device and not posted, so the atomic is the place to look and
    // the queue must stay empty.
    EXPECT_EQ(device->mBootloaderVersion.load(), 7);
    EXPECT_EQ(mainWnd.Size(), 0u);

    // Two-byte values arrive high byte first: 0x03 * 256 + 0xE8 is 768 + 232, which gives 1000.
    Feed(MCMD_MCU, {MCU_SUB_POWER_OFF_TIME, OP_DATA, 0x03, 0xE8});
    auto m = mainWnd.TryTake();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->msg, WM_MCU_VALUE);
    EXPECT_EQ(m->wParam, MCU_SUB_POWER_OFF_TIME);
    EXPECT_EQ(m->lParam, 1000);

    // The 3 is the count of bytes that follow. It has to agree with what the frame really holds;
    // the malformed table has a count of 4 with two bytes, and that reply is dropped.
    Feed(MCMD_MCU, {MCU_SUB_41, OP_DATA, 3, 9, 8, 7});
    auto b = TakeRecord<McuBytesRecord>(mainWnd);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->wParam, MCU_SUB_41);
    EXPECT_EQ(b->record->count, 3);
    // Reading one byte past the count of 3 shows that the unused part of the record is zero and
    // not left uninitialised.
    EXPECT_EQ(Bytes(b->record->bytes, b->record->bytes + 4), (Bytes{9, 8, 7, 0}));

    // A count above 16 keeps the first 16 bytes.
    Bytes many(20);
    // The values run from 1 to 20 and are all different, so a copy that started at the wrong byte
    // would show up in the comparison.
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = static_cast<std::uint8_t>(i + 1);
    // All 20 announced bytes are present, so the reply is well formed and gets shortened to 16
    // instead of being dropped.
    Feed(MCMD_MCU, Cat({MCU_SUB_41, OP_DATA, 20}, many));
    b = TakeRecord<McuBytesRecord>(mainWnd);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->record->count, 16);
    EXPECT_EQ(Bytes(b->record->bytes, b->record->bytes + 16), Bytes(many.begin(), many.begin() + 16));
}

TEST_F(Replies, PasswordKeepsTwelveBytesAndTwentyOfTheNoteAndLogsNeither) {
    Bytes pwd(20, 'p');
    // Index 11 holds the twelfth byte. As the one byte that differs from the rest, it proves that
    // the cut comes after it and not before.
    pwd[11] = 'L';  // the last kept byte
    Bytes note = {'n', 'o', 't', 'e'};
    LogCapture log;
    // The note length sits behind all 20 password bytes, at body index 23. The decoder has to step
    // over the length received and not the 12 bytes it keeps: at index 15 it would read 'p', which
    // is 112, as the note length and find too few bytes.
    Feed(MCMD_MCU, Cat(Cat(Cat({MCU_SUB_PASSWORD, OP_DATA, 20}, pwd), {4}), note));
    auto p = TakeRecord<McuPasswordRecord>(mainWnd);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->wParam, MCU_SUB_PASSWORD);
    EXPECT_EQ(p->record->len, 12);
    EXPECT_EQ(Bytes(p->record->pwd, p->record->pwd + 12), Bytes(pwd.begin(), pwd.begin() + 12));
    EXPECT_EQ(p->record->remark_len, 4);
    // The fifth byte compared is the zero that follows the four characters of the note.
    EXPECT_EQ(Bytes(p->record->remark, p->record->remark + 5), (Bytes{'n', 'o', 't', 'e', 0}));
    const std::wstring text = log.Text();
    // Neither text may reach the log, not even in part, so the search is for a short run of the
    // password and for the note itself.
    EXPECT_FALSE(Contains(text, L"pppp"));
    EXPECT_FALSE(Contains(text, L"note"));

    Bytes longNote(25, 'x');
    // A password within the limit is kept whole while the note of 25 is cut to 20, so the two
    // limits work independently.
    Feed(MCMD_MCU, Cat(Cat({MCU_SUB_PASSWORD, OP_DATA, 2, 'a', 'b'}, {25}), longNote));
    p = TakeRecord<McuPasswordRecord>(mainWnd);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->record->len, 2);
    EXPECT_EQ(p->record->remark_len, 20);
}

TEST_F(Replies, InitNoticeIsLoggedAndOtherMicrocontrollerRepliesIgnored) {
    LogCapture log;
    Feed(MCMD_MCU, {MCU_SUB_INIT, OP_DATA});
    Feed(MCMD_MCU, {MCU_SUB_PC_CONNECT, OP_ACK, ACK_READY});
    Feed(MCMD_MCU, {MCU_SUB_REBOOT, OP_ACK, ACK_READY});
    Feed(MCMD_MCU, {MCU_SUB_FACTORY_DEFAULT, OP_ACK, ACK_READY});
    // The same sub-command posts a value when it carries OP_DATA. With OP_ACK it must post
    // nothing, so the decoder has to look at the operation byte as well as the sub-command.
    Feed(MCMD_MCU, {MCU_SUB_POWER_OFF_TIME, OP_ACK, ACK_READY});
    EXPECT_TRUE(NothingPosted());
    EXPECT_TRUE(Contains(log.Text(), L"MCU INIT\n"));
}

// --- firmware-update acknowledgements ---

TEST_F(Replies, UpdateAcknowledgementsMoveTheUpdateState) {
    // Both groups treat a data acknowledgement alike. It counts while the status is
    // UPG_WAITING_BIN_DATA_ACK: READY moves on to UPG_SEND_BIN_DATA, NOT_READY leaves the status
    // and raises mUpgStep from 0 to 1. They differ on a start acknowledgement with the unknown
    // code 0x33: the scene group stays at UPG_START, the microcontroller group goes to UPG_FAIL.
    const struct {
        std::uint8_t group;
        Bytes body;
        // The status before the frame is part of the case. READY for data changes nothing from
        // UPG_START or UPG_SEND_BIN_DATA, while READY for entering update mode gives UPG_START
        // from UPG_IDLE as well as from UPG_ENTER.
        std::int32_t before, after;
        std::int16_t step;  // mUpgStep afterwards (0 before)
    } cases[] = {
        {MCMD_SCENE, {SCENE_SUB_FLASH_UPG_START, OP_ACK, ACK_READY}, UPG_START, UPG_SEND_BIN_DATA, 0},
        {MCMD_SCENE, {SCENE_SUB_FLASH_UPG_START, OP_ACK, ACK_READY}, UPG_SEND_BIN_DATA, UPG_SEND_BIN_DATA, 0},
        {MCMD_SCENE, {SCENE_SUB_FLASH_UPG_START, OP_ACK, ACK_NOT_READY}, UPG_SEND_BIN_DATA, UPG_FAIL, 0},
        {MCMD_SCENE, {SCENE_SUB_FLASH_UPG_START, OP_ACK, 0x33}, UPG_START, UPG_START, 0},
        {MCMD_SCENE, {SCENE_SUB_FLASH_UPG_DATA, OP_ACK, ACK_READY}, UPG_WAITING_BIN_DATA_ACK, UPG_SEND_BIN_DATA, 0},
        {MCMD_SCENE,
         {SCENE_SUB_FLASH_UPG_DATA, OP_ACK, ACK_NOT_READY},
         UPG_WAITING_BIN_DATA_ACK,
         UPG_WAITING_BIN_DATA_ACK,
         1},
        {MCMD_SCENE, {SCENE_SUB_FLASH_UPG_DATA, OP_ACK, ACK_READY}, UPG_START, UPG_START, 0},
        {MCMD_SCENE, {SCENE_SUB_FLASH_UPG_FINISH, OP_ACK, ACK_READY}, UPG_FINISH, UPG_FINISH, 0},
        {MCMD_MCU, {MCU_SUB_ENTER_UPG_MODE, OP_ACK, ACK_READY}, UPG_IDLE, UPG_START, 0},
        {MCMD_MCU, {MCU_SUB_BL_ENTER_UPG_MODE, OP_ACK, ACK_READY}, UPG_ENTER, UPG_START, 0},
        {MCMD_MCU, {MCU_SUB_ENTER_UPG_MODE, OP_ACK, ACK_NOT_READY}, UPG_ENTER, UPG_ENTER, 0},
        {MCMD_MCU, {MCU_SUB_UPG_START, OP_ACK, ACK_READY}, UPG_FINISH, UPG_SEND_BIN_DATA, 0},
        {MCMD_MCU, {MCU_SUB_UPG_START, OP_ACK, 0x33}, UPG_START, UPG_FAIL, 0},
        {MCMD_MCU, {MCU_SUB_BL_UPG_START, OP_ACK, ACK_NOT_READY}, UPG_START, UPG_FAIL, 0},
        {MCMD_MCU, {MCU_SUB_UPG_DATA, OP_ACK, ACK_READY}, UPG_WAITING_BIN_DATA_ACK, UPG_SEND_BIN_DATA, 0},
        {MCMD_MCU, {MCU_SUB_BL_UPG_DATA, OP_ACK, ACK_NOT_READY}, UPG_WAITING_BIN_DATA_ACK, UPG_WAITING_BIN_DATA_ACK, 1},
        {MCMD_MCU, {MCU_SUB_UPG_DATA, OP_ACK, ACK_READY}, UPG_SEND_BIN_DATA, UPG_SEND_BIN_DATA, 0},
        {MCMD_MCU, {MCU_SUB_BL_UPG_FINISH, OP_ACK, ACK_READY}, UPG_FINISH, UPG_FINISH, 0},
        {MCMD_MCU, {MCU_SUB_UPG_START, OP_DATA, 0x0A}, UPG_START, UPG_START, 0},  // not an acknowledgement
    };
    for (const auto& c : cases) {
        // Puts the frame's bytes into a failure message, since the rows have no names of their
        // own.
        SCOPED_TRACE(testing::PrintToString(c.body));
        // One device serves the whole table, so both fields are set again for each row. Otherwise
        // a row would start from whatever status the row before it left behind.
        device->sys_upg_status = c.before;
        device->mUpgStep = 0;
        Feed(c.group, c.body);
        EXPECT_EQ(device->sys_upg_status.load(), c.after);
        EXPECT_EQ(device->mUpgStep.load(), c.step);
        // Update acknowledgements work through the two atomics alone; no window is told of them.
        EXPECT_TRUE(NothingPosted());
    }
}

TEST_F(Replies, FinishAcknowledgementsAreLogged) {
    LogCapture log;
    device->sys_upg_status = UPG_FINISH;
    Feed(MCMD_SCENE, {SCENE_SUB_FLASH_UPG_FINISH, OP_ACK, ACK_READY});
    Feed(MCMD_MCU, {MCU_SUB_UPG_FINISH, OP_ACK, ACK_READY});
    // The text is read once both replies have been handled, so one capture holds the scene line
    // and the microcontroller line.
    const std::wstring text = log.Text();
    EXPECT_TRUE(Contains(text, L"UPG_FINISH: ACK_READY\n"));
    EXPECT_TRUE(Contains(text, L"MCU UPG_FINISH: ACK_READY\n\n"));
}

// --- scenes ---

TEST_F(Replies, SceneNameIsErasedOnlyWhenAllItsBytesAreFF) {
    // Sixteen 0xFF bytes mark an erased name and come out as sixteen zeros. The last row differs
    // in its final byte alone, 0xFE, and must pass unchanged, so a decoder that stopped comparing
    // after 15 bytes would fail it.
    const struct {
        Bytes name, expected;
    } cases[] = {
        {Bytes(16, 0xFF), Bytes(16, 0x00)},
        {Bytes(16, 0x31), Bytes(16, 0x31)},  // "1111111111111111" is a name
        {Cat({'S', 'e', 'v', 'e', 'n', '7', '7'}, Bytes(9, 0)), Cat({'S', 'e', 'v', 'e', 'n', '7', '7'}, Bytes(9, 0))},
        {Cat(Bytes(15, 0xFF), {0xFE}), Cat(Bytes(15, 0xFF), {0xFE})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        Feed(MCMD_SCENE, Cat({SCENE_SUB_NAME, OP_DATA, 4}, c.name));
        auto p = TakeRecord<SceneNameRecord>(mainWnd);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->msg, WM_SCENE_VALUE);
        EXPECT_EQ(p->wParam, SCENE_SUB_NAME);
        // Scenes are numbered from 1 in the reply and from 0 in the record, so scene 4 becomes
        // index 3.
        EXPECT_EQ(p->record->index, 3);
        EXPECT_EQ(Bytes(p->record->name, p->record->name + 16), c.expected);
    }
}

TEST_F(Replies, SceneNameLogShowsTheBytesSignedThenUnsigned) {
    LogCapture log;
    // Scene 1 is logged as index 0. The byte 0xFF is the telling one: taken as a signed char it is
    // -1, which widens to 0xffffffff in the first line, while the payload line prints the same
    // byte as 0xff.
    Feed(MCMD_SCENE, Cat({SCENE_SUB_NAME, OP_DATA, 1, 0x41, 0xFF}, Bytes(14, 0)));
    const std::wstring text = log.Text();
    EXPECT_TRUE(Contains(text, L"scene_name->index(0), name -->> 0x41, 0xffffffff, 0x00, "));
    EXPECT_TRUE(Contains(text, L"\n m_payload: 0x41, 0xff, 0x00, "));
    ASSERT_TRUE(TakeRecord<SceneNameRecord>(mainWnd));
}

TEST_F(Replies, SceneAcknowledgementsGoToTheSceneWindow) {
    // An acknowledgement carries its code and then the scene number. The number goes into wParam
    // as it came, still counted from 1, unlike the index in a name record.
    Feed(MCMD_SCENE, {SCENE_SUB_SAVE, OP_ACK, ACK_READY, 3});
    auto m = sceneWnd.TryTake();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->msg, WM_SCENE_VALUE);
    EXPECT_EQ(m->wParam, 3u);
    EXPECT_EQ(m->lParam, 0);

    Feed(MCMD_SCENE, {SCENE_SUB_DELETE, OP_ACK, ACK_READY, 5});
    m = sceneWnd.TryTake();
    ASSERT_TRUE(m);
    // Deleting has a message of its own, while saving shares WM_SCENE_VALUE. A receiver of that
    // message has to remember that wParam is a scene number in the scene window and a sub-command
    // in the main window.
    EXPECT_EQ(m->msg, WM_SCENE_DELETE_ACK);
    EXPECT_EQ(m->wParam, 5u);
    EXPECT_EQ(m->lParam, 0);

    // Not ready, the load and the naming acknowledgements: nothing.
    Feed(MCMD_SCENE, {SCENE_SUB_SAVE, OP_ACK, ACK_NOT_READY, 3});
    Feed(MCMD_SCENE, {SCENE_SUB_DELETE, OP_ACK, ACK_NOT_READY, 3});
    Feed(MCMD_SCENE, {SCENE_SUB_LOAD, OP_ACK, ACK_READY, 3});
    Feed(MCMD_SCENE, {SCENE_SUB_NAME, OP_ACK, ACK_READY, 3});
    EXPECT_TRUE(NothingPosted());
}

TEST_F(Replies, CurrentSceneAndValidMask) {
    Feed(MCMD_SCENE, {SCENE_SUB_CURRENT, OP_DATA, 4});
    auto m = mainWnd.TryTake();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->msg, WM_SCENE_VALUE);
    EXPECT_EQ(m->wParam, SCENE_SUB_CURRENT);
    // The current scene also stays counted from 1: a reply of 4 is posted as 4.
    EXPECT_EQ(m->lParam, 4);

    // The mask is two bytes, high byte first, so 0x02 and 0x05 join to 0x0205.
    Feed(MCMD_SCENE, {SCENE_SUB_VALID, OP_DATA, 0x02, 0x05});
    auto p = TakeRecord<SceneValidRecord>(mainWnd);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->wParam, SCENE_SUB_VALID);
    EXPECT_EQ(p->record->mask, 0x0205u);
}

// --- karaoke ---

TEST_F(Replies, KaraokeValues) {
    // Plain one-byte values are unsigned, so 200 stays 200. The two gains are signed: 0xFD is 253
    // - 256 = -3, and 0x80 is the lowest value, -128. The echo delay takes two bytes, 0x01 * 256 +
    // 0x2C = 300.
    const struct {
        Bytes body;
        LPARAM value;
    } cases[] = {
        {{KTV_SUB_MIC_VOL, OP_DATA, 33}, 33},
        {{KTV_SUB_MUSIC_VOL, OP_DATA, 200}, 200},
        {{KTV_SUB_HOWLING, OP_DATA, 1}, 1},
        {{KTV_SUB_ECHO_LEVEL, OP_DATA, 7}, 7},
        {{KTV_SUB_ECHO_DELAY, OP_DATA, 0x01, 0x2C}, 300},
        {{KTV_SUB_REVERB_LEVEL, OP_DATA, 9}, 9},
        {{KTV_SUB_REVERB_TIME, OP_DATA, 10}, 10},
        {{KTV_SUB_VOICE_CHANGER, OP_DATA, 2}, 2},
        {{KTV_SUB_BASS_GAIN, OP_DATA, 0xFD}, -3},
        {{KTV_SUB_TREBLE_GAIN, OP_DATA, 0x05}, 5},
        {{KTV_SUB_TREBLE_GAIN, OP_DATA, 0x80}, -128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.body));
        Feed(MCMD_KTV, c.body);
        auto m = mainWnd.TryTake();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->msg, WM_KTV_VALUE);
        // The sub-command, first byte of the body, becomes wParam and tells the receiver which
        // control the value belongs to.
        EXPECT_EQ(m->wParam, c.body[0]);
        EXPECT_EQ(m->lParam, c.value);
    }
    Feed(MCMD_KTV, {KTV_SUB_MIC_VOL, OP_ACK, ACK_READY});
    // The round-trip tests use karaoke sub-commands 1 to 10, so 0x0B and 0x00 are the nearest
    // unknown numbers on either side.
    Feed(MCMD_KTV, {0x0B, OP_DATA, 1});
    Feed(MCMD_KTV, {0x00, OP_DATA, 1});
    EXPECT_TRUE(NothingPosted());
}

TEST_F(Replies, KaraokeLogLines) {
    LogCapture log;
    // The extra bytes are for the log line, which shows the three payload bytes in order as 33, 4
    // and 5.
    Feed(MCMD_KTV, {KTV_SUB_MIC_VOL, OP_DATA, 33, 4, 5});
    Feed(MCMD_KTV, {KTV_SUB_BASS_GAIN, OP_DATA, 0xFD});
    const std::wstring text = log.Text();
    EXPECT_TRUE(Contains(text, L"KTV MIC VOL OP=0xdd, scene=33, src = 4, mic vol=5\n"));
    // The gain is logged after its sign has been applied, so 0xFD appears as -3 and not as 253.
    EXPECT_TRUE(Contains(text, L"KTV_BASS_GAIN  low freq gain=-3\n"));
}

// --- calibration ---

TEST_F(Replies, CalibrationStatusPostsItsValue) {
    // The status decides which byte becomes the posted value. Status 7 and 8 post the output, 11
    // posts the reason, and 0, 3, 10 and 12 post the progress. So {8, 2, 50, 0} gives 2 and not
    // 50. Status 13 posts nothing, and neither does status 7 with an output out of range.
    const struct {
        std::uint8_t status, output, progress, reason;
        bool posts;
        LPARAM value;
    } cases[] = {
        {3, 0, 40, 0, true, 40},  {0, 0, 0, 0, true, 0},    {8, 2, 50, 0, true, 2},  {7, 7, 50, 0, true, 7},
        {10, 0, 100, 0, true, 100}, {12, 0, 30, 0, true, 30}, {11, 0, 20, 1, true, 1}, {11, 0, 20, 5, true, 5},
        {11, 0, 20, 6, true, 6},  {11, 0, 20, 255, true, 255},  // a failure the program has no name for
        {13, 0, 20, 0, false, 0}, {7, 8, 50, 0, false, 0},  // output 8 of 8 outputs
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.status));
        // The body order is status, output, a byte left at 0 here, progress and reason, which puts
        // progress at index 5 and the reason at index 6.
        Feed(MCMD_DSP, {IRC_SUB_STATUS, OP_DATA, c.status, c.output, 0, c.progress, c.reason});
        auto m = ircWnd.TryTake();
        ASSERT_EQ(m.has_value(), c.posts);
        // Rows that must post nothing are finished here; the assertion above has already shown
        // that a message is present exactly when the row expects one.
        if (!m) continue;
        EXPECT_EQ(m->msg, WM_IRC_VALUE);
        EXPECT_EQ(m->wParam, c.status);
        EXPECT_EQ(m->lParam, c.value);
    }
    EXPECT_TRUE(NothingPosted());
}

TEST_F(Replies, CalibrationStatusLogNamesTheStatusAndTheReason) {
    LogCapture log;
    // Status 5 is logged by name, and so is reason 2 of a failure. Reason 9 has no name, so the
    // line falls back to its number.
    Feed(MCMD_DSP, {IRC_SUB_STATUS, OP_DATA, 5, 0, 0, 60, 0});
    Feed(MCMD_DSP, {IRC_SUB_STATUS, OP_DATA, 11, 0, 0, 20, 2});
    Feed(MCMD_DSP, {IRC_SUB_STATUS, OP_DATA, 11, 0, 0, 20, 9});
    // Takes the status messages out of the queue; this test looks at the log alone.
    while (ircWnd.TryTake()) {
    }
    const std::wstring text = log.Text();
    EXPECT_TRUE(Contains(text, L"DSP_IRC_CTRL Update Status = 0x5, progress = 60\nIRC_RET_EQ_TEST\n"));
    EXPECT_TRUE(Contains(text, L"IRC_RET_TEST_FAIL->IRC_FAIL_NO_SPEAKER\n"));
    EXPECT_TRUE(Contains(text, L"IRC_RET_TEST_FAIL->reason 9\n"));
}

TEST_F(Replies, MeasuredResponseGivesOneRecordPerPoint) {
    // Output 0, points 9 to 17; the first is 1000.5 Hz at -2.5 dB, the others 20 Hz steps.
    Bytes body = {IRC_SUB_SPECTRUM, OP_DATA, 0, 9, 17, 0x03, 0xE8, 50, 0xFE, 0xCE};
    // A point takes five bytes: whole Hz in two, hundredths of a Hz, whole dB and hundredths of a
    // dB. Both gain bytes are signed, so 0xFE and 0xCE give -2 - 50/100 = -2.5, and the first
    // frequency is 1000 + 50/100. The largest step, 20 * 8 = 160, still fits in the low frequency
    // byte.
    for (int k = 1; k < 9; ++k) body = Cat(body, {0x00, static_cast<std::uint8_t>(20 * k), 0, 1, 25});
    Feed(MCMD_DSP, body);
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        auto p = TakeRecord<IrcSpectrumRecord>(ircWnd);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->msg, WM_IRC_VALUE);
        EXPECT_EQ(p->wParam, IRC_SUB_SPECTRUM);
        EXPECT_EQ(p->record->ch, 0);
        // Records arrive in point order and carry the absolute point number, not the position
        // within this reply.
        EXPECT_EQ(p->record->band, 9 + k);
        if (k == 0) {
            EXPECT_FLOAT_EQ(p->record->freq, 1000.5f);
            EXPECT_FLOAT_EQ(p->record->gain, -2.5f);
        } else {
            EXPECT_FLOAT_EQ(p->record->freq, 20.0f * k);
            EXPECT_FLOAT_EQ(p->record->gain, 1.25f);
        }
    }
    EXPECT_EQ(ircWnd.Size(), 0u);
}

TEST_F(Replies, CorrectionEqualiserGivesOneRecordPerBand) {
    // A band takes six bytes: frequency in two, whole and hundredths of q, whole and tenths of
    // gain. The gain is sent with 18 added so that it is never negative: 18 and 0 give 0.0, 10 and
    // 5 give 10.5 - 18 = -7.5. For the second band, 0x2710 is 10000 and 0 with 70 gives q 0.7.
    Feed(MCMD_DSP, {IRC_SUB_EQ, OP_DATA, 2, 9, 10, 0x03, 0xE8, 2, 25, 18, 0, 0x27, 0x10, 0, 70, 10, 5});
    auto p = TakeRecord<IrcEqRecord>(ircWnd);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->wParam, IRC_SUB_EQ);
    EXPECT_EQ(p->record->ch, 2);
    EXPECT_EQ(p->record->band, 9);
    EXPECT_EQ(p->record->freq, 1000);
    EXPECT_FLOAT_EQ(p->record->q, 2.25f);
    EXPECT_FLOAT_EQ(p->record->gain, 0.0f);
    p = TakeRecord<IrcEqRecord>(ircWnd);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->record->band, 10);
    EXPECT_EQ(p->record->freq, 10000);
    EXPECT_FLOAT_EQ(p->record->q, 0.7f);
    EXPECT_FLOAT_EQ(p->record->gain, -7.5f);
    EXPECT_EQ(ircWnd.Size(), 0u);
}

TEST_F(Replies, CalibrationChannelValues) {
    // The header names outputs 1 to 2, then each has two bytes, whole and hundredths: 3 and 25
    // make 3.25, 0 and 99 make 0.99.
    Feed(MCMD_DSP, {IRC_SUB_DISTANCE, OP_DATA, 1, 2, 3, 25, 0, 99});
    auto d = TakeRecord<IrcChannelRecord>(ircWnd);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->wParam, IRC_SUB_DISTANCE);
    EXPECT_EQ(d->record->ch, 1);
    EXPECT_FLOAT_EQ(d->record->value.asFloat, 3.25f);
    d = TakeRecord<IrcChannelRecord>(ircWnd);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->record->ch, 2);
    EXPECT_FLOAT_EQ(d->record->value.asFloat, 0.99f);

    // A trim is one unsigned byte, so 200 must come out as 200.0 and not as a negative number.
    // Output 7 is the highest one accepted.
    Feed(MCMD_DSP, {IRC_SUB_TRIM, OP_DATA, 7, 7, 200});
    d = TakeRecord<IrcChannelRecord>(ircWnd);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->record->ch, 7);
    EXPECT_FLOAT_EQ(d->record->value.asFloat, 200.0f);

    // These two are read through asByte. Checking all four bytes shows that those beyond the first
    // are zero. The receiver has to pick the member of value by the sub-command in wParam.
    for (std::uint8_t sub : {IRC_SUB_SPK_SIZE, IRC_SUB_SPK_PHASE}) {
        Feed(MCMD_DSP, {sub, OP_DATA, 0, 0, 0xAB});
        d = TakeRecord<IrcChannelRecord>(ircWnd);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->wParam, sub);
        EXPECT_EQ(Bytes(d->record->value.asByte, d->record->value.asByte + 4), (Bytes{0xAB, 0, 0, 0}));
    }
    for (std::uint8_t sub : {IRC_SUB_SPK_LEVEL, IRC_SUB_NOISE_LEVEL}) {
        Feed(MCMD_DSP, {sub, OP_DATA, 3, 3, 0xF0});
        d = TakeRecord<IrcChannelRecord>(ircWnd);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->wParam, sub);
        // The level is widened without a sign, so 0xF0 stays 240.
        EXPECT_EQ(d->record->value.asInt, 0xF0);
    }
    EXPECT_TRUE(NothingPosted());
}

TEST_F(Replies, CalibrationAcknowledgementsPostNothingAndOtherSubCommandsAreNotCalibration) {
    Feed(MCMD_DSP, {IRC_SUB_STATUS, OP_ACK, ACK_READY});
    Feed(MCMD_DSP, {IRC_SUB_SPECTRUM, OP_ACK, ACK_READY});
    EXPECT_TRUE(NothingPosted());
    const std::uint8_t status[] = {IRC_SUB_STATUS, OP_ACK, ACK_READY};
    // Called directly to see the return value, which a frame sent through Feed does not show. An
    // acknowledgement counts as handled although it posts nothing. As in Feed, the length is the
    // byte count plus one: 4 for three bytes.
    EXPECT_TRUE(device->OnIrcResponse(4, status));
    for (std::uint8_t sub : {DSP_SUB_PEQ_BYPASS, IRC_SUB_RTA, DSP_SUB_INPUT_TRIM}) {
        const std::uint8_t other[] = {sub, OP_DATA, 0, 0, 0, 0};
        // These sub-commands share the group with calibration, so false here means that the
        // calibration decoder left the reply alone.
        EXPECT_FALSE(device->OnIrcResponse(7, other));
    }
}

// --- malformed replies and failed posts ---

TEST_F(Replies, MalformedRepliesAreDroppedWholeWithALogLine) {
    // Several range rows carry as many bytes as their header asks for, so that the range alone is
    // at fault: bands 10 to 11 come with 2 * 6 = 12 bytes, outputs 0 to 8 with 9 * 2 = 18. The
    // short rows do the opposite, with valid ranges and missing bytes. Together they fix the
    // limits at scenes 1 to 10, outputs 0 to 7, bands 0 to 10 and points 0 to 120.
    const struct {
        std::uint8_t group;
        Bytes body;
    } cases[] = {
        {MCMD_MCU, {MCU_SUB_HANDSHAKE, OP_DATA}},                      // no mode byte
        {MCMD_MCU, {MCU_SUB_HANDSHAKE, OP_DATA, 0x00, 62, 1}},         // no slave version
        {MCMD_MCU, {MCU_SUB_FLASH_VERSION, OP_DATA, 1, 6, 0}},             // three of four version numbers
        {MCMD_MCU, {MCU_SUB_BOOTLOADER_VERSION, OP_DATA}},
        {MCMD_MCU, {MCU_SUB_PASSWORD, OP_DATA}},                      // no length
        {MCMD_MCU, {MCU_SUB_PASSWORD, OP_DATA, 5, '1', '2'}},         // password beyond the reply
        {MCMD_MCU, {MCU_SUB_PASSWORD, OP_DATA, 2, '1', '2'}},         // no note length
        {MCMD_MCU, {MCU_SUB_PASSWORD, OP_DATA, 2, '1', '2', 5, 'a'}}, // note beyond the reply
        {MCMD_MCU, {MCU_SUB_41, OP_DATA, 4, 1, 2}},
        {MCMD_MCU, {MCU_SUB_POWER_OFF_TIME, OP_DATA, 3}},
        {MCMD_MCU, {MCU_SUB_UPG_START, OP_ACK}},                      // no acknowledgement code
        {MCMD_SCENE, Cat({SCENE_SUB_NAME, OP_DATA, 3}, Bytes(15, 'a'))},  // 15 name bytes
        {MCMD_SCENE, Cat({SCENE_SUB_NAME, OP_DATA, 0}, Bytes(16, 'a'))},  // scene 0 has no name
        {MCMD_SCENE, Cat({SCENE_SUB_NAME, OP_DATA, 11}, Bytes(16, 'a'))},
        {MCMD_SCENE, {SCENE_SUB_CURRENT, OP_DATA}},
        {MCMD_SCENE, {SCENE_SUB_CURRENT, OP_DATA, 11}},
        {MCMD_SCENE, {SCENE_SUB_VALID, OP_DATA, 1}},
        {MCMD_SCENE, {SCENE_SUB_SAVE, OP_ACK, ACK_READY}},              // no scene
        {MCMD_SCENE, {SCENE_SUB_SAVE, OP_ACK, ACK_READY, 11}},
        {MCMD_SCENE, {SCENE_SUB_DELETE, OP_ACK, ACK_READY, 200}},
        {MCMD_SCENE, {SCENE_SUB_FLASH_UPG_START, OP_ACK}},
        {MCMD_KTV, {KTV_SUB_MIC_VOL, OP_DATA}},
        {MCMD_KTV, {KTV_SUB_ECHO_DELAY, OP_DATA, 1}},
        {MCMD_DSP, {IRC_SUB_STATUS, OP_DATA}},                      // no status
        {MCMD_DSP, {IRC_SUB_STATUS, OP_DATA, 3, 0, 0}},             // no progress
        {MCMD_DSP, {IRC_SUB_STATUS, OP_DATA, 11, 0, 0, 5}},         // no reason
        {MCMD_DSP, {IRC_SUB_DISTANCE, OP_DATA, 3, 2, 1, 1, 1, 1}},    // backwards
        {MCMD_DSP, Cat({IRC_SUB_DISTANCE, OP_DATA, 0, 8}, Bytes(18, 1))},  // output 8 of 8
        {MCMD_DSP, {IRC_SUB_DISTANCE, OP_DATA, 0, 1, 3, 25, 4}},      // values beyond the reply
        {MCMD_DSP, {IRC_SUB_TRIM, OP_DATA, 0}},
        {MCMD_DSP, {IRC_SUB_SPK_LEVEL, OP_DATA, 2, 5, 1, 1, 1}},
        {MCMD_DSP, Cat({IRC_SUB_EQ, OP_DATA, 0, 10, 11}, Bytes(12, 1))},  // band 11
        {MCMD_DSP, Cat({IRC_SUB_EQ, OP_DATA, 8, 0, 0}, Bytes(6, 1))},    // output 8
        {MCMD_DSP, Cat({IRC_SUB_EQ, OP_DATA, 0, 5, 4}, Bytes(12, 1))},   // backwards
        {MCMD_DSP, Cat({IRC_SUB_EQ, OP_DATA, 0, 0, 5}, Bytes(35, 1))},   // six bands need 36 bytes
        {MCMD_DSP, Cat({IRC_SUB_SPECTRUM, OP_DATA, 0, 120, 121}, Bytes(10, 1))},  // point 121
        {MCMD_DSP, Cat({IRC_SUB_SPECTRUM, OP_DATA, 0, 9, 17}, Bytes(40, 1))},     // nine points need 45 bytes
        {MCMD_DSP, {IRC_SUB_SPECTRUM, OP_DATA, 0, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.body));
        // A new capture for each row, so that the dropped line of an earlier row cannot satisfy
        // the check for this one.
        LogCapture log;
        Feed(c.group, c.body);
        EXPECT_TRUE(NothingPosted());
        EXPECT_TRUE(Contains(log.Text(), L"reply dropped"));
        // These are the starting values, so a dropped reply has changed none of them. The
        // handshake without a slave version is the case to watch: it holds a valid mode and model,
        // yet neither may be stored before the whole reply has been checked.
        EXPECT_EQ(device->mModel.load(), -1);
        EXPECT_EQ(device->mcu_is_normal_mode.load(), 0);
        EXPECT_EQ(device->mBootloaderVersion.load(), 0);
        EXPECT_EQ(device->sys_upg_status.load(), UPG_IDLE);
    }
}

TEST_F(Replies, StatusThatNamesAnOutputNeedsOnlyTheOutput) {
    // This reply ends after the output, with no progress or reason byte. It is accepted because
    // the required length depends on the status; the malformed table shows status 3 dropped for
    // lack of progress and 11 for lack of a reason.
    Feed(MCMD_DSP, {IRC_SUB_STATUS, OP_DATA, 8, 3});
    auto m = ircWnd.TryTake();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->wParam, IRC_RET_EQ_DATA_UPDATE);
    EXPECT_EQ(m->lParam, 3);
}

TEST_F(Replies, RecordsWhosePostFailsAreFreed) {
    // No window at all, then windows that have closed. The address sanitizer's leak check
    // fails the run if a record is left behind.
    HWND stale;
    {
        // The queue closes at the end of this inner block while the handle value lives on in
        // stale, which gives a handle to a window that no longer exists.
        platform::QueueTarget closed;
        stale = closed.hwnd();
    }
    // Without this check, a handle that was still valid would let the posts succeed and the test
    // would prove nothing.
    ASSERT_FALSE(IsWindow(stale));
    for (HWND target : {HWND{nullptr}, stale}) {
        device->SetHwnd(target);
        // The scene window is left alone, since none of the replies below are sent to it.
        device->mIrcWnd = target;
        // The nine frames cover the nine record types that the other tests in this file take from
        // the queues. A new record type needs a frame here too, or its failed post goes untested.
        Feed(MCMD_MCU, {MCU_SUB_HANDSHAKE, OP_DATA, 0x00, 62, 1, 6});
        Feed(MCMD_MCU, {MCU_SUB_FLASH_VERSION, OP_DATA, 1, 6, 0, 0});
        Feed(MCMD_MCU, {MCU_SUB_PASSWORD, OP_DATA, 1, 'x', 0});
        Feed(MCMD_MCU, {MCU_SUB_41, OP_DATA, 1, 2});
        Feed(MCMD_SCENE, Cat({SCENE_SUB_NAME, OP_DATA, 2}, Bytes(16, 'n')));
        Feed(MCMD_SCENE, {SCENE_SUB_VALID, OP_DATA, 0, 1});
        Feed(MCMD_DSP, {IRC_SUB_DISTANCE, OP_DATA, 0, 1, 1, 2, 3, 4});
        Feed(MCMD_DSP, {IRC_SUB_EQ, OP_DATA, 0, 0, 0, 0, 100, 1, 0, 18, 0});
        Feed(MCMD_DSP, {IRC_SUB_SPECTRUM, OP_DATA, 0, 0, 0, 0, 100, 0, 0, 0});
    }
    EXPECT_EQ(device->mModel.load(), 62);  // the handshake's state is kept all the same
    // The fixture's queues must be empty because the device was pointed away from them, so no
    // decoder kept using an old handle.
    EXPECT_TRUE(NothingPosted());
}

}  // namespace
