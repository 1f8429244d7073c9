// The device value callbacks: the decoded replies applied to the profiles and, for the live
// configuration, to the main window's controls.
//
// Each reply message has a table of handlers keyed by its named sub-commands. A handler takes
// the record its sub-command carries (device/reply_records.h) on entry, checks it against the
// model (output, scene, source, band, role) and stores what it carries held to the model's
// ranges; a record that names something outside them changes nothing. What no row takes is
// freed through the record table.
//
// The main window hands each decoded reply here: WM_DSP_VALUE, WM_MCU_VALUE, WM_SCENE_VALUE
// and WM_KTV_VALUE with their wParam (the sub-command) and lParam. Each callback owns the
// record lParam carries and frees it before it returns, for the codes it ignores too. A DSP
// record of scene 0 changes the live profile and its controls, of scene 1 to 10 that scene's
// profile alone. Device values are held to the model's ranges (20 to 20000 Hz, Q 0.5 to 9,
// band gain -18 to +12 dB, delay 0 to 15 ms, trim -60 to 0 dB, mix level 0 to 100, slope 0
// to 8).
#include <cstring>
#include <string>

#include "device/debug_log.h"
#include "device/reply_records.h"
#include "manager/control_helpers.h"
#include "manager/edit_values.h"
#include "manager/equalizer_manager.h"
#include "manager/output_types.h"
#include "platform/codepage.h"
#include "toolkit/combo_ui.h"
#include "toolkit/edit_ui.h"
#include "toolkit/option_ui.h"
#include "toolkit/resource_manager.h"
#include "toolkit/sbutton_ui.h"
#include "toolkit/slider_ui.h"

namespace {

constexpr int kMaxSlope = 8;
constexpr float kMinDelayMs = 0.0f;
constexpr int kMaxMixLevel = 100;
constexpr int kFirstSourceCode = 0x51;  // optical; the others follow in order
constexpr int kUnknownSource = 4;       // a source code the program does not know: low level

bool ValidSource(int source) { return source >= 0 && source < kSourceCount; }

// A device value held to [lo, hi]; a value that is no number becomes lo.
float Held(float value, float lo, float hi) {
    if (!(value >= lo)) return lo;
    return value > hi ? hi : value;
}
int Held(int value, int lo, int hi) { return value < lo ? lo : value > hi ? hi : value; }

void DropRecord(const wchar_t* what, int code, int scene, int ch) {
    LogPrintfW(L"reply 0x%02x dropped: %ls (scene %d, channel %d)\n", code, what, scene, ch);
}

}  // namespace

// The handlers of each reply message, by sub-command.
struct EqualizerManager::Replies {
    using Handler = void (*)(EqualizerManager& m, WPARAM code, LPARAM value);
    struct Row {
        std::uint8_t sub;
        Handler handler;
    };

    // The profile a record of scene s changes: the live one for 0, a stored scene's for 1 to
    // 10; null for any other number.
    static Profile* Target(EqualizerManager& m, int scene) {
        if (scene == 0) return &m.mProfile;
        return m.GetSceneProfile(scene);
    }

    // The row of band b of the current output ch, as the device reported it: a bypassed
    // output's rows show flat.
    static void ShowBandRow(EqualizerManager& m, int ch, int b) {
        if (b < 0 || b >= kWideBandCount) return;
        const EqBand& band = m.mProfile.GetEqBands(ch)[b];
        const bool bypassed = m.mProfile.channels[ch].bypass == 1;
        const float gain = bypassed ? 0.0f : band.gain;
        if (m.mEqSlider[b]) m.mEqSlider[b]->SetValue(static_cast<int>(gain * 10.0f));
        SetText(m.mEqFreq[b], FormatText(L"%d", band.freq));
        SetText(m.mEqGain[b], FormatText(L"%.1f", static_cast<double>(gain)));
        SetText(m.mEqQ[b], FormatText(L"%.2f", static_cast<double>(band.q)));
        Select(m.mPtEnable[b], !bypassed && band.gain != 0.0f);
    }

    // A record about an output: its profile when scene and output are valid.
    template <class R>
    static Profile* OutputTarget(EqualizerManager& m, WPARAM code, const R& r) {
        Profile* p = Target(m, r.scene);
        if (!p || !ValidOutput(r.ch)) {
            DropRecord(L"no such scene or output", static_cast<int>(code), r.scene, r.ch);
            return nullptr;
        }
        return p;
    }
    static bool IsLive(int scene) { return scene == 0; }

