// Equaliser editing: the curve control's drags, the band rows' edits, sliders, steps and
// enable buttons.
//
// Shared rules of the band edits:
//   partner   what is stored in a band of the current output is stored in the same band
//             of its linked partner, and every band command sent for the current output is
//             sent for the partner too;
//   shown     an edit equal to the band as the row and the curve show it (gain 0 when the
//             band is disabled or the output bypassed) does nothing at all;
//   leave     an edit of a bypassed output first zeroes (and sends) every stored gain of it
//             and its partner: the hidden gains go as soon as the user edits;
//   state     the output counts as bypassed exactly when its gains are all 0; the bypass
//             byte and command follow, and "btn_bypass" offers what can be done.
// Commands go queued with scene 0 and source 0: dropped while queued mode is off.
#include <cmath>

#include "device/debug_log.h"
#include "manager/control_helpers.h"
#include "manager/edit_values.h"
#include "manager/equalizer_manager.h"
#include "manager/equalizer_view.h"
#include "toolkit/edit_ui.h"
#include "toolkit/sbutton_ui.h"
#include "toolkit/slider_ui.h"
#include "toolkit/win_api.h"

namespace {

bool Near(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

// Whether freq, q and gain are band b as shown (its gain shown as shownGain).
bool IsShownBand(const EqBand& b, float shownGain, int freq, float q, float gain) {
    return b.freq == freq && Near(b.q, q, 0.01) && Near(shownGain, gain, 0.01);
}

// The gain limits of a band's slider in dB (its range / 10, integer division); without
// the slider, those of a band.
int GainMinDb(const DuiLib::CSliderUI* slider) {
    return slider ? slider->GetMinValue() / 10 : static_cast<int>(kMinBandGainDb);
}

int GainMaxDb(const DuiLib::CSliderUI* slider) {
    return slider ? slider->GetMaxValue() / 10 : static_cast<int>(kMaxBandGainDb);
}

// The frequency band's edit shows in output ch's row, falling back to the stored one when
// unreadable or out of range.
int RowFrequency(const DuiLib::CEditUI* edit, const Profile& profile, int ch, int band) {
    const int freq = FrequencyFromText(TextOf(edit));
    if (freq >= kMinFreqHz && freq <= kMaxFreqHz) return freq;
    return band < profile.BandCount(ch) ? profile.GetEqBands(ch)[band].freq : kMinFreqHz;
}

// The Q band's edit shows, held to its range; the stored one without the edit.
float RowQ(const DuiLib::CEditUI* edit, const Profile& profile, int ch, int band) {
    if (!edit && band < profile.BandCount(ch)) return profile.GetEqBands(ch)[band].q;
    const double q = ReadRealText(TextOf(edit));
    return static_cast<float>(q > kMaxQ ? kMaxQ : (q < kMinQ ? kMinQ : q));
}

// Band of output ch and of its partner (-1 for none), where each has it, stored enabled.
void StoreBand(Profile& profile, int ch, int partner, int band, int freq, float q, float gain) {
    for (int out : {ch, partner}) {
        if (out < 0 || band >= profile.BandCount(out)) continue;
        EqBand& b = profile.GetEqBands(out)[band];
        b.gain = gain;
        b.q = q;
        b.freq = freq;
        b.enable = 1;
    }
}

// Band of output ch to the device at gain (its stored frequency and Q).
void SendBandTo(DspDevice& device, const Profile& profile, int ch, int band, float gain) {
    const EqBand& b = profile.GetEqBands(ch)[band];
    device.EQ_Ctrl(static_cast<std::uint8_t>(profile.sceneId), 0, static_cast<std::uint8_t>(ch),
                   static_cast<std::uint8_t>(band), static_cast<std::uint16_t>(b.freq), b.q, gain, false);
}

// Output ch's bypass byte to the device.
void SendBypassTo(DspDevice& device, Profile& profile, int ch) {
    device.PEQ_Bypass_Ctrl(static_cast<std::uint8_t>(profile.sceneId), 0, static_cast<std::uint8_t>(ch),
                           static_cast<std::uint8_t>(ch), &profile.channels[ch].bypass, false);
}

// The "leave" rule: a bypassed output ch's stored gains, and its partner's (-1 for none),
// zeroed, enabled and sent, band by band.
void LeaveBypass(DspDevice& device, Profile& profile, int ch, int partner) {
    if (!profile.IsBypassed(ch)) return;
    for (int out : {ch, partner}) {
        if (out < 0) continue;
        EqBand* bands = profile.GetEqBands(out);
        const int count = profile.BandCount(out);
        for (int i = 0; i < count; ++i) {
            if (std::fabs(bands[i].gain) <= 0.001f) continue;
            bands[i].gain = 0.0f;
            bands[i].enable = 1;
            SendBandTo(device, profile, out, i, 0.0f);
        }
    }
}

// Output ch's bypass byte set to state, and sent, when it differs (nothing for ch -1).
void StoreBypassState(DspDevice& device, Profile& profile, int ch, int state) {
    if (ch < 0) return;
    if (profile.channels[ch].bypass == state) return;
    profile.channels[ch].bypass = static_cast<std::uint8_t>(state);
    SendBypassTo(device, profile, ch);
}

// What an edit of one band makes of output ch's bypass byte: 0 when the band's new gain is
// not zero, else 1 exactly when all the output's gains are 0.
int BypassStateAfter(const Profile& profile, int ch, bool gainIsZero) {
    if (!gainIsZero) return 0;
    double sum = 0.0;
    const EqBand* bands = profile.GetEqBands(ch);
    const int count = profile.BandCount(ch);
    for (int i = 0; i < count; ++i) sum += std::fabs(static_cast<double>(bands[i].gain));
    return sum < 0.01 ? 1 : 0;
}

}  // namespace

// ---- Helpers ----

void EqualizerManager::SendBand(int ch, int band, float gain) { SendBandTo(mDevice, mProfile, ch, band, gain); }

void EqualizerManager::SendBypass(int ch) { SendBypassTo(mDevice, mProfile, ch); }

// The frequency edits' step (see StepFreqLog in manager/edit_values.h). Any thread.
int EqualizerManager::StepFreqLog(int freqHz, bool up) { return ::StepFreqLog(freqHz, up); }

// "btn_bypass" reads "${bypass_eq}" (true: the equaliser is active) or "${restore_eq}".
void EqualizerManager::SetBypassButtonText(bool bypassText) {
    if (mBtnBypass) mBtnBypass->SetText(bypassText ? L"${bypass_eq}" : L"${restore_eq}");
}

// ---- The curve control ----

// "equalizer_eq" (cmd 0), "equalizer_hp" (1), "equalizer_lp" (2) from "equalizer",
// index = the control's user data (the window does not call for a negative index).
void EqualizerManager::EqualizerCallback(int index, int cmd) {
    LogPrintfW(L"%s cmd %d index %d\n", "EqualizerCallback", cmd, index);
    if (!mEqualizer) return;
    const int cur = mProfile.CurrentChannel();
    const int partner = mProfile.LinkedPartner(cur);
    FreqDivider& crossover = mProfile.channels[cur].crossover;
    switch (cmd) {
        case 0: {
            if (index < 0 || index >= mProfile.BandCount(cur)) return;
            const EqBand* data = mEqualizer->GetEqData();
            if (!data) return;
            const EqBand& moved = data[index];
            if (!std::isfinite(moved.gain) || !std::isfinite(moved.q)) return;
            const float q = moved.q < kMinQ ? kMinQ : (moved.q > kMaxQ ? kMaxQ : moved.q);
            const int freq = moved.freq < kMinFreqHz ? kMinFreqHz : (moved.freq > kMaxFreqHz ? kMaxFreqHz : moved.freq);
            // A hover selects a band and reports it unchanged; so does a press and release
            // in place: the edit then does nothing.
            ApplyBandEdit(BandEditFrom::kCurve, index, freq, q, moved.gain, false);
            return;
        }
        case 1:
        case 2: {
            const bool highPass = cmd == 1;
            if (highPass) crossover.setHPFs(mEqualizer->GetHpFreq());
            else crossover.setLPFs(mEqualizer->GetLpFreq());
            const int fs = highPass ? crossover.getHPFs() : crossover.getLPFs();
            OutputDebugStringW(
                FormatText(highPass ? L"EqualizerCallback mHpFreq(%d)\n" : L"EqualizerCallback mLpFreq(%d)\n", fs)
                    .c_str());
            SetText(highPass ? mHpFreq : mLpFreq, FormatText(L"%dHz", fs));
            SendFilter(cur, highPass);
            if (partner >= 0) {
                FreqDivider& other = mProfile.channels[partner].crossover;
                if (highPass) other.setHPFs(fs);
                else other.setLPFs(fs);
                SendFilter(partner, highPass);
            }
            UpdateEqualizer(-1);
            return;
        }
        default:
            return;
    }
}

// ---- The band rows ----

// "return" or "killfocus" on "eq_freq_%d", "eq_q_%d", "eq_gain_%d": takes the row's
// three texts (an unreadable or out-of-range frequency falls back to the stored one; Q
// and gain are clamped and shown as taken).
void EqualizerManager::SetChEqEdit(int band) {
    if (band < 0 || band >= kWideBandCount) return;
    LogPrintfW(L"SetChEqEdit band=%d\n", band);
    const int cur = mProfile.CurrentChannel();
    if (band >= mProfile.BandCount(cur)) return;

    const int freq = RowFrequency(mEqFreq[band], mProfile, cur, band);
    SetText(mEqFreq[band], FormatText(L"%d", freq));
    const float q = RowQ(mEqQ[band], mProfile, cur, band);
    SetText(mEqQ[band], FormatText(L"%.2f", static_cast<double>(q)));

    // A gain typed within range keeps its text; a clamped or unreadable one shows what was
    // taken.
    bool readable = true;
    const double typed = mEqGain[band] ? ReadRealText(TextOf(mEqGain[band]), &readable) : mProfile.ShownGain(cur, band);
    const int lo = GainMinDb(mEqSlider[band]);
    const int hi = GainMaxDb(mEqSlider[band]);
    const double clamped = typed < lo ? lo : (typed > hi ? hi : typed);
    if (!readable || std::fabs(clamped - typed) > 0.001) SetText(mEqGain[band], FormatText(L"%.1f", clamped));
    const float gain = static_cast<float>(clamped);
    if (mEqSlider[band]) mEqSlider[band]->SetValue(static_cast<int>(gain * 10.0f));
    LogPrintfW(L"freqValue(%d) ,qValue(%f) ,gainValue(%.1f)\n", freq, static_cast<double>(q),
               static_cast<double>(gain));

    // A focus pass through an unchanged row (bypassed or not) keeps everything.
    ApplyBandEdit(band, freq, q, gain);
}

// "valuechanged" or "movevaluechanged" on "eq_slider_%d".
void EqualizerManager::SetChEqSlider(int band) {
    if (band < 0 || band >= kWideBandCount || !mEqSlider[band]) return;
    const int cur = mProfile.CurrentChannel();
    const float gain = static_cast<float>(mEqSlider[band]->GetValue()) / 10.0f;
    const int freq = RowFrequency(mEqFreq[band], mProfile, cur, band);
    const float q = RowQ(mEqQ[band], mProfile, cur, band);
    SetText(mEqGain[band], FormatText(L"%.1f", static_cast<double>(gain)));
    LogPrintfW(L"sliderValue (%.1f) ,freqValue(%d) ,qValue(%f) @band(%d) @ channel(%d)\n",
               static_cast<double>(gain), freq, static_cast<double>(q), band, cur);
    ApplyBandEdit(band, freq, q, gain);
}

// The band edits' shared rules, with the values already read and held to their ranges:
// band of the current output takes freqHz, q and gainDb. Nothing when the band already
// shows them (unless evenUnchanged); otherwise a bypassed output's stored gains (and its
// partner's) are zeroed and sent first, the band is stored enabled in the output and its
// partner, "pt_enable_%d" and "btn_bypass" follow, each output's bypass byte follows its
// gains (sent when it changes), the curves are refreshed and the band goes to the
// device, the partner's after. False when nothing was done (also for a band the output
// lacks or a value that is no finite number). Used by the band rows and the custom
// equaliser (whose resets send every band).
bool EqualizerManager::ApplyBandEdit(int band, int freqHz, float q, float gainDb, bool evenUnchanged) {
    return ApplyBandEdit(BandEditFrom::kRow, band, freqHz, q, gainDb, evenUnchanged);
}

// The shared rules of a band edit with the values already taken from the row or the curve.
bool EqualizerManager::ApplyBandEdit(BandEditFrom from, int band, int freqHz, float q, float gainDb,
                                     bool evenUnchanged) {
    const int cur = mProfile.CurrentChannel();
    if (band < 0 || band >= mProfile.BandCount(cur)) return false;
    if (!std::isfinite(q) || !std::isfinite(gainDb)) return false;
    const float shown = mProfile.ShownGain(cur, band);
    if (!evenUnchanged && IsShownBand(mProfile.GetEqBands(cur)[band], shown, freqHz, q, gainDb)) return false;
    const int partner = mProfile.LinkedPartner(cur);
    LeaveBypass(mDevice, mProfile, cur, partner);
    StoreBand(mProfile, cur, partner, band, freqHz, q, gainDb);
    // The output's new bypass state; "pt_enable_%d" and "btn_bypass" follow it.
    const auto newBypassState = [&](bool gainIsZero) {
        Select(mPtEnable[band], !gainIsZero);
        const int state = BypassStateAfter(mProfile, cur, gainIsZero);
        SetBypassButtonText(state == 0);
        return state;
    };
    if (from == BandEditFrom::kCurve) {
        // A drag counts a band as off only at exactly 0 dB, and sends each output's band
        // with its bypass byte right after it (the partner's pair after the output's): the
        // processor has been driven so by every drag, and the eq-edit tests hold that order
        // beside the rows' one below.
        const int state = newBypassState(gainDb == 0.0f);
        SendBand(cur, band, gainDb);
        StoreBypassState(mDevice, mProfile, cur, state);
        if (partner >= 0 && band < mProfile.BandCount(partner)) {
            SendBand(partner, band, gainDb);
            StoreBypassState(mDevice, mProfile, partner, state);
        }
        UpdateEqEdit(cur);
        UpdateEqualizer(band);
        return true;
    }
    // A row counts a gain within 0.001 dB as off and sends both bypass bytes before the
    // bands.
    Select(mPtEnable[band], true);
    const int state = newBypassState(std::fabs(gainDb) <= 0.001f);
    StoreBypassState(mDevice, mProfile, cur, state);
    if (partner >= 0) StoreBypassState(mDevice, mProfile, partner, state);
    UpdateEqualizer(band);
    SendBand(cur, band, gainDb);
    if (partner >= 0 && band < mProfile.BandCount(partner)) SendBand(partner, band, gainDb);
    return true;
}

// ---- Steps ----

// "valuechangedup" (up true) or "valuechangeddown" (up false) on the band's frequency, Q
// or gain edit: one step from the value the row shows, then SetChEqEdit. Nothing at the
// limit in the step's direction.
void EqualizerManager::SetEqFreqUp(int band, bool up) {
    LogPrintfW(L"SetEqFreqUp index(%d) up(%d)\n", band, up ? 1 : 0);
    const int cur = mProfile.CurrentChannel();
    if (band < 0 || band >= mProfile.BandCount(cur)) return;
    const int freq = mProfile.GetEqBands(cur)[band].freq;
    if ((up && freq >= kMaxFreqHz) || (!up && freq <= kMinFreqHz)) return;
    DuiLib::CEditUI* edit = mEqFreq[band];
    if (edit) edit->SetFocus();
    SetText(edit, FormatText(L"%d", StepFreqLog(freq, up)));
    SetChEqEdit(band);
    if (edit) edit->SetSelAll();
}

void EqualizerManager::SetEqQUp(int band, bool up) {
    LogPrintfW(L"SetEqQUp index(%d) up(%d)\n", band, up ? 1 : 0);
    const int cur = mProfile.CurrentChannel();
    if (band < 0 || band >= mProfile.BandCount(cur)) return;
    const float q = mProfile.GetEqBands(cur)[band].q;
    if ((up && Near(q, kMaxQ, 0.01)) || (!up && Near(q, kMinQ, 0.01))) return;
    float next;
    if (up) next = q + 0.01f > kMaxQ ? kMaxQ : q + 0.05f;
    else next = q - 0.01f < kMinQ ? kMinQ : q - 0.05f;
    DuiLib::CEditUI* edit = mEqQ[band];
    if (edit) edit->SetFocus();
    SetText(edit, FormatText(L"%.2f", static_cast<double>(next)));
    SetChEqEdit(band);
    if (edit) edit->SetSelAll();
}

void EqualizerManager::SetEqGainUp(int band, bool up) {
    LogPrintfW(L"SetEqGainUp index(%d) up(%d)\n", band, up ? 1 : 0);
    const int cur = mProfile.CurrentChannel();
    if (band < 0 || band >= mProfile.BandCount(cur)) return;
    // From the gain the row shows: a disabled band or a bypassed output steps from 0 dB.
    const float gain = mProfile.ShownGain(cur, band);
    const float lo = static_cast<float>(GainMinDb(mEqSlider[band]));
    const float hi = static_cast<float>(GainMaxDb(mEqSlider[band]));
    if ((up && Near(gain, hi, 0.01)) || (!up && Near(gain, lo, 0.01))) return;
    const float next = up ? std::fmin(gain + 0.1f, hi) : std::fmax(gain - 0.1f, lo);
    DuiLib::CEditUI* edit = mEqGain[band];
    SetText(edit, FormatText(L"%.1f", static_cast<double>(next)));
    SetChEqEdit(band);
    if (edit) edit->SetSelAll();
}

// ---- Enable buttons ----

// "click" on "pt_enable_%d": switches a band between its stored gain and 0 dB without
// losing the stored gain.
void EqualizerManager::OnEqEnable(int band) {
    LogPrintfW(L"OnEqEnable mEqIndex %d\n", band);
    const int cur = mProfile.CurrentChannel();
    if (band < 0 || band >= mProfile.BandCount(cur)) return;
    const DuiLib::CSliderUI* slider = mEqSlider[band];
    ToggleBandEnable(band, slider ? static_cast<float>(slider->GetValue()) / 10.0f : mProfile.ShownGain(cur, band));
}

// The enable button's rule for band of the current output, shownGainDb being the gain
// its row shows: an enabled band shown off 0 dB is sent at 0 dB and disabled, a disabled
// one whose stored gain differs from it is enabled and sent again; the partner takes
// the enable byte and is sent. The stored gain stays.
void EqualizerManager::ToggleBandEnable(int band, float shownGainDb) {
    const int cur = mProfile.CurrentChannel();
    if (band < 0 || band >= mProfile.BandCount(cur)) return;
    EqBand& b = mProfile.GetEqBands(cur)[band];
    DuiLib::CSliderUI* slider = mEqSlider[band];
    const float shown = shownGainDb;
    // A bypassed output shows every band at 0 dB: its buttons have nothing to switch.
    if (!mProfile.IsBypassed(cur)) {
        if (b.enable == 1 && std::fabs(shown) > 0.001f) {
            b.enable = 0;
            Select(mPtEnable[band], false);
            if (slider) slider->SetValue(0);
            SetText(mEqGain[band], L"0.0");
            SendBand(cur, band, 0.0f);
            UpdateEqualizer(-1);
        } else if (b.enable != 1 && std::fabs(b.gain - shown) > 0.001f) {
            Select(mPtEnable[band], true);
            b.enable = 1;
            if (slider) slider->SetValue(static_cast<int>(b.gain * 10.0f));
            SetText(mEqGain[band], FormatText(L"%.1f", static_cast<double>(b.gain)));
            SendBand(cur, band, b.gain);
            UpdateEqualizer(-1);
        }
    }
    const int partner = mProfile.LinkedPartner(cur);
    if (partner >= 0 && band < mProfile.BandCount(partner)) {
        EqBand& other = mProfile.GetEqBands(partner)[band];
        other.enable = b.enable;
        SendBand(partner, band, other.enable == 1 ? other.gain : 0.0f);
    }
    const bool active = slider ? slider->GetValue() != 0 : mProfile.ShownGain(cur, band) != 0.0f;
    Select(mPtEnable[band], active);
    bool any = false;
    const int count = mProfile.BandCount(cur);
    for (int i = 0; i < count; ++i) any = any || (mPtEnable[i] && mPtEnable[i]->IsSelected());
    if (count > 0) SetBypassButtonText(any);
}
