// Decoder of the room calibration's replies (group 1, sub-commands 0x13 to 0x1B): the
// status the calibration window polls for, and the measured data per output and per band.
// Everything goes to the calibration window (mIrcWnd) as WM_IRC_VALUE: a status with a
// plain lParam, data as one record per output, band or point.
//
// OnDspResponse hands every group-1 reply to OnIrcResponse first and stops there when it
// returns true.
#include "device/debug_log.h"
#include "device/dsp_device.h"
#include "device/irc_records.h"
#include "device/reply_helpers.h"

namespace {

using reply::Body;
using reply::NewRecord;
using reply::PostRecord;

void Drop(const Body& b, const wchar_t* why) { reply::DropReply(MCMD_DSP, b, why); }

const wchar_t* const kStatusNames[] = {
    L"IRC_RET_START_TEST",         L"IRC_RET_SPK_STATUS_TEST", L"IRC_RET_LEVEL_TEST",
    L"IRC_RET_DELAY_TEST",         L"IRC_RET_TRIM_TEST",       L"IRC_RET_EQ_TEST",
    L"IRC_RET_SPEAKER_RTA_TEST",   L"IRC_RET_SPEAKER_RTA_UPDATE", L"IRC_RET_EQ_DATA_UPDATE",
    L"IRC_RET_TEST_DATA_UPDATE",   L"IRC_RET_TEST_DONE",       L"IRC_RET_TEST_FAIL",
    L"IRC_RET_TEST_EXIT",
};

const wchar_t* const kFailNames[] = {
    L"IRC_FAIL_NO_VAR", L"IRC_FAIL_NO_MIC", L"IRC_FAIL_NO_SPEAKER",
    L"IRC_FAIL_DELAY",  L"IRC_FAIL_TRIM",   L"IRC_FAIL_EQ",
};

// b[2] status, b[3] output, b[5] progress, b[6] failure reason.
void DecodeStatus(const Body& b, HWND wnd, int outputs) {
    if (!b.Has(3)) return Drop(b, L"no status");
    const std::uint8_t status = b[2];
    LogPrintfW(L"DSP_IRC_CTRL Update Status = 0x%x, progress = %d\n", status, b[5]);
    if (status > IRC_RET_TEST_EXIT) return Drop(b, L"unknown status");

    LPARAM value = 0;
    if (status == IRC_RET_SPEAKER_RTA_UPDATE || status == IRC_RET_EQ_DATA_UPDATE) {
        if (!b.Has(4) || b[3] >= outputs) return Drop(b, L"no output or output out of range");
        value = b[3];
    } else if (status == IRC_RET_TEST_FAIL) {
        // A failure is posted whatever its reason, so that the window stops polling a run
        // the device has given up; the window names only the reasons it knows.
        if (!b.Has(7)) return Drop(b, L"no reason");
        value = b[6];
    } else {
        if (!b.Has(6)) return Drop(b, L"no progress");
        value = b[5];
    }
    if (status == IRC_RET_TEST_FAIL && b[6] <= IRC_FAIL_EQ)
        LogPrintfW(L"IRC_RET_TEST_FAIL->%ls\n", kFailNames[b[6]]);
    else if (status == IRC_RET_TEST_FAIL)
        LogPrintfW(L"IRC_RET_TEST_FAIL->reason %d\n", b[6]);
    else
        LogPrintfW(L"%ls\n", kStatusNames[status]);
    PostMessage(wnd, WM_IRC_VALUE, status, value);
}

// b[2] first output, b[3] last output, entrySize bytes per output from b[4].
void DecodeChannels(const Body& b, HWND wnd, int outputs) {
    const std::uint8_t sub = b[0];
    const std::size_t entrySize = sub == IRC_SUB_DISTANCE ? 2 : 1;
    if (!b.Has(4)) return Drop(b, L"no channel range");
    const std::uint8_t x = b[2], y = b[3];
    const int count = reply::Count(x, y);
    if (count == 0) return Drop(b, L"last channel below the first");
    if (y >= outputs) return Drop(b, L"channel out of range");
    if (!b.Has(4 + entrySize * static_cast<std::size_t>(count))) return Drop(b, L"values beyond the reply");

    switch (sub) {
    case IRC_SUB_DISTANCE: LogPrintfW(L"DSP_IRC_DISTANCE Update from ch(%d) to ch_end(%d) \n", x, y); break;
    case IRC_SUB_TRIM: LogPrintfW(L"IRC_CH_TRIM Update from ch(%d) to ch_end(%d) \n", x, y); break;
    case IRC_SUB_SPK_SIZE: LogPrintfW(L"Get DSP_IRC_SPK_SIZE Update from ch(%d) to ch_end(%d)\n", x, y); break;
    case IRC_SUB_SPK_PHASE: LogPrintfW(L"Get DSP_IRC_SPK_PHASE Update from ch(%d) to ch_end(%d)\n", x, y); break;
    case IRC_SUB_SPK_LEVEL: LogPrintfW(L"Get DSP_IRC_SPK_LEVEL Update from ch(%d) to ch_end(%d)\n", x, y); break;
    default: LogPrintfW(L"Get DSP_IRC_NOISE_LEVEL Update from ch(%d) to ch_end(%d)\n", x, y); break;
    }
    for (int k = 0; k < count; ++k) {
        const std::size_t at = 4 + entrySize * static_cast<std::size_t>(k);
        const int ch = x + k;
        auto record = NewRecord<IrcChannelRecord>();
        record->ch = ch;
        switch (sub) {
        case IRC_SUB_DISTANCE:
            record->value.asFloat = static_cast<float>(b[at] + b[at + 1] / 100.0);
            LogPrintfW(L"ch(%d), distance(%f)\n", ch, static_cast<double>(record->value.asFloat));
            break;
        case IRC_SUB_TRIM:
            record->value.asFloat = static_cast<float>(b[at]);
            LogPrintfW(L"ch(%d), trim(%d)\n", ch, b[at]);
            break;
        case IRC_SUB_SPK_SIZE:
            record->value.asByte[0] = b[at];
            LogPrintfW(L"ch(%d), size(%d)\n", ch, b[at]);
            break;
        case IRC_SUB_SPK_PHASE:
            record->value.asByte[0] = b[at];
            LogPrintfW(L"ch(%d), phase(%d)\n", ch, b[at]);
            break;
        case IRC_SUB_SPK_LEVEL:
            record->value.asInt = b[at];
            LogPrintfW(L"ch(%d), spk_level(%d)\n", ch, b[at]);
            break;
        default:
            record->value.asInt = b[at];
            LogPrintfW(L"ch(%d), noise level(%d)\n", ch, b[at]);
            break;
        }
        PostRecord(wnd, WM_IRC_VALUE, sub, std::move(record));
    }
}

// b[2] output, b[3] first band, b[4] last band; per band from b[5]: frequency u16, Q integer
// part and hundredths, gain + 18 dB integer part and tenths.
void DecodeEq(const Body& b, HWND wnd, int outputs) {
    if (!b.Has(5)) return Drop(b, L"no band range");
    const std::uint8_t ch = b[2], first = b[3], last = b[4];
    const int count = reply::Count(first, last);
    if (count == 0) return Drop(b, L"last band below the first");
    if (ch >= outputs || last >= kIrcEqBands) return Drop(b, L"output or band out of range");
    if (!b.Has(5 + 6 * static_cast<std::size_t>(count))) return Drop(b, L"bands beyond the reply");

    LogPrintfW(L"DSP_IRC_EQ Update from ch(%d) from band(%d) to band_end(%d) \n", ch, first, last);
    for (int k = 0; k < count; ++k) {
        const std::size_t at = 5 + 6 * static_cast<std::size_t>(k);
        auto record = NewRecord<IrcEqRecord>();
        record->ch = ch;
        record->band = first + k;
        record->freq = b.U16(at);
        record->q = static_cast<float>(b[at + 2] + b[at + 3] / 100.0);
        record->gain = static_cast<float>(b[at + 4] + b[at + 5] / 10.0 - 18.0);
        LogPrintfW(L"band(%d), freq(%d), Q(%1.2f), Gain(%.2f)\n", record->band, record->freq,
                   static_cast<double>(record->q), static_cast<double>(record->gain));
        PostRecord(wnd, WM_IRC_VALUE, IRC_SUB_EQ, std::move(record));
    }
}

// b[2] output, b[3] first point, b[4] last point; per point from b[5]: frequency u16, its
// hundredths, gain integer part and hundredths, both signed.
void DecodeSpectrum(const Body& b, HWND wnd, int outputs) {
    if (!b.Has(5)) return Drop(b, L"no point range");
    const std::uint8_t ch = b[2], first = b[3], last = b[4];
    const int count = reply::Count(first, last);
    if (count == 0) return Drop(b, L"last point below the first");
    if (ch >= outputs || last >= kIrcSpectrumPoints) return Drop(b, L"output or point out of range");
    if (!b.Has(5 + 5 * static_cast<std::size_t>(count))) return Drop(b, L"points beyond the reply");

    LogPrintfW(L"DSP_IRC_SPECTRUM Update from band(%d) to band_end(%d) @ ch(%d) \n", first, last, ch);
    for (int k = 0; k < count; ++k) {
        const std::size_t at = 5 + 5 * static_cast<std::size_t>(k);
        auto record = NewRecord<IrcSpectrumRecord>();
        record->ch = ch;
        record->band = first + k;
        record->freq = static_cast<float>(b.U16(at) + b[at + 2] / 100.0);
        record->gain = static_cast<float>(b.Signed(at + 3) + b.Signed(at + 4) / 100.0);
        LogPrintfW(L"band(%d), freq(%f), Gain(%f)\n", record->band, static_cast<double>(record->freq),
                   static_cast<double>(record->gain));
        PostRecord(wnd, WM_IRC_VALUE, IRC_SUB_SPECTRUM, std::move(record));
    }
}

}  // namespace

bool DspDevice::OnIrcResponse(std::uint8_t len, const std::uint8_t* body) {
    const Body b(len, body);
    const std::uint8_t sub = b[0];
    if (sub < IRC_SUB_STATUS || sub > IRC_SUB_NOISE_LEVEL) return false;
    if (b[1] != OP_DATA) return true;  // acknowledgements of the calibration commands

    // Outputs the calibration window keeps data for.
    const int outputs = mOutputNum > 0 && mOutputNum <= 16 ? mOutputNum : 16;
    const HWND wnd = mIrcWnd.load();
    switch (sub) {
    case IRC_SUB_STATUS: DecodeStatus(b, wnd, outputs); break;
    case IRC_SUB_EQ: DecodeEq(b, wnd, outputs); break;
    case IRC_SUB_SPECTRUM: DecodeSpectrum(b, wnd, outputs); break;
    default: DecodeChannels(b, wnd, outputs); break;
    }
    return true;
}