    // ---- WM_DSP_VALUE ----

    static void Source(EqualizerManager& m, WPARAM, LPARAM value) {
        const int code = static_cast<int>(value);
        const int source = code >= kFirstSourceCode && code < kFirstSourceCode + kSourceCount
                               ? code - kFirstSourceCode
                               : kUnknownSource;
        m.mProfile.source = source;
        // The combo's "itemselect" reaches SetInputSource as the user's choice would.
        if (m.mBtnInputSource) m.mBtnInputSource->SelectItem(source, false);
    }

    static void MainVolume(EqualizerManager& m, WPARAM, LPARAM value) {
        const int step = Held(MainVolumeStepFromDb(static_cast<double>(static_cast<int>(value))), 0,
                              kMainVolumeMaxStep);
        m.mProfile.mainVolume = step;
        if (m.mSliderMainVolume) m.mSliderMainVolume->SetValue(step);
        if (m.mEditMainVolume) {
            const bool off = m.mSliderMainVolume ? m.mSliderMainVolume->GetValue() == m.mSliderMainVolume->GetMinValue()
                                                 : step == 0;
            SetText(m.mEditMainVolume, off ? std::wstring(L"${off}") : FormatText(L"%d", step));
        }
    }

    static void MainMute(EqualizerManager& m, WPARAM, LPARAM value) {
        m.mProfile.mainVolumeMute = static_cast<std::int32_t>(value);
        SelectQuietly(m.mMainMute, value != 0);
    }

    static void Filter(EqualizerManager& m, WPARAM code, LPARAM value) {
        auto r = TakeDspRecord<DspFilterRecord>(code, value);
        if (!r) return;
        Profile* p = OutputTarget(m, code, *r);
        if (!p) return;
        // The setters hold frequency and type to their ranges; the slope is the order 0 to 8.
        FreqDivider& x = p->channels[r->ch].crossover;
        x.setHPFs(r->hp_freq);
        x.setHPSlope(Held(r->hp_slope, 0, kMaxSlope));
        x.setHPType(r->hp_type);
        x.setLPFs(r->lp_freq);
        x.setLPSlope(Held(r->lp_slope, 0, kMaxSlope));
        x.setLPType(r->lp_type);
        if (IsLive(r->scene) && r->ch == m.mProfile.CurrentChannel()) m.SetFreqDivider(r->ch);
    }

    static void Eq(EqualizerManager& m, WPARAM code, LPARAM value) {
        auto r = TakeDspRecord<DspEqRecord>(code, value);
        if (!r) return;
        Profile* p = OutputTarget(m, code, *r);
        if (!p) return;
        if (r->band < 0 || r->band >= m.mProfile.GetEqSize(r->ch)) {
            DropRecord(L"no such band", static_cast<int>(code), r->scene, r->ch);
            return;
        }
        EqBand& band = p->GetEqBands(r->ch)[r->band];
        band.freq = Held(r->freq, kMinFreqHz, kMaxFreqHz);
        band.q = Held(r->q, kMinQ, kMaxQ);
        band.gain = Held(r->gain, kMinBandGainDb, kMaxBandGainDb);
        if (!IsLive(r->scene)) return;  // a scene's band keeps its enable flag
        band.enable = 1;
        if (r->ch == m.mProfile.CurrentChannel()) ShowBandRow(m, r->ch, r->band);
    }

    static void Delay(EqualizerManager& m, WPARAM code, LPARAM value) {
        auto r = TakeDspRecord<DspChannelRecord>(code, value);
        if (!r) return;
        Profile* p = OutputTarget(m, code, *r);
        if (!p) return;
        const float delay = Held(r->value.f, kMinDelayMs, kMaxDelayMs);
        p->channels[r->ch].delay = delay;
        if (!IsLive(r->scene)) return;
        const std::wstring text = m.DelayText(r->ch);
        LogPrintfW(L"update UI ch_delay->ch = %d, Delay %.3f\n", r->ch, static_cast<double>(delay));
        SetText(m.mEditChDelay[r->ch], text);
        if (m.mSliderChDelay[r->ch]) m.mSliderChDelay[r->ch]->SetValue(static_cast<int>(delay * 1000.0f));
    }

