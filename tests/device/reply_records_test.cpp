// The record-ownership table against what the decoders really post: for every reply that
// carries a record, the table names its type; for every plain value, it names none; every
// row of the table is produced by some decoder; and every posted reply, whatever its bytes,
// is freed by DeleteReplyRecord (the sanitizer build checks that nothing leaks and that
// every delete matches its allocation).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "device/reply_records.h"
#include "link_test_support.h"
#include "platform/messaging.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using reply::kNoRecord;
using reply::kRecordKind;
using reply::RecordKind;
using reply::RecordKindOf;

constexpr std::uint8_t D = OP_DATA;

// Plain values the decoders post are bytes, signed bytes or u16; anything beyond is an
// address, i.e. a record.
bool LooksLikeRecord(LPARAM lParam) { return std::llabs(static_cast<long long>(lParam)) > 0xFFFF; }

// Every window the decoders post to is one queue.
class ReplyRecords : public ::testing::Test {
protected:
    void SetUp() override {
        device.SetModelConfig(62, 8, 6, 0, false);
        device.SetHwnd(wnd.hwnd());
        device.mSceneWnd = wnd.hwnd();
        device.mIrcWnd = wnd.hwnd();
        device.mNoiseWnd = wnd.hwnd();
    }
    void TearDown() override { FreeAll(); }

    void Reply(std::uint8_t group, const Bytes& body) {
        ASSERT_GE(body.size(), 2u);
        ASSERT_LE(body.size(), 60u);
        device.DispatchFrame(static_cast<std::uint8_t>(body.size() + 1), group, body.data());
    }

    std::vector<platform::QueueTarget::Message> TakeAll() {
        std::vector<platform::QueueTarget::Message> out;
        while (auto m = wnd.TryTake()) out.push_back(*m);
        return out;
    }
    void FreeAll() {
        for (const auto& m : TakeAll()) DeleteReplyRecord(m.msg, m.wParam, m.lParam);
    }

    platform::QueueTarget wnd;
    link_test::TestDevice device;
};

