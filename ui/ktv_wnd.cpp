/*
 * One table row per parameter ties a slider and an edit to a profile field and a device command,
 * so the same handlers serve all the parameters. Notify turns a control's name into a table index
 * and picks the handler; the handler works out the value, updates the row and passes it to Send,
 * which issues the command and stores the value. The howling option has no number and goes its own
 * way. Input is acted on only between the end of OnInitWindow and OnDestroy.
 */
#include "ui/ktv_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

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
    const wchar_t* format;
    std::int32_t Profile::*field;
    // Narrows the value to the width its command takes: a treble of -3 is passed as the byte 253
    // (0xFD).
    void (*send)(DspDevice& device, int value);
};

// Indexed by CKtvWnd::Param, so the rows must keep the enumeration's order. A parameter added
// there without a row here would get null names and a null send function.
constexpr ParamInfo kInfo[CKtvWnd::kParamCount] = {
    {L"slider_mic_volume", L"edit_mic_volume", L"%ddB", &Profile::micVolume,
     [](DspDevice& d, int v) { d.KTV_Mic_Vol_Ctrl(static_cast<std::uint8_t>(v), false); }},
    {L"slider_bgmusic_volume", L"edit_bgmusic_volume", L"%ddB", &Profile::musicVolume,
     [](DspDevice& d, int v) { d.KTV_Music_Vol_Ctrl(static_cast<std::uint8_t>(v), false); }},
    {L"slider_voice_changer", L"edit_voice_changer", L"%d", &Profile::voiceChanger,
     [](DspDevice& d, int v) { d.KTV_Voice_Changer_Ctrl(static_cast<std::uint8_t>(v), false); }},
    // Bass and treble travel as signed bytes.
    {L"slider_treble", L"edit_treble", L"%d", &Profile::trebleGain,
     [](DspDevice& d, int v) { d.KTV_Treble_Gain_Ctrl(static_cast<std::uint8_t>(static_cast<std::int8_t>(v)), false); }},
    {L"slider_bass", L"edit_bass", L"%d", &Profile::bassGain,
     [](DspDevice& d, int v) { d.KTV_Bass_Gain_Ctrl(static_cast<std::uint8_t>(static_cast<std::int8_t>(v)), false); }},
    {L"slider_echo_level", L"edit_echo_level", L"%ddB", &Profile::echoLevel,
     [](DspDevice& d, int v) { d.KTV_Echo_Level_Ctrl(static_cast<std::uint8_t>(v), false); }},
    {L"slider_echo_delay", L"edit_echo_delay", L"%dms", &Profile::echoDelay,
     [](DspDevice& d, int v) { d.KTV_Echo_Delay_Ctrl(static_cast<std::uint16_t>(v), false); }},
    {L"slider_reverb_level", L"edit_reverb_level", L"%d", &Profile::reverbLevel,
     [](DspDevice& d, int v) { d.KTV_Reverb_Level_Ctrl(static_cast<std::uint8_t>(v), false); }},
    {L"slider_reverb_time", L"edit_reverb_time", L"%dms", &Profile::reverbTime,
     [](DspDevice& d, int v) { d.KTV_Reverb_Time_Ctrl(static_cast<std::uint8_t>(v), false); }},
};

}  // namespace

int ShowKtvWnd(HWND parent, EqualizerManager* manager) {
    // Tested here because the window itself uses the manager without a test.
    if (!manager) {
        LogPrintfW(L"ShowKtvWnd: no manager, not opened\n");
        return 0;
    }
    return CProgramWnd::OpenModal(new CKtvWnd(manager), parent, L"ktvwnd");
}

// A reference into the live profile, looked up at each call: assigning to it changes the profile
// at once.
int& CKtvWnd::Field(int p) { return mManager->GetProfile().*kInfo[p].field; }

void CKtvWnd::OnInitWindow() {
    mHowling = m_pm.FindControlAs<COptionUI>(L"option_howling_control");
    if (mHowling) mHowling->Selected(mManager->GetProfile().howling != 0, true);
    for (int p = 0; p < kParamCount; ++p) {
        mParams[p] = SliderEdit(kInfo[p].format, 1, true);
        mParams[p].Bind(m_pm, kInfo[p].slider, kInfo[p].edit);
        mParams[p].Show(Field(p));
    }
    // Set last, so that notifications raised while the controls are being filled send nothing to
    // the device.
    mReady = true;
}