    static void Trim(EqualizerManager& m, WPARAM code, LPARAM value) {
        auto r = TakeDspRecord<DspChannelRecord>(code, value);
        if (!r) return;
        Profile* p = OutputTarget(m, code, *r);
        if (!p) return;
        const float gain = Held(r->value.f, kMinTrimDb, kMaxTrimDb);
        p->channels[r->ch].gain = gain;
        if (!IsLive(r->scene)) return;
        LogPrintfW(L"set channel %d volume to %.1fdB\n", r->ch, static_cast<double>(gain));
        m.ShowTrim(r->ch, static_cast<int>(gain * 10.0f));
    }

    static void Mute(EqualizerManager& m, WPARAM code, LPARAM value) {
        auto r = TakeDspRecord<DspChannelRecord>(code, value);
        if (!r) return;
        Profile* p = OutputTarget(m, code, *r);
        if (!p) return;
        p->channels[r->ch].mute = r->value.i;
        if (IsLive(r->scene)) SelectQuietly(m.mChMute[r->ch], r->value.i != 0);
    }

    static void Phase(EqualizerManager& m, WPARAM code, LPARAM value) {
        auto r = TakeDspRecord<DspChannelRecord>(code, value);
        if (!r) return;
        Profile* p = OutputTarget(m, code, *r);
        if (!p) return;
        const std::uint8_t byte = r->value.b[0];
        p->channels[r->ch].phase = static_cast<std::int8_t>(byte);
        if (!IsLive(r->scene)) return;
        DuiLib::COptionUI* option = m.mChPhase[r->ch];
        SelectQuietly(option, byte != 0);
        LogPrintfW(L"channel %d phase seleted %d\n", r->ch, byte);
        SetText(option, byte != 0 ? L"${reverse phase}" : L"${positive_phase}");
    }

    static void Mix(EqualizerManager& m, WPARAM code, LPARAM value) {
        auto r = TakeDspRecord<DspMixRecord>(code, value);
        if (!r) return;
        Profile* p = OutputTarget(m, code, *r);
        if (!p) return;
        if (!ValidSource(r->source)) {
            DropRecord(L"no such source", static_cast<int>(code), r->scene, r->ch);
            return;
        }
        const auto mask = static_cast<std::uint32_t>(r->mask);
        p->inputs[r->source][r->ch] = mask;
        if (!IsLive(r->scene) || r->source != m.mProfile.source) return;
        LogPrintfW(L"set mix source = %d, ch = %d, mix_in = 0x%x\n", r->source, r->ch, mask);
        for (int k = 0; k < kRoutingInputs; ++k) SelectQuietly(m.mOptionChIn[k][r->ch], (mask >> k) & 1u);
    }

    static void Type(EqualizerManager& m, WPARAM code, LPARAM value) {
        auto r = TakeDspRecord<DspChannelRecord>(code, value);
        if (!r) return;
        Profile* p = OutputTarget(m, code, *r);
        if (!p) return;
        const int role = r->value.i;
        if (role < 0 || role >= kRoleCount) {
            DropRecord(L"no such role", static_cast<int>(code), r->scene, r->ch);
            return;
        }
        p->outputs[r->ch] = role;
        if (!IsLive(r->scene)) return;
        LogPrintfW(L"DSP_CH_TYPE ch(%d), type(%d)\n", r->ch, role);
        m.ShowRoleSpeakers();
    }

    static void Link(EqualizerManager& m, WPARAM code, LPARAM value) {
        auto r = TakeDspRecord<DspLinkRecord>(code, value);
        if (!r) return;
        Profile* p = Target(m, r->scene);
        if (!p) {
            DropRecord(L"no such scene", static_cast<int>(code), r->scene, -1);
            return;
        }
        if (!IsLive(r->scene)) {
            p->linkMode = r->on == 1 ? 1 : 0;
            return;
        }
        // The partners follow from the roles; the record's pair bytes are not used.
        if (r->on == 1) {
            p->linkMode = 1;
            Select(m.mBtnLinkOutput, true);
            p->lockMode = 1;
            Select(m.mBtnLockOutput, true);
            m.EnableRoleButtons(false);
            p->UpdateLinkOutputs();
        } else {
            m.ClearLink(false);
        }
        m.ActivateOutput(m.mProfile.CurrentChannel());
    }