// One reply of each kind the decoders post, and what the table must say about it.
struct Case {
    std::uint8_t group;
    Bytes body;
    UINT msg;        // the message posted
    WPARAM wParam;
    RecordKind kind; // the record it carries, or kNoRecord
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        // group 1: records
        {MCMD_DSP, {DSP_SUB_FILTER, D, 0, 0, 0, 0, 1, 0x00, 0x50, 2, 0, 0x4E, 0x20, 4},
         WM_DSP_VALUE, DSP_SUB_FILTER, kRecordKind<DspFilterRecord>},
        {MCMD_DSP, {DSP_SUB_EQ, D, 0, 0, 1, 3, 3, 0x03, 0xE8, 1, 0, 18, 0},
         WM_DSP_VALUE, DSP_SUB_EQ, kRecordKind<DspEqRecord>},
        {MCMD_DSP, {DSP_SUB_DELAY, D, 0, 0, 2, 2, 1, 0x00, 0x10},
         WM_DSP_VALUE, DSP_SUB_DELAY, kRecordKind<DspChannelRecord>},
        {MCMD_DSP, {DSP_SUB_TRIM, D, 0, 0, 2, 2, 0xF6}, WM_DSP_VALUE, DSP_SUB_TRIM, kRecordKind<DspChannelRecord>},
        {MCMD_DSP, {DSP_SUB_MUTE_CH, D, 0, 0, 2, 2, 1}, WM_DSP_VALUE, DSP_SUB_MUTE_CH, kRecordKind<DspChannelRecord>},
        {MCMD_DSP, {DSP_SUB_PHASE, D, 0, 0, 2, 2, 1}, WM_DSP_VALUE, DSP_SUB_PHASE, kRecordKind<DspChannelRecord>},
        {MCMD_DSP, {DSP_SUB_MIX_CH, D, 0, 1, 2, 2, 0x05}, WM_DSP_VALUE, DSP_SUB_MIX_CH, kRecordKind<DspMixRecord>},
        {MCMD_DSP, {DSP_SUB_CH_TYPE, D, 0, 0, 2, 2, 3}, WM_DSP_VALUE, DSP_SUB_CH_TYPE, kRecordKind<DspChannelRecord>},
        {MCMD_DSP, {DSP_SUB_CH_LINK, D, 0, 1, 0x01, 0x23, 0x45, 0x67},
         WM_DSP_VALUE, DSP_SUB_CH_LINK, kRecordKind<DspLinkRecord>},
        {MCMD_DSP, {DSP_SUB_CH_LOCK, D, 0, 1}, WM_DSP_VALUE, DSP_SUB_CH_LOCK, kRecordKind<DspLockRecord>},
        {MCMD_DSP, {DSP_SUB_PEQ_BYPASS, D, 0, 0, 2, 2, 1},
         WM_DSP_VALUE, DSP_SUB_PEQ_BYPASS, kRecordKind<DspChannelRecord>},
        {MCMD_DSP, {DSP_SUB_INPUT_TRIM, D, 0, 0, 1, 2, 5, 6},
         WM_DSP_VALUE, DSP_SUB_INPUT_TRIM, kRecordKind<DspInputRangeRecord>},
        {MCMD_DSP, {DSP_SUB_INPUT_MUTE, D, 0, 0, 1, 2, 1, 0},
         WM_DSP_VALUE, DSP_SUB_INPUT_MUTE, kRecordKind<DspInputRangeRecord>},
        {MCMD_DSP, {DSP_SUB_INPUT_PHASE, D, 0, 0, 1, 1, 1},
         WM_DSP_VALUE, DSP_SUB_INPUT_PHASE, kRecordKind<DspChannelRecord>},
        {MCMD_DSP, {DSP_SUB_INPUT_EQ, D, 0, 0, 1, 0, 0, 0x00, 0x64, 1, 0, 18, 0},
         WM_DSP_VALUE, DSP_SUB_INPUT_EQ, kRecordKind<DspEqRecord>},
        {MCMD_DSP, {DSP_SUB_INPUT_MIX_TRIM, D, 0, 0, 1, 0, 1, 7, 8},
         WM_DSP_VALUE, DSP_SUB_INPUT_MIX_TRIM, kRecordKind<DspInputMixTrimRecord>},
        {MCMD_DSP, {DSP_SUB_INPUT_NOISE, D, 0, 1, 40, 5, 41, 0},
         WM_DSP_VALUE, DSP_SUB_INPUT_NOISE, kRecordKind<DspInputNoiseRecord>},
        {MCMD_DSP, {DSP_SUB_CH_TRIM_LINK, D, 0, 1, 0x01, 0x23, 0x45, 0x67},
         WM_DSP_VALUE, DSP_SUB_CH_TRIM_LINK, kRecordKind<DspLinkRecord>},
        {MCMD_DSP, {DSP_SUB_CH_DELAY_LINK, D, 0, 1, 0x01, 0x23, 0x45, 0x67},
         WM_DSP_VALUE, DSP_SUB_CH_DELAY_LINK, kRecordKind<DspLinkRecord>},
        {MCMD_DSP, {DSP_SUB_CH_SOLO, D, 0, 0, 2, 2, 1}, WM_DSP_VALUE, DSP_SUB_CH_SOLO, kRecordKind<DspChannelRecord>},
        {MCMD_DSP, {DSP_SUB_SPEAKER_CONFIG, D, 0x1F},
         WM_DSP_VALUE, DSP_SUB_SPEAKER_CONFIG, kRecordKind<DspSpeakerConfigRecord>},
        {MCMD_DSP, {DSP_SUB_MIX_TYPE, D, 0, 1, 2}, WM_DSP_VALUE, DSP_SUB_MIX_TYPE, kRecordKind<DspMixTypeRecord>},
        {MCMD_DSP, {DSP_SUB_HPF_Q_FACT_MODE, D, 0, 0, 2, 2, 1},
         WM_DSP_VALUE, DSP_SUB_HPF_Q_FACT_MODE, kRecordKind<DspQFactModeRecord>},
        {MCMD_DSP, {DSP_SUB_LPF_Q_FACT_MODE, D, 0, 0, 2, 2, 1},
         WM_DSP_VALUE, DSP_SUB_LPF_Q_FACT_MODE, kRecordKind<DspQFactModeRecord>},
        {MCMD_DSP, {DSP_SUB_COMPRESSOR, D, 0, 0, 2, 2, 0, 80, 0, 4, 0, 2, 0, 0, 10, 0, 100},
         WM_DSP_VALUE, DSP_SUB_COMPRESSOR, kRecordKind<DspCompressorRecord>},
        // group 1: plain values
        {MCMD_DSP, {DSP_SUB_SOURCE, D, 0x53}, WM_DSP_VALUE, DSP_SUB_SOURCE, kNoRecord},
        {MCMD_DSP, {DSP_SUB_MAIN_VOLUME, D, 0xFB}, WM_DSP_VALUE, DSP_SUB_MAIN_VOLUME, kNoRecord},
        {MCMD_DSP, {DSP_SUB_SUBWOOFER_VOLUME, D, 0x80}, WM_DSP_VALUE, DSP_SUB_SUBWOOFER_VOLUME, kNoRecord},
        {MCMD_DSP, {DSP_SUB_MUTE, D, 1}, WM_DSP_VALUE, DSP_SUB_MUTE, kNoRecord},
        {MCMD_DSP, {DSP_SUB_INPUT_THRESHOLD, D, 0xC4}, WM_DSP_VALUE, DSP_SUB_INPUT_THRESHOLD, kNoRecord},
        {MCMD_DSP, {DSP_SUB_REMOTE_CH, D, 0xFF, 0xFF}, WM_DSP_VALUE, DSP_SUB_REMOTE_CH, kNoRecord},
        {MCMD_DSP, {DSP_SUB_FACTORY_PRESET, D, 2}, WM_DSP_VALUE, DSP_SUB_FACTORY_PRESET, kNoRecord},
        {MCMD_DSP, {DSP_SUB_SETUP_MODE, D, 1}, WM_DSP_VALUE, DSP_SUB_SETUP_MODE, kNoRecord},
        {MCMD_DSP, {DSP_SUB_AUTO_ON, D, 1}, WM_DSP_VALUE, DSP_SUB_AUTO_ON, kNoRecord},
        // calibration
        {MCMD_DSP, {IRC_SUB_STATUS, D, IRC_RET_TEST_DONE, 0, 0, 100}, WM_IRC_VALUE, IRC_RET_TEST_DONE, kNoRecord},
        {MCMD_DSP, {IRC_SUB_STATUS, D, IRC_RET_EQ_DATA_UPDATE, 3, 0, 50},
         WM_IRC_VALUE, IRC_RET_EQ_DATA_UPDATE, kNoRecord},
        {MCMD_DSP, {IRC_SUB_DISTANCE, D, 1, 1, 2, 50}, WM_IRC_VALUE, IRC_SUB_DISTANCE, kRecordKind<IrcChannelRecord>},
        {MCMD_DSP, {IRC_SUB_TRIM, D, 1, 1, 3}, WM_IRC_VALUE, IRC_SUB_TRIM, kRecordKind<IrcChannelRecord>},
        {MCMD_DSP, {IRC_SUB_EQ, D, 1, 4, 4, 0x03, 0xE8, 1, 0, 18, 0},
         WM_IRC_VALUE, IRC_SUB_EQ, kRecordKind<IrcEqRecord>},
        {MCMD_DSP, {IRC_SUB_SPK_SIZE, D, 1, 1, 2}, WM_IRC_VALUE, IRC_SUB_SPK_SIZE, kRecordKind<IrcChannelRecord>},
        {MCMD_DSP, {IRC_SUB_SPK_PHASE, D, 1, 1, 1}, WM_IRC_VALUE, IRC_SUB_SPK_PHASE, kRecordKind<IrcChannelRecord>},
        {MCMD_DSP, {IRC_SUB_SPK_LEVEL, D, 1, 1, 80}, WM_IRC_VALUE, IRC_SUB_SPK_LEVEL, kRecordKind<IrcChannelRecord>},
        {MCMD_DSP, {IRC_SUB_SPECTRUM, D, 1, 9, 9, 0x03, 0xE8, 0, 0xFD, 0},
         WM_IRC_VALUE, IRC_SUB_SPECTRUM, kRecordKind<IrcSpectrumRecord>},
        {MCMD_DSP, {IRC_SUB_NOISE_LEVEL, D, 1, 1, 30},
         WM_IRC_VALUE, IRC_SUB_NOISE_LEVEL, kRecordKind<IrcChannelRecord>},
        // group 2
        {MCMD_SCENE, {SCENE_SUB_NAME, D, 3, 'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         WM_SCENE_VALUE, SCENE_SUB_NAME, kRecordKind<SceneNameRecord>},
        {MCMD_SCENE, {SCENE_SUB_VALID, D, 0x02, 0x05}, WM_SCENE_VALUE, SCENE_SUB_VALID, kRecordKind<SceneValidRecord>},
        {MCMD_SCENE, {SCENE_SUB_CURRENT, D, 3}, WM_SCENE_VALUE, SCENE_SUB_CURRENT, kNoRecord},
        {MCMD_SCENE, {SCENE_SUB_SAVE, OP_ACK, ACK_READY, 10}, WM_SCENE_VALUE, 10, kNoRecord},  // wParam the scene saved
        {MCMD_SCENE, {SCENE_SUB_DELETE, OP_ACK, ACK_READY, 4}, WM_SCENE_DELETE_ACK, 4, kNoRecord},
        // group 3
        {MCMD_MCU, {MCU_SUB_HANDSHAKE, D, 0, 62, 3, 4},
         WM_MCU_VALUE, MCU_SUB_HANDSHAKE, kRecordKind<McuHandshakeRecord>},
        {MCMD_MCU, {MCU_SUB_HANDSHAKE, D, 0xF0}, WM_DEVICE_STATUS_ABNORMAL, 0, kNoRecord},
        {MCMD_MCU, {MCU_SUB_FLASH_VERSION, D, 1, 2, 3, 4},
         WM_MCU_VALUE, MCU_SUB_FLASH_VERSION, kRecordKind<McuFlashVersionRecord>},
        {MCMD_MCU, {MCU_SUB_PASSWORD, D, 2, 'p', 'w', 1, 'n'},
         WM_MCU_VALUE, MCU_SUB_PASSWORD, kRecordKind<McuPasswordRecord>},
        {MCMD_MCU, {MCU_SUB_41, D, 2, 5, 6}, WM_MCU_VALUE, MCU_SUB_41, kRecordKind<McuBytesRecord>},
        {MCMD_MCU, {MCU_SUB_POWER_OFF_TIME, D, 0x03, 0xE8}, WM_MCU_VALUE, MCU_SUB_POWER_OFF_TIME, kNoRecord},
        // group 7
        {MCMD_KTV, {KTV_SUB_MIC_VOL, D, 5}, WM_KTV_VALUE, KTV_SUB_MIC_VOL, kNoRecord},
        {MCMD_KTV, {KTV_SUB_ECHO_DELAY, D, 0x01, 0x2C}, WM_KTV_VALUE, KTV_SUB_ECHO_DELAY, kNoRecord},
        {MCMD_KTV, {KTV_SUB_BASS_GAIN, D, 0xFD}, WM_KTV_VALUE, KTV_SUB_BASS_GAIN, kNoRecord},
    };
    return cases;
}

TEST_F(ReplyRecords, TableNamesWhatEachDecoderPosts) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(testing::Message() << "group " << int{c.group} << " sub 0x" << std::hex << int{c.body[0]});
        Reply(c.group, c.body);
        auto posted = TakeAll();
        ASSERT_EQ(posted.size(), 1u);
        const auto& m = posted[0];
        EXPECT_EQ(m.msg, c.msg);
        EXPECT_EQ(m.wParam, c.wParam);
        EXPECT_EQ(RecordKindOf(m.msg, m.wParam), c.kind);
        EXPECT_EQ(LooksLikeRecord(m.lParam), c.kind != kNoRecord);
        DeleteReplyRecord(m.msg, m.wParam, m.lParam);
    }
}

