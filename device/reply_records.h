// Who owns what a posted reply carries: for every reply message and sub-command, the record
// type its lParam points to, or none (a plain value).
//
// The reply decoders post WM_DSP_VALUE, WM_MCU_VALUE, WM_SCENE_VALUE, WM_SCENE_DELETE_ACK,
// WM_IRC_VALUE, WM_KTV_VALUE and WM_DEVICE_STATUS_ABNORMAL (device/dsp_protocol.h). wParam
// is the reply's sub-command, except for two plain values: the scene number of a scene
// save or delete acknowledgement and the status of a calibration status reply; neither
// range meets a sub-command that carries a record. A record is allocated with new; once
// the post has succeeded it belongs to the receiving window.
//
// A handler takes the record on entry, by the type its sub-command names:
//
//     LRESULT CMainWnd::OnDspValue(WPARAM wParam, LPARAM lParam) {
//         switch (wParam) {
//         case DSP_SUB_FILTER:
//             if (auto r = TakeDspRecord<DspFilterRecord>(wParam, lParam)) ApplyFilter(*r);
//             break;
//         case DSP_SUB_MAIN_VOLUME: ShowVolume(static_cast<int>(lParam)); break;
//         default: DeleteReplyRecord(WM_DSP_VALUE, wParam, lParam); break;  // not handled here
//         }
//         return 0;
//     }
//
// A message that is not handled, or that can no longer be delivered, goes to
// DeleteReplyRecord, which frees whatever the table says it carries; the program installs
// it as the discard handler (platform::SetDiscardedMessageHandler). Every function here is
// safe on any thread and for any message, wParam and lParam (an lParam of 0 is nothing).
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#include "device/dsp_protocol.h"
#include "device/dsp_records.h"
#include "device/irc_records.h"
#include "device/mcu_records.h"
#include "platform/win_types.h"