    static void Lock(EqualizerManager& m, WPARAM code, LPARAM value) {
        auto r = TakeDspRecord<DspLockRecord>(code, value);
        if (!r) return;
        Profile* p = Target(m, r->scene);
        if (!p) {
            DropRecord(L"no such scene", static_cast<int>(code), r->scene, -1);
            return;
        }
        p->lockMode = r->lock == 1 ? 1 : 0;
        if (!IsLive(r->scene)) return;
        Select(m.mBtnLockOutput, p->lockMode == 1);
        m.EnableRoleButtons(p->lockMode == 0);
        if (p->lockMode == 1) return;
        // Unlocked outputs cannot stay linked: the device is told.
        if (p->linkMode == 1) m.ClearLink(true);
        m.ActivateOutput(m.mProfile.CurrentChannel());
    }

    static void Bypass(EqualizerManager& m, WPARAM code, LPARAM value) {
        auto r = TakeDspRecord<DspChannelRecord>(code, value);
        if (!r) return;
        Profile* p = OutputTarget(m, code, *r);
        if (!p) return;
        const auto byte = static_cast<std::uint8_t>(r->value.i & 0xFF);
        p->channels[r->ch].bypass = byte;
        if (IsLive(r->scene) && r->ch == m.mProfile.CurrentChannel()) m.SetBypassButtonText(byte == 0);
    }

    static void MixLevels(EqualizerManager& m, WPARAM code, LPARAM value) {
        auto r = TakeDspRecord<DspInputMixTrimRecord>(code, value);
        if (!r) return;
        Profile* p = Target(m, r->scene);
        if (!p || !ValidSource(r->source) || r->in_ch < 0 || r->in_ch >= kMixInputCount) {
            DropRecord(L"no such scene, source or input", static_cast<int>(code), r->scene, r->in_ch);
            return;
        }
        LogPrintfW(L"DSP_INPUT_MIX_CH_TRIM source %d, in_ch %d out_ch_x %d, out_ch_y %d\n", r->source, r->in_ch,
                   r->out_ch_x, r->out_ch_y);
        const int first = r->out_ch_x < 0 ? 0 : r->out_ch_x;
        const int last = r->out_ch_y > kLastOutput ? kLastOutput : r->out_ch_y;
        for (int o = first; o <= last; ++o) {
            int level = static_cast<std::int8_t>(r->trim[o]);
            // An input routed to the output at no level is heard at the full level.
            if (level <= 0 && ((p->inputs[r->source][o] >> r->in_ch) & 1u)) level = kMaxMixLevel;
            p->mixTrim[r->source][r->in_ch][o] = Held(level, 0, kMaxMixLevel);
        }
    }

    static void NoiseThreshold(EqualizerManager& m, WPARAM, LPARAM value) {
        m.mProfile.noiseThreshold = static_cast<std::int32_t>(value);
    }

    static void NoiseLevels(EqualizerManager&, WPARAM code, LPARAM value) {
        auto r = TakeDspRecord<DspInputNoiseRecord>(code, value);
        if (!r) return;
        for (int i = r->ch_x < 0 ? 0 : r->ch_x; i <= r->ch_y && i < kDspChannelSlots; ++i)
            LogPrintfW(L"in_ch(%d): noise = %fdB\n", i, static_cast<double>(r->noise[i]));
    }

    static void QModes(EqualizerManager&, WPARAM code, LPARAM value) {
        auto r = TakeDspRecord<DspQFactModeRecord>(code, value);
        if (!r) return;
        const wchar_t* format =
            code == DSP_SUB_HPF_Q_FACT_MODE ? L"ch(%d): hpf_q_fact->mode = %d\n" : L"ch(%d): lpf_q_fact->mode = %d\n";
        for (int i = r->ch_x; i <= r->ch_y && i < kDspChannelSlots; ++i) LogPrintfW(format, i, r->q_fact_mode[i]);
    }

    static void FactoryPreset(EqualizerManager&, WPARAM, LPARAM value) {
        LogPrintfW(L"factory preset mode = %d\n", static_cast<int>(value));
    }
    static void SetupMode(EqualizerManager&, WPARAM, LPARAM value) {
        LogPrintfW(L"setup_mode mode = %d\n", static_cast<int>(value));
    }
    static void AutoEffect(EqualizerManager& m, WPARAM, LPARAM value) {
        m.mProfile.autoEffect = static_cast<std::int32_t>(value);
    }

