/*
 * Edits the caller's CsAutoBlock in place and sends it whole after each change. BindControls looks
 * up the controls, fills the source byte and lets ShowBlock copy the block to the screen; only
 * then does mInitialised let Notify act. Notify recognises switches, sliders and edits by the
 * number at the end of their names and selections by their control, and the handler it calls
 * changes the block and then calls Send. RestoreCSAuto rewrites everything but the source byte,
 * with mInitialised lowered while the controls follow, so that one command goes out.
 */
#include "manager/control_helpers.h"
#include "ui/cs_auto_wnd.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>

#include "device/debug_log.h"
#include "device/dsp_device.h"
#include "manager/edit_values.h"
#include "manager/equalizer_manager.h"
#include "manager/output_types.h"
#include "manager/profile.h"
#include "ui/msg_wnd.h"

using namespace DuiLib;

namespace {

// A slider at 150 stands for 1.5, which its edit shows as "1.500".
constexpr int kValueScale = 100;  // slider units of one value unit

struct ChoiceInfo {
    const wchar_t* combo;
    const wchar_t* logLine;
};
// Rows follow the selection index k used by the block, mChoice and kRestoredChoice, so the three
// tables have to keep one order.
constexpr ChoiceInfo kChoiceInfo[CsAutoBlock::kChoiceCount] = {
    {L"combo_mode", L"set combo mode to %ls index "},
    {L"combo_front", L"set combo front to %ls index "},
    {L"combo_surround", L"set combo surround to %ls index "},
    {L"combo_subwoofer", L"set combo subwoofer to %ls index "},
};
// What the restore sets: mode 0, front, surround and subwoofer 5.
constexpr std::uint8_t kRestoredChoice[CsAutoBlock::kChoiceCount] = {0, 5, 5, 5};

// The number at the end of a name that begins with prefix; -1 when there is none or it is
// not below count.
int IndexAfter(std::wstring_view name, std::wstring_view prefix, int count) {
    // At most three digits are let through, so n stays at 999 or less and cannot overflow. A name
    // that is only the prefix has no number and is turned away as well.
    if (!name.starts_with(prefix) || name.size() == prefix.size() || name.size() > prefix.size() + 3) return -1;
    int n = 0;
    for (wchar_t c : name.substr(prefix.size())) {
        if (c < L'0' || c > L'9') return -1;
        n = n * 10 + (c - L'0');
    }
    // With 11 switches "btn_auto_10" gives 10, while "btn_auto_11" gives -1. The callers can
    // therefore use any result from 0 up as an array index without another check.
    return n < count ? n : -1;
}

}  // namespace

int ShowCSAutoWnd(HWND parent, EqualizerManager* manager, int source, CsAutoBlock* block) {
    // Checked before the window is created, as its methods use the manager and the block without
    // testing them.
    if (!manager || !block || source < 0 || source >= kSourceCount) {
        LogPrintfW(L"ShowCSAutoWnd: no manager, block or source %d, not opened\n", source);
        return 0;
    }
    return CProgramWnd::OpenModal(new CSAutoWnd(manager, source, block), parent, L"csautownd");
}

void CSAutoWnd::OnInitWindow() {
    mInputCount = GetSourceInputCount(mSource);
    LogPrintfW(L"cs auto for source %d (%d inputs)\n", mSource, mInputCount);
    BindControls();
    mInitialised = true;
}

LRESULT CSAutoWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    mInitialised = false;  // the controls go with the window
    return CProgramWnd::OnDestroy(uMsg, wParam, lParam, bHandled);
}

void CSAutoWnd::BindControls() {
    for (int n = 0; n < kSwitches; ++n) mSwitch[n] = m_pm.FindControlAs<COptionUI>(Indexed(L"btn_auto_%d", n));
    for (int n = 0; n < kValues; ++n) {
        // The array elements start out default-constructed, so each gets its format and scale
        // here, before Bind attaches its controls.
        mValue[n] = SliderEdit(L"%.3f", kValueScale, false);
        mValue[n].Bind(m_pm, Indexed(L"slider_auto_%d", n).c_str(), Indexed(L"edit_auto_%d", n).c_str());
    }
    for (int k = 0; k < kChoices; ++k) mChoice[k] = m_pm.FindControlAs<CComboUI>(kChoiceInfo[k].combo);
    // Changes the caller's block as soon as the window opens, but nothing is sent for it; the byte
    // reaches the device with the first change.
    mBlock->bytes[CsAutoBlock::kSourceByte] = static_cast<std::uint8_t>(mManager->GetProfile().autoEffect);
    ShowBlock();
}

void CSAutoWnd::ShowBlock() {
    for (int n = 0; n < kSwitches; ++n)
        if (mSwitch[n]) mSwitch[n]->Selected(mBlock->Switch(n), true);
    for (int n = 0; n < kValues; ++n) mValue[n].Show(mBlock->Value(n));
    for (int k = 0; k < kChoices; ++k) {
        // Its "itemselect" comes while the window is not initialised, or is the restore's own.
        if (mChoice[k] && mChoice[k]->GetCurSel() != mBlock->Choice(k)) mChoice[k]->SelectItem(mBlock->Choice(k));
    }
}