TEST_F(ReplyRecords, EveryRowOfTheTableIsPostedBySomeDecoder) {
    std::set<std::pair<UINT, WPARAM>> produced;
    for (const Case& c : Cases())
        if (c.kind != kNoRecord) produced.insert({c.msg, c.wParam});
    for (const auto& row : reply::kReplyRecords) {
        SCOPED_TRACE(testing::Message() << "message " << row.message << " sub 0x" << std::hex << int{row.sub});
        EXPECT_TRUE(produced.count({row.message, row.sub})) << "a row no case covers";
        EXPECT_NE(row.kind, kNoRecord);
    }
    // One row per (message, sub): a second row would never be read.
    std::set<std::pair<UINT, WPARAM>> rows;
    for (const auto& row : reply::kReplyRecords) EXPECT_TRUE(rows.insert({row.message, row.sub}).second);
}

// Every group, sub-command and operation type with bodies of many lengths and fillings:
// whatever a decoder posts, the table knows whether it is a record, and DeleteReplyRecord
// frees it. A record the table calls a plain value would leak (and look like an address);
// a record freed as the wrong type is caught by the decoders' own check when it is posted
// and by the sanitizer when it is freed.
TEST_F(ReplyRecords, EveryPostedReplyIsFreedByTheTable) {
    std::mt19937 rng(21);
    const std::uint8_t groups[] = {MCMD_DSP, MCMD_SCENE, MCMD_MCU, MCMD_KTV};
    const std::uint8_t ops[] = {OP_DATA, OP_ACK};
    const std::size_t sizes[] = {2, 3, 4, 5, 6, 7, 8, 9, 11, 14, 19, 24, 35, 60};
    std::size_t records = 0;
    for (std::uint8_t group : groups) {
        for (int sub = 0; sub < 256; ++sub) {
            for (std::uint8_t op : ops) {
                for (std::size_t size : sizes) {
                    for (int fill = 0; fill < 4; ++fill) {
                        Bytes body(size);
                        body[0] = static_cast<std::uint8_t>(sub);
                        body[1] = op;
                        for (std::size_t i = 2; i < size; ++i) {
                            switch (fill) {
                            case 0: body[i] = 0; break;
                            case 1: body[i] = 1; break;
                            case 2: body[i] = ACK_READY; break;
                            default: body[i] = static_cast<std::uint8_t>(rng() % 4); break;
                            }
                        }
                        Reply(group, body);
                        for (const auto& m : TakeAll()) {
                            const bool record = RecordKindOf(m.msg, m.wParam) != kNoRecord;
                            EXPECT_EQ(LooksLikeRecord(m.lParam), record)
                                << "group " << int{group} << " sub 0x" << std::hex << sub << " op 0x" << int{op}
                                << ": message " << std::dec << m.msg << " wParam " << m.wParam;
                            records += record;
                            DeleteReplyRecord(m.msg, m.wParam, m.lParam);
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(records, 1000u);  // the sweep reaches the record paths, not only the drops
}

// --- taking a record ---

TEST_F(ReplyRecords, TakeReturnsTheRecordOfItsOwnType) {
    Reply(MCMD_DSP, {DSP_SUB_FILTER, D, 0, 0, 3, 3, 1, 0x00, 0x50, 2, 0, 0x4E, 0x20, 4});
    auto m = wnd.TryTake();
    ASSERT_TRUE(m);
    auto filter = TakeDspRecord<DspFilterRecord>(m->wParam, m->lParam);
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->ch, 3);
    EXPECT_EQ(filter->hp_freq, 80);
    EXPECT_EQ(filter->lp_freq, 20000);

    Reply(MCMD_MCU, {MCU_SUB_HANDSHAKE, D, 0, 62, 3, 4});
    m = wnd.TryTake();
    ASSERT_TRUE(m);
    auto hs = TakeMcuRecord<McuHandshakeRecord>(m->wParam, m->lParam);
    ASSERT_TRUE(hs);
    EXPECT_EQ(hs->model, 62);

    Reply(MCMD_SCENE, {SCENE_SUB_VALID, D, 0x02, 0x05});
    m = wnd.TryTake();
    ASSERT_TRUE(m);
    auto valid = TakeSceneRecord<SceneValidRecord>(m->wParam, m->lParam);
    ASSERT_TRUE(valid);
    EXPECT_EQ(valid->mask, 0x0205u);

    Reply(MCMD_DSP, {IRC_SUB_SPECTRUM, D, 1, 9, 9, 0x03, 0xE8, 0, 0xFD, 0});
    m = wnd.TryTake();
    ASSERT_TRUE(m);
    auto point = TakeIrcRecord<IrcSpectrumRecord>(m->wParam, m->lParam);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->band, 9);
}

TEST_F(ReplyRecords, TakeOfAnotherTypeFreesTheRecordAndReturnsNull) {
    link_test::LogCapture log;
    Reply(MCMD_DSP, {DSP_SUB_EQ, D, 0, 0, 1, 3, 3, 0x03, 0xE8, 1, 0, 18, 0});  // an equaliser band
    auto m = wnd.TryTake();
    ASSERT_TRUE(m);
    EXPECT_EQ(TakeDspRecord<DspFilterRecord>(m->wParam, m->lParam), nullptr);  // freed: no leak
    // The same sub-command under another message is not that record either.
    Reply(MCMD_DSP, {DSP_SUB_EQ, D, 0, 0, 1, 3, 3, 0x03, 0xE8, 1, 0, 18, 0});
    m = wnd.TryTake();
    ASSERT_TRUE(m);
    EXPECT_EQ(TakeMcuRecord<DspEqRecord>(m->wParam, m->lParam), nullptr);  // WM_MCU_VALUE 0x06: none
    EXPECT_TRUE(TakeDspRecord<DspEqRecord>(m->wParam, m->lParam));         // still there, now taken
    EXPECT_TRUE(link_test::Contains(log.Text(), L"taken as another type"));
}

TEST_F(ReplyRecords, PlainValuesAndNullCarryNothing) {
    // A plain value is never taken for an address, whatever its value.
    EXPECT_EQ(TakeDspRecord<DspChannelRecord>(DSP_SUB_MAIN_VOLUME, -5), nullptr);
    EXPECT_EQ(TakeSceneRecord<SceneNameRecord>(3, 0), nullptr);  // a save acknowledgement of scene 3
    EXPECT_EQ(TakeIrcRecord<IrcChannelRecord>(IRC_RET_TEST_FAIL, IRC_FAIL_NO_MIC), nullptr);
    EXPECT_EQ(TakeDspRecord<DspFilterRecord>(DSP_SUB_FILTER, 0), nullptr);
    DeleteReplyRecord(WM_DSP_VALUE, DSP_SUB_MAIN_VOLUME, -5);
    DeleteReplyRecord(WM_KTV_VALUE, KTV_SUB_ECHO_DELAY, 300);
    DeleteReplyRecord(WM_DSP_VALUE, DSP_SUB_FILTER, 0);
    DeleteReplyRecord(WM_CLOSE, DSP_SUB_FILTER, 12345);  // not a reply: left alone
}

// A record posted to a window that goes away before it is delivered reaches the discard
// handler, which frees it (the sanitizer build reports a leak otherwise).
TEST_F(ReplyRecords, DiscardHandlerFreesUndeliveredRecords) {
    platform::SetDiscardedMessageHandler(&DeleteReplyRecord);
    {
        auto gone = std::make_unique<platform::QueueTarget>();
        device.SetHwnd(gone->hwnd());
        const std::uint8_t filter[] = {1, 0x00, 0x50, 2, 0, 0x4E, 0x20, 4};
        Bytes filters = {DSP_SUB_FILTER, D, 0, 0, 0, 3};  // outputs 0 to 3, then one filter each
        filters.resize(6 + 4 * sizeof filter);
        for (std::size_t i = 6; i < filters.size(); ++i) filters[i] = filter[(i - 6) % sizeof filter];
        Reply(MCMD_DSP, filters);
        Reply(MCMD_MCU, {MCU_SUB_HANDSHAKE, D, 0, 62, 3, 4});
        EXPECT_EQ(gone->Size(), 5u);
    }
    platform::SetDiscardedMessageHandler(nullptr);
    device.SetHwnd(wnd.hwnd());
}

}  // namespace