    // Whatever scene the record names, the live profile keeps the compressor.
    static void Compressor(EqualizerManager& m, WPARAM code, LPARAM value) {
        auto r = TakeDspRecord<DspCompressorRecord>(code, value);
        if (!r) return;
        if (!ValidOutput(r->ch)) {
            DropRecord(L"no such output", static_cast<int>(code), r->scene, r->ch);
            return;
        }
        Profile& p = m.mProfile;
        p.compBypass[r->ch] = r->bypass;
        p.compNoise[r->ch] = static_cast<float>(r->noise);
        p.compRatio[r->ch] = r->ratio;
        p.compAttack[r->ch] = static_cast<std::int32_t>(r->attack_time);
        p.compRelease[r->ch] = static_cast<std::int32_t>(r->release_time);
        p.compKnee[r->ch] = r->soft_knee;
    }

    static constexpr Row kDspRows[] = {
        {DSP_SUB_SOURCE, &Source},
        {DSP_SUB_MAIN_VOLUME, &MainVolume},
        {DSP_SUB_MUTE, &MainMute},
        {DSP_SUB_FILTER, &Filter},
        {DSP_SUB_EQ, &Eq},
        {DSP_SUB_DELAY, &Delay},
        {DSP_SUB_TRIM, &Trim},
        {DSP_SUB_MUTE_CH, &Mute},
        {DSP_SUB_PHASE, &Phase},
        {DSP_SUB_MIX_CH, &Mix},
        {DSP_SUB_CH_TYPE, &Type},
        {DSP_SUB_CH_LINK, &Link},
        {DSP_SUB_CH_LOCK, &Lock},
        {DSP_SUB_PEQ_BYPASS, &Bypass},
        {DSP_SUB_INPUT_MIX_TRIM, &MixLevels},
        {DSP_SUB_INPUT_THRESHOLD, &NoiseThreshold},
        {DSP_SUB_INPUT_NOISE, &NoiseLevels},
        {DSP_SUB_HPF_Q_FACT_MODE, &QModes},
        {DSP_SUB_LPF_Q_FACT_MODE, &QModes},
        {DSP_SUB_FACTORY_PRESET, &FactoryPreset},
        {DSP_SUB_SETUP_MODE, &SetupMode},
        {DSP_SUB_AUTO_ON, &AutoEffect},
        {DSP_SUB_COMPRESSOR, &Compressor},
    };

    // ---- WM_MCU_VALUE ----

    static void Handshake(EqualizerManager& m, WPARAM code, LPARAM value) {
        auto r = TakeMcuRecord<McuHandshakeRecord>(code, value);
        if (!r) return;
        Profile& p = m.mProfile;
        p.model = r->model;
        p.mainVersion = r->mainVersion;
        p.slaveVersion = r->slaveVersion;
        const int normal = m.mDevice.mcu_is_normal_mode.load();
        LogPrintfW(L"UI MCU_HANDSHAKE model=%d, mainVersion=%d, slaveVersion=%d, mcu_is_normal_mode=%d\n", p.model,
                   p.mainVersion, p.slaveVersion, normal);
        r.reset();
        if (p.model == kSupportedModel || normal != 1) return;
        if (!m.mSink) return;
        const std::wstring notMatch = DuiLib::CResourceManager::GetInstance()->GetText(L"${device_not_match}");
        const std::wstring text = FormatText(L"%ls %d", notMatch.c_str(), p.model);
        m.ShowNotice(m.mHwnd, text.c_str());
    }

    static void FlashVersion(EqualizerManager& m, WPARAM code, LPARAM value) {
        auto r = TakeMcuRecord<McuFlashVersionRecord>(code, value);
        if (!r) return;
        std::memcpy(m.mProfile.flashVersion, r->version, sizeof m.mProfile.flashVersion);
    }

    static void PowerOffDelay(EqualizerManager& m, WPARAM, LPARAM value) {
        m.mProfile.powerOffDelay = static_cast<std::int32_t>(value);
    }

    static constexpr Row kMcuRows[] = {
        {MCU_SUB_HANDSHAKE, &Handshake},
        {MCU_SUB_FLASH_VERSION, &FlashVersion},
        {MCU_SUB_POWER_OFF_TIME, &PowerOffDelay},
    };

    // ---- WM_SCENE_VALUE ----