void CSAutoWnd::Notify(TNotifyUI& msg) {
    LogPrintfW(L"Notify %ls\n", msg.sType.c_str());
    // While the flag is down the block stays untouched and nothing is sent, though the base class
    // still receives the message below.
    if (mInitialised && msg.pSender) {
        const std::wstring name = msg.pSender->GetName();
        const std::wstring& type = msg.sType;
        int n = -1;
        // The type is tested first, so the name is parsed only for a matching message, and n keeps
        // the index for the handler.
        if (type == DUI_MSGTYPE_SELECTCHANGED && (n = IndexAfter(name, L"btn_auto_", kSwitches)) >= 0) {
            LogPrintfW(L"on option %ls DUI_MSGTYPE_SELECTCHANGED index ", name.c_str());
            LogPrintfW(L"%d\n", n);
            OnSwitchChanged(n);
        } else if ((type == DUI_MSGTYPE_VALUECHANGED || type == DUI_MSGTYPE_MOVEVALUECHANGED) &&
                   (n = IndexAfter(name, L"slider_auto_", kValues)) >= 0) {
            LogPrintfW(L"on cs auto silder %ls valuechanged index ", name.c_str());
            LogPrintfW(L"%d\n", n);
            OnSliderChanged(n);
        } else if ((n = IndexAfter(name, L"edit_auto_", kValues)) >= 0) {
            if (type == L"valuechangedup" || type == L"valuechangeddown") {
                const bool up = type == L"valuechangedup";
                LogPrintfW(up ? L"on edit %ls DUI_MSGTYPE_VALUECHANGED_UP\n" : L"on edit %ls DUI_MSGTYPE_VALUECHANGED_DOWN\n",
                           name.c_str());
                StepValue(n, up);
            } else if (type == DUI_MSGTYPE_RETURN) {
                LogPrintfW(L"on edit %ls DUI_MSGTYPE_RETURN\n", name.c_str());
                ApplyEditValue(n);
            }
        } else if (type == DUI_MSGTYPE_ITEMSELECT) {
            // The selections have no number in their names, so they are found by comparing
            // pointers.
            for (int k = 0; k < kChoices; ++k)
                if (mChoice[k] && msg.pSender == mChoice[k]) OnChoiceSelect(k);
        }
    }
    CProgramWnd::Notify(msg);
}

void CSAutoWnd::OnSwitchChanged(int n) {
    // The name alone brought the message here; the pointer is null if the lookup in BindControls
    // found no option of that name.
    if (!mSwitch[n]) return;
    const bool on = mSwitch[n]->IsSelected();
    mBlock->SetSwitch(n, on);
    LogPrintfW(L"cs auto %d seleted %d\n", n, on ? 1 : 0);
    Send();
}

void CSAutoWnd::OnSliderChanged(int n) {
    SliderEdit& value = mValue[n];
    if (!value.IsBound()) return;
    const double v = value.SliderValue();
    LogPrintfW(L"set auto %d slider to %.3f\n", n, v);
    value.Show(v, false);
    // With the whole text selected, typing replaces the value instead of adding to it.
    value.Edit()->SetSelAll();
    mBlock->SetValue(n, static_cast<float>(v));
    Send();
}

void CSAutoWnd::StepValue(int n, bool up) {
    SliderEdit& value = mValue[n];
    if (!value.IsBound()) return;
    // A step below 1 from the slider is raised to 1, so that a key press always asks for a real
    // move.
    const int step = std::max(1, value.Slider()->GetChangeStep());
    if (!value.StepSlider(up, step)) return;
    OnSliderChanged(n);
}

void CSAutoWnd::ApplyEditValue(int n) {
    SliderEdit& value = mValue[n];
    if (!value.IsBound()) return;
    // The number is already held to the slider's range: with a range of 0 to 500, typing 7 gives
    // 5. Show then writes "5.000" back, so edit, slider and block agree.
    const double v = value.ReadEdit();
    value.Show(v);
    mBlock->SetValue(n, static_cast<float>(v));
    Send();
}

void CSAutoWnd::OnChoiceSelect(int k) {
    const int index = mChoice[k]->GetCurSel();
    // A negative index means that nothing is selected. The block keeps a selection in one byte,
    // where 256 would turn into 0, so larger indexes are ignored.
    if (index < 0 || index > 0xFF) return;
    mBlock->SetChoice(k, static_cast<std::uint8_t>(index));
    LogPrintfW(kChoiceInfo[k].logLine, mChoice[k]->GetText().c_str());
    LogPrintfW(L"%d\n", index);
    Send();
}

void CSAutoWnd::OnClick(TNotifyUI& msg) {
    // This button is handled completely here; other clicks go on to the base class, which also
    // serves the closing buttons.
    if (msg.pSender && NameIs(std::wstring_view(msg.pSender->GetName()), std::wstring_view(L"btn_restore_cs_auto"))) {
        RestoreCSAuto();
        return;
    }
    CProgramWnd::OnClick(msg);
}

void CSAutoWnd::RestoreCSAuto() {
    LogPrintfW(L"on %ls\n", L"CSAutoWnd::RestoreCSAuto");
    // Any answer but 1 leaves the block and the device as they were.
    if (CMsgWnd::MessageBox(GetHWND(), L"${tips}", L"${restore_cs_auto}") != 1) return;
    for (int n = 0; n < kSwitches; ++n) mBlock->SetSwitch(n, true);
    for (int n = 0; n < kValues; ++n) mBlock->SetValue(n, 1.0f);
    for (int k = 0; k < kChoices; ++k) mBlock->SetChoice(k, kRestoredChoice[k]);
    // The selections' own notices would each send the block half restored.
    mInitialised = false;
    // The block already holds all the restored values, so the controls only have to follow it.
    ShowBlock();
    mInitialised = true;
    // One command carries the whole restored block, in place of one for each control that moved.
    Send();
}

void CSAutoWnd::Send() { mManager->GetDevice().CS_Auto_Ctrl(mBlock->data(), false); }
