/*
 * Edits the compressor of one output through five slider and edit pairs and a bypass option.
 * OnInitWindow fills the controls from the live profile and then sets mReady; until that moment
 * Notify only logs and passes messages on. Afterwards Notify finds the parameter whose control
 * sent the message and calls a handler, which writes the profile and then calls Send. Send builds
 * its command from the profile and not from the controls, so the write has to come first. The
 * index p ties together kInfo, mParams, Stored and Store.
 */
#include "ui/compressor_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "device/debug_log.h"
#include "device/dsp_device.h"
#include "manager/edit_values.h"
#include "manager/equalizer_manager.h"
#include "manager/profile.h"

using namespace DuiLib;

namespace {

struct ParamInfo {
    const wchar_t* slider;
    const wchar_t* edit;
    const wchar_t* logLine;  // the slider's log line, of the value (int or double)
    int step;                // slider units of one arrow-key step
};

// Rows stand in the order of enum Param, as p indexes them directly. A row's log format must agree
// with the cast in OnSlider: %d for the two times, %.1f for the others, because a variadic call
// does not convert between int and double.
constexpr ParamInfo kInfo[CCompressorWnd::kParamCount] = {
    {L"slider_noise", L"edit_noise", L"set Noise slider to %.1fdB\n", 1},
    {L"slider_ratio", L"edit_ratio", L"set Ratio slider to %.1f\n", 1},
    {L"slider_attack_time", L"edit_attack_time", L"set AttackTime slider to %dms\n", 10},
    {L"slider_release_time", L"edit_release_time", L"set ReleaseTime slider to %dms\n", 100},
    {L"slider_soft_knee", L"edit_soft_knee", L"set SoftKnee slider to %.1fdB\n", 1},
};

}  // namespace

int ShowCompressorWnd(HWND parent, EqualizerManager* manager) {
    if (!manager) {
        LogPrintfW(L"ShowCompressorWnd: no manager, not opened\n");
        return 0;
    }
    return CProgramWnd::OpenModal(new CCompressorWnd(manager), parent, L"compressorwnd");
}

// The clamp keeps the index inside the per-output arrays: a currChannel of -1 edits output 0, and
// one of kOutputCount or more edits the last. Stored, Store, OnBypass and Send all go through it,
// so they agree on the output.
int CCompressorWnd::Channel() const { return std::clamp(mManager->GetProfile().currChannel, 0, kOutputCount - 1); }

double CCompressorWnd::Stored(int p) const {
    const Profile& live = mManager->GetProfile();
    const int ch = Channel();
    switch (p) {
    case kNoise: return live.compNoise[ch];
    case kRatio: return live.compRatio[ch];
    case kAttack: return live.compAttack[ch];
    case kRelease: return live.compRelease[ch];
    case kKnee: return live.compKnee[ch];
    default: return 0.0;
    }
}

// Narrows to the type of the profile field. The two times are whole numbers there, so a fraction
// would be cut toward zero.
void CCompressorWnd::Store(int p, double value) {
    Profile& live = mManager->GetProfile();
    const int ch = Channel();
    switch (p) {
    case kNoise: live.compNoise[ch] = static_cast<float>(value); break;
    case kRatio: live.compRatio[ch] = static_cast<float>(value); break;
    case kAttack: live.compAttack[ch] = static_cast<std::int32_t>(value); break;
    case kRelease: live.compRelease[ch] = static_cast<std::int32_t>(value); break;
    case kKnee: live.compKnee[ch] = static_cast<float>(value); break;
    default: break;
    }
}

void CCompressorWnd::OnInitWindow() {
    mButtons.mMinBtn = m_pm.FindControlAs<CButtonUI>(L"minbtn");
    const int ch = Channel();
    if (CControlUI* label = m_pm.FindControl(L"curr_channel_text")) label->SetText(FormatText(L"CH%d", ch + 1).c_str());
    mBypass = m_pm.FindControlAs<COptionUI>(L"btn_bp");
    // compBypass is a number in the profile; anything but 0 shows as selected.
    if (mBypass) mBypass->Selected(mManager->GetProfile().compBypass[ch] != 0, true);
    for (int p = 0; p < kParamCount; ++p) {
        mParams[p].Bind(m_pm, kInfo[p].slider, kInfo[p].edit);
        // A value from the device beyond the slider's range still shows as it is.
        mParams[p].Show(Stored(p));
    }
    // Set last, so that notices raised while the controls were being filled neither write the
    // profile nor send anything to the device.
    mReady = true;
}

LRESULT CCompressorWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // mBypass and mParams still refer to the window's controls, and with the flag down Notify no
    // longer reaches them. It is cleared before the base class does its part of the destruction.
    mReady = false;  // the controls go with the window
    return CProgramWnd::OnDestroy(uMsg, wParam, lParam, bHandled);
}

int CCompressorWnd::SliderParam(const CControlUI* sender) const {
    // The test for a null sender matters because a parameter without a slider could otherwise
    // compare equal to it and be taken for a match.
    for (int p = 0; p < kParamCount; ++p)
        if (sender && sender == mParams[p].Slider()) return p;
    return -1;
}

int CCompressorWnd::EditParam(const CControlUI* sender) const {
    for (int p = 0; p < kParamCount; ++p)
        if (sender && sender == mParams[p].Edit()) return p;
    return -1;
}