LRESULT CKtvWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    mReady = false;  // the controls go with the window
    return CProgramWnd::OnDestroy(uMsg, wParam, lParam, bHandled);
}

// Compares beginnings, so a longer name still finds its row. No control name in the table begins
// another one, so the order of the rows does not affect the match.
int CKtvWnd::ParamOf(const std::wstring& name, bool slider) const {
    for (int p = 0; p < kParamCount; ++p)
        if (name.starts_with(slider ? kInfo[p].slider : kInfo[p].edit)) return p;
    return -1;
}

void CKtvWnd::Notify(TNotifyUI& msg) {
    LogPrintfW(L"Notify %ls\n", msg.sType.c_str());
    if (mReady && msg.pSender) {
        const std::wstring name = msg.pSender->GetName();
        const std::wstring& type = msg.sType;
        if (type == DUI_MSGTYPE_VALUECHANGED || type == DUI_MSGTYPE_MOVEVALUECHANGED) {
            if (const int p = ParamOf(name, true); p >= 0) OnParamSlider(p);
        } else if (type == DUI_MSGTYPE_SELECTCHANGED) {
            if (mHowling && msg.pSender == mHowling) OnHowling();
        } else if (const int p = ParamOf(name, false); p >= 0) {
            if (type == L"valuechangedup" || type == L"valuechangeddown") {
                OnParamStep(p, type == L"valuechangedup");
            } else if (type == L"valuechangedleft" || type == L"valuechangedright") {
                MoveFocus(p, type == L"valuechangedright");
            } else if (type == DUI_MSGTYPE_RETURN || type == DUI_MSGTYPE_KILLFOCUS) {
                // Enter and the later loss of focus both come here, and each sends the value even
                // if it has not changed.
                OnParamEdit(p);
            }
        }
    }
    CProgramWnd::Notify(msg);
}

// Does no range check: callers must pass a value within the slider's range, because the casts in
// the table wrap silently (300 as a byte becomes 44).
void CKtvWnd::Send(int p, int value) {
    LogPrintfW(L"set %ls to %d\n", kInfo[p].edit, value);
    kInfo[p].send(mManager->GetDevice(), value);
    Field(p) = value;
}

void CKtvWnd::OnParamEdit(int p) {
    SliderEdit& param = mParams[p];
    if (!param.IsBound()) return;
    const int value = static_cast<int>(param.ReadEdit());
    // Shown again before sending, so that the edit displays the number that was taken and not the
    // text as typed.
    param.Show(value);
    Send(p, value);
}

void CKtvWnd::OnParamSlider(int p) {
    SliderEdit& param = mParams[p];
    if (!param.IsBound()) return;
    const int value = static_cast<int>(param.SliderValue());
    param.Show(value, false);
    param.FocusEdit();
    Send(p, value);
}

void CKtvWnd::OnParamStep(int p, bool up) {
    SliderEdit& param = mParams[p];
    if (!param.IsBound()) return;
    // From the edit's number, whatever unit it shows after it.
    const double read = std::clamp(ReadRealText(param.Edit()->GetText()), -1e6, 1e6);
    // The earlier limit of one million either way keeps the conversion to int defined and the step
    // from overflowing. The fraction is dropped towards zero before stepping: 12.7 stepped up
    // gives 13, and -3.5 stepped up gives -2.
    const int value = std::clamp(static_cast<int>(std::trunc(read)) + (up ? 1 : -1), param.MinValue(), param.MaxValue());
    param.Show(value);
    param.Edit()->SetSelAll();
    Send(p, value);
}

void CKtvWnd::MoveFocus(int p, bool right) {
    // Left adds kParamCount - 1 instead of subtracting 1, which keeps the operand of % from going
    // negative: from 0 it gives 8 % 9 = 8, the last row, and Right from 8 gives 9 % 9 = 0.
    const int next = (p + (right ? 1 : kParamCount - 1)) % kParamCount;
    if (CEditUI* edit = mParams[next].Edit()) edit->SetFocus();
}

void CKtvWnd::OnHowling() {
    // Notify calls this only for a sender equal to a non-null mHowling, so the pointer is not
    // tested again.
    const int on = mHowling->IsSelected() ? 1 : 0;
    mManager->GetDevice().KTV_Howling_Ctrl(static_cast<std::uint8_t>(on), false);
    mManager->GetProfile().howling = on;
}