namespace reply {

// Every record type a reply may carry. A record's kind is its place in this list plus one;
// 0 is "no record".
template <class... T>
struct RecordTypes {
    static constexpr std::size_t kCount = sizeof...(T);
};
using AllRecordTypes =
    RecordTypes<DspFilterRecord, DspEqRecord, DspChannelRecord, DspMixRecord, DspLinkRecord, DspLockRecord,
                DspInputRangeRecord, DspInputMixTrimRecord, DspInputNoiseRecord, DspSpeakerConfigRecord,
                DspMixTypeRecord, DspQFactModeRecord, DspCompressorRecord, SceneNameRecord, SceneValidRecord,
                McuHandshakeRecord, McuFlashVersionRecord, McuPasswordRecord, McuBytesRecord, IrcChannelRecord,
                IrcEqRecord, IrcSpectrumRecord>;

using RecordKind = int;
constexpr RecordKind kNoRecord = 0;

namespace detail {
template <class T, class List>
struct KindOf;
template <class T, class... Rest>
struct KindOf<T, RecordTypes<T, Rest...>> : std::integral_constant<RecordKind, 1> {};
template <class T, class First, class... Rest>
struct KindOf<T, RecordTypes<First, Rest...>>
    : std::integral_constant<RecordKind, 1 + KindOf<T, RecordTypes<Rest...>>::value> {};
}  // namespace detail

// The kind of record type T; a type that is not in AllRecordTypes does not compile.
template <class T>
inline constexpr RecordKind kRecordKind = detail::KindOf<T, AllRecordTypes>::value;

// One row of the table: message `message` with wParam `sub` carries a record of `kind`.
struct RecordEntry {
    UINT message;
    std::uint8_t sub;
    RecordKind kind;
};

// The table. Every (message, wParam) not listed carries a plain value.
inline constexpr RecordEntry kReplyRecords[] = {
    {WM_DSP_VALUE, DSP_SUB_FILTER, kRecordKind<DspFilterRecord>},
    {WM_DSP_VALUE, DSP_SUB_EQ, kRecordKind<DspEqRecord>},
    {WM_DSP_VALUE, DSP_SUB_DELAY, kRecordKind<DspChannelRecord>},
    {WM_DSP_VALUE, DSP_SUB_TRIM, kRecordKind<DspChannelRecord>},
    {WM_DSP_VALUE, DSP_SUB_MUTE_CH, kRecordKind<DspChannelRecord>},
    {WM_DSP_VALUE, DSP_SUB_PHASE, kRecordKind<DspChannelRecord>},
    {WM_DSP_VALUE, DSP_SUB_MIX_CH, kRecordKind<DspMixRecord>},
    {WM_DSP_VALUE, DSP_SUB_CH_TYPE, kRecordKind<DspChannelRecord>},
    {WM_DSP_VALUE, DSP_SUB_CH_LINK, kRecordKind<DspLinkRecord>},
    {WM_DSP_VALUE, DSP_SUB_CH_LOCK, kRecordKind<DspLockRecord>},
    {WM_DSP_VALUE, DSP_SUB_PEQ_BYPASS, kRecordKind<DspChannelRecord>},
    {WM_DSP_VALUE, DSP_SUB_INPUT_TRIM, kRecordKind<DspInputRangeRecord>},
    {WM_DSP_VALUE, DSP_SUB_INPUT_MUTE, kRecordKind<DspInputRangeRecord>},
    {WM_DSP_VALUE, DSP_SUB_INPUT_PHASE, kRecordKind<DspChannelRecord>},
    {WM_DSP_VALUE, DSP_SUB_INPUT_EQ, kRecordKind<DspEqRecord>},
    {WM_DSP_VALUE, DSP_SUB_INPUT_MIX_TRIM, kRecordKind<DspInputMixTrimRecord>},
    {WM_DSP_VALUE, DSP_SUB_INPUT_NOISE, kRecordKind<DspInputNoiseRecord>},
    {WM_DSP_VALUE, DSP_SUB_CH_TRIM_LINK, kRecordKind<DspLinkRecord>},
    {WM_DSP_VALUE, DSP_SUB_CH_DELAY_LINK, kRecordKind<DspLinkRecord>},
    {WM_DSP_VALUE, DSP_SUB_CH_SOLO, kRecordKind<DspChannelRecord>},
    {WM_DSP_VALUE, DSP_SUB_SPEAKER_CONFIG, kRecordKind<DspSpeakerConfigRecord>},
    {WM_DSP_VALUE, DSP_SUB_MIX_TYPE, kRecordKind<DspMixTypeRecord>},
    {WM_DSP_VALUE, DSP_SUB_HPF_Q_FACT_MODE, kRecordKind<DspQFactModeRecord>},
    {WM_DSP_VALUE, DSP_SUB_LPF_Q_FACT_MODE, kRecordKind<DspQFactModeRecord>},
    {WM_DSP_VALUE, DSP_SUB_COMPRESSOR, kRecordKind<DspCompressorRecord>},
    {WM_SCENE_VALUE, SCENE_SUB_NAME, kRecordKind<SceneNameRecord>},
    {WM_SCENE_VALUE, SCENE_SUB_VALID, kRecordKind<SceneValidRecord>},
    {WM_MCU_VALUE, MCU_SUB_HANDSHAKE, kRecordKind<McuHandshakeRecord>},
    {WM_MCU_VALUE, MCU_SUB_FLASH_VERSION, kRecordKind<McuFlashVersionRecord>},
    {WM_MCU_VALUE, MCU_SUB_PASSWORD, kRecordKind<McuPasswordRecord>},
    {WM_MCU_VALUE, MCU_SUB_41, kRecordKind<McuBytesRecord>},
    {WM_IRC_VALUE, IRC_SUB_DISTANCE, kRecordKind<IrcChannelRecord>},
    {WM_IRC_VALUE, IRC_SUB_TRIM, kRecordKind<IrcChannelRecord>},
    {WM_IRC_VALUE, IRC_SUB_EQ, kRecordKind<IrcEqRecord>},
    {WM_IRC_VALUE, IRC_SUB_SPK_SIZE, kRecordKind<IrcChannelRecord>},
    {WM_IRC_VALUE, IRC_SUB_SPK_PHASE, kRecordKind<IrcChannelRecord>},
    {WM_IRC_VALUE, IRC_SUB_SPK_LEVEL, kRecordKind<IrcChannelRecord>},
    {WM_IRC_VALUE, IRC_SUB_SPECTRUM, kRecordKind<IrcSpectrumRecord>},
    {WM_IRC_VALUE, IRC_SUB_NOISE_LEVEL, kRecordKind<IrcChannelRecord>},
};

// The kind of record that message with wParam carries; kNoRecord for a plain value (and for
// messages this table does not know).
constexpr RecordKind RecordKindOf(UINT message, WPARAM wParam) {
    for (const RecordEntry& e : kReplyRecords)
        if (e.message == message && e.sub == wParam) return e.kind;
    return kNoRecord;
}

// Frees the record of `kind` at lParam (nothing for kNoRecord, an unknown kind or 0).
void DeleteRecord(RecordKind kind, LPARAM lParam);
// Logs that a handler asked (message, wParam) for a record type it does not carry.
void LogWrongRecordType(UINT message, WPARAM wParam);

// The record that a message carries, owned by the caller; null when (message, wParam)
// carries no T. When it carries a record of another type that record is freed here (a
// handler that asks for the wrong type is a mistake of ours: it is logged), so nothing
// leaks either way.
template <class T>
std::unique_ptr<T> TakeRecord(UINT message, WPARAM wParam, LPARAM lParam) {
    const RecordKind kind = RecordKindOf(message, wParam);
    if (kind == kRecordKind<T> && lParam != 0) return std::unique_ptr<T>(reinterpret_cast<T*>(lParam));
    if (kind != kNoRecord && lParam != 0) {
        LogWrongRecordType(message, wParam);
        DeleteRecord(kind, lParam);
    }
    return nullptr;
}

}  // namespace reply

// What a handler calls on entry, one per reply message that carries records.
template <class T>
std::unique_ptr<T> TakeDspRecord(WPARAM wParam, LPARAM lParam) {
    return reply::TakeRecord<T>(WM_DSP_VALUE, wParam, lParam);
}
template <class T>
std::unique_ptr<T> TakeMcuRecord(WPARAM wParam, LPARAM lParam) {
    return reply::TakeRecord<T>(WM_MCU_VALUE, wParam, lParam);
}
template <class T>
std::unique_ptr<T> TakeSceneRecord(WPARAM wParam, LPARAM lParam) {
    return reply::TakeRecord<T>(WM_SCENE_VALUE, wParam, lParam);
}
template <class T>
std::unique_ptr<T> TakeIrcRecord(WPARAM wParam, LPARAM lParam) {
    return reply::TakeRecord<T>(WM_IRC_VALUE, wParam, lParam);
}

// Frees whatever a posted reply carries: the record that the table names for (message,
// wParam), nothing for a plain value or a message that is not a reply. Fits
// platform::SetDiscardedMessageHandler.
void DeleteReplyRecord(UINT message, WPARAM wParam, LPARAM lParam);