void CCompressorWnd::Notify(TNotifyUI& msg) {
    LogPrintfW(L"Notify %ls\n", msg.sType.c_str());
    // Only the dialog's own handling depends on this test; the base class gets the message at the
    // end in either case.
    if (mReady && msg.pSender) {
        const std::wstring name = msg.pSender->GetName();
        const std::wstring& type = msg.sType;
        const int slider = SliderParam(msg.pSender);
        const int edit = EditParam(msg.pSender);
        if (type == DUI_MSGTYPE_SELECTCHANGED) {
            LogPrintfW(L"on option %ls DUI_MSGTYPE_SELECTCHANGED", name.c_str());
            LogPrintfW(L"%d\n", ReadIntText(msg.pSender->GetUserData()));
            // Other options may report a selection change too; they are logged, but only the
            // bypass option has an effect.
            if (mBypass && msg.pSender == mBypass) OnBypass();
        } else if ((type == DUI_MSGTYPE_VALUECHANGED || type == DUI_MSGTYPE_MOVEVALUECHANGED) && slider >= 0) {
            LogPrintfW(L"on silder %ls valuechanged", name.c_str());
            OnSlider(slider);
        } else if (edit >= 0) {
            if (type == L"valuechangedup" || type == L"valuechangeddown") {
                const bool up = type == L"valuechangedup";
                LogPrintfW(up ? L"on edit %ls DUI_MSGTYPE_VALUECHANGED_UP\n" : L"on edit %ls DUI_MSGTYPE_VALUECHANGED_DOWN\n",
                           name.c_str());
                OnStep(edit, up);
            } else if (type == DUI_MSGTYPE_RETURN || type == DUI_MSGTYPE_KILLFOCUS) {
                LogPrintfW(L"on edit %ls DUI_MSGTYPE_RETURN\n", name.c_str());
                // Enter and the loss of focus share this path, so pressing Enter and then leaving
                // the edit stores and sends the value twice. The second pass reads the text that
                // the first one put there.
                OnEdit(edit);
            } else if (type == L"valuechangedright" || type == L"valuechangedleft") {
                const bool right = type == L"valuechangedright";
                LogPrintfW(right ? L"on edit %ls DUI_MSGTYPE_VALUECHANGED_RIGHT\n"
                                 : L"on edit %ls DUI_MSGTYPE_VALUECHANGED_LEFT\n",
                           name.c_str());
                MoveFocus(edit, right);
            }
        }
    }
    CProgramWnd::Notify(msg);
}

void CCompressorWnd::OnSlider(int p) {
    SliderEdit& param = mParams[p];
    if (!param.IsBound()) return;
    const double value = param.SliderValue();
    // The times are logged with %d and need a real int argument; the other formats take the double
    // as it is.
    if (p == kAttack || p == kRelease) {
        LogPrintfW(kInfo[p].logLine, static_cast<int>(value));
    } else {
        LogPrintfW(kInfo[p].logLine, value);
    }
    param.Show(value, false);
    param.FocusEdit();
    Store(p, value);
    Send();
}

void CCompressorWnd::OnEdit(int p) {
    SliderEdit& param = mParams[p];
    if (!param.IsBound()) return;
    // The number comes back already held to the slider's range and, for the times, cut to whole
    // milliseconds: "12.7" in the attack edit is stored as 12. Showing it again replaces what was
    // typed with the value in force.
    const double value = param.ReadEdit();
    param.Show(value);
    Store(p, value);
    Send();
}

void CCompressorWnd::OnStep(int p, bool up) {
    // A slider already at its end reports no move, so nothing is stored or sent. Otherwise
    // OnSlider reads the new position back and treats it like a drag.
    if (!mParams[p].StepSlider(up, kInfo[p].step)) return;
    OnSlider(p);
}

void CCompressorWnd::MoveFocus(int p, bool right) {
    // Left adds kParamCount - 1 instead of subtracting 1, because % on a negative number gives a
    // negative result in C++. From noise (0), left gives (0 + 4) % 5 = 4, the soft knee; from
    // there right gives 5 % 5 = 0.
    const int next = (p + (right ? 1 : kParamCount - 1)) % kParamCount;
    if (CEditUI* edit = mParams[next].Edit()) edit->SetFocus();
}

// Uses mBypass without a test, so the caller must have made sure that the option exists, as Notify
// does.
void CCompressorWnd::OnBypass() {
    const int on = mBypass->IsSelected() ? 1 : 0;
    mManager->GetProfile().compBypass[Channel()] = on;
    LogPrintfW(L"Bypass seleted %d\n", on);
    Send();
}

// Sends all six values whichever one changed, taking the current scene and source from the profile
// at the time of the call.
void CCompressorWnd::Send() {
    const Profile& live = mManager->GetProfile();
    const int ch = Channel();
    // Reduces any non-zero bypass value to 1 for the device.
    const auto bypass = static_cast<std::uint8_t>(live.compBypass[ch] != 0 ? 1 : 0);
    mManager->GetDevice().Compressor_Ctrl(static_cast<std::uint8_t>(live.sceneId), static_cast<std::uint8_t>(live.source),
                                          static_cast<std::uint8_t>(ch), &bypass, &live.compNoise[ch],
                                          &live.compRatio[ch], &live.compAttack[ch], &live.compRelease[ch],
                                          &live.compKnee[ch], false);
}