    static void SceneName(EqualizerManager& m, WPARAM code, LPARAM value) {
        auto r = TakeSceneRecord<SceneNameRecord>(code, value);
        if (!r) return;
        if (r->index < 0 || r->index >= kSceneCount) {
            DropRecord(L"no such scene slot", static_cast<int>(code), r->index + 1, -1);
            return;
        }
        // Whole characters, at most 8 units; the rest of the slot zero.
        const std::u16string name = platform::AnsiToUtf16Bounded(reinterpret_cast<const char*>(r->name),
                                                                  kSceneNameBytes, kSceneNameUnits);
        char16_t* slot = m.mSceneNames[r->index];
        for (int u = 0; u < kSceneNameUnits; ++u)
            slot[u] = u < static_cast<int>(name.size()) ? name[static_cast<std::size_t>(u)] : u'\0';
    }

    static void SceneValid(EqualizerManager& m, WPARAM code, LPARAM value) {
        auto r = TakeSceneRecord<SceneValidRecord>(code, value);
        if (!r) return;
        m.mFlashSceneValid = r->mask;
        LogPrintfW(L"FLASH_SCENE_VALID 0x%02x\n", r->mask);
    }

    static constexpr Row kSceneRows[] = {
        {SCENE_SUB_NAME, &SceneName},
        {SCENE_SUB_VALID, &SceneValid},
    };

    // Runs the row of code, or frees what the message carries when no row takes it.
    template <std::size_t N>
    static void Dispatch(EqualizerManager& m, const Row (&rows)[N], UINT message, WPARAM code, LPARAM value) {
        for (const Row& row : rows) {
            if (row.sub == code) {
                row.handler(m, code, value);
                return;
            }
        }
        DeleteReplyRecord(message, code, value);
    }
};

// ---- The callbacks ----

// The main window hands each decoded reply here: WM_DSP_VALUE, WM_MCU_VALUE,
// WM_SCENE_VALUE and WM_KTV_VALUE with their wParam (the sub-command) and lParam. Each
// callback owns the record lParam carries (device/reply_records.h) and frees it before it
// returns, for the codes it ignores too. A DSP record of scene 0 changes the live profile
// and its controls, of scene 1 to 10 that scene's profile alone. Device values are held
// to the model's ranges (20 to 20000 Hz, Q 0.5 to 9, band gain -18 to +12 dB, delay 0 to
// 15 ms, trim -60 to 0 dB, mix level 0 to 100, slope 0 to 8); a record naming an output,
// scene, source, band or role outside its range changes nothing.
void EqualizerManager::ReadDspValueCallback(WPARAM code, LPARAM value) {
    LogPrintfW(L"ReadDspValueCallback 0x%02x\n", static_cast<unsigned>(code));
    Replies::Dispatch(*this, Replies::kDspRows, WM_DSP_VALUE, code, value);
}

void EqualizerManager::ReadMcuValueCallback(WPARAM code, LPARAM value) {
    LogPrintfW(L"ReadMcuValueCallback 0x%02x\n", static_cast<unsigned>(code));
    Replies::Dispatch(*this, Replies::kMcuRows, WM_MCU_VALUE, code, value);
}

void EqualizerManager::ReadSenceValueCallback(WPARAM code, LPARAM value) {
    LogPrintfW(L"ReadSenceValueCallback 0x%02x\n", static_cast<unsigned>(code));
    Replies::Dispatch(*this, Replies::kSceneRows, WM_SCENE_VALUE, code, value);
}

void EqualizerManager::ReadKtvValueCallback(WPARAM code, LPARAM value) {
    LogPrintfW(L"ReadDspValueCallback 0x%02x\n", static_cast<unsigned>(code));
    static constexpr std::int32_t Profile::* kFields[] = {
        &Profile::micVolume,   &Profile::musicVolume, &Profile::howling,      &Profile::echoLevel,
        &Profile::echoDelay,   &Profile::reverbLevel, &Profile::reverbTime,   &Profile::voiceChanger,
        &Profile::bassGain,    &Profile::trebleGain,
    };
    if (code < KTV_SUB_FIRST || code > KTV_SUB_LAST) return;
    mProfile.*kFields[code - KTV_SUB_FIRST] = static_cast<std::int32_t>(value);
}

// ---- What the callbacks fill ----

// Stored scene 1 to 10's profile; null for another number.
Profile* EqualizerManager::GetSceneProfile(int scene) {
    return scene >= 1 && scene <= kSceneCount ? &mScenes[scene - 1] : nullptr;
}

// Scene slot 0 to 9's name (kSceneNameUnits units, zero-filled; terminated only when
// shorter); null for another index. The mask of the scenes the device holds.
const char16_t* EqualizerManager::GetSceneName(int index) const {
    return index >= 0 && index < kSceneCount ? mSceneNames[index] : nullptr;
}
