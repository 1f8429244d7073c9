/*
 * Runs the modal mixer grid of one source. OnInitWindow finds the controls by indexed names, fills
 * them from the live profile and only then sets mGridReady, which lets Notify act. Notify reads
 * the cell out of the sender's control name and passes it to a handler, which changes the level or
 * routing mask in the profile, sends it to the device and brings the cell's other controls into
 * line. Handlers also reach one another through notifications: a level that disagrees with its
 * enable box switches the box, and that notification updates the mask.
 */
#include "manager/control_helpers.h"
#include "ui/mixer_wnd.h"

#include <cstdint>
#include <cwchar>
#include <string>
#include <string_view>

#include "device/debug_log.h"
#include "device/dsp_device.h"
#include "manager/equalizer_manager.h"
#include "manager/output_types.h"
#include "manager/profile.h"

using namespace DuiLib;

CMixerWnd* g_pMixerWnd = nullptr;

namespace {

constexpr int kLevelOn = 100;  // a path switched on at level 0 gets this

// The source names in source order.
constexpr const wchar_t* kSourceNames[kSourceCount] = {L"${source_opt}", L"${source_coax}", L"${source_bt}",
                                                        L"${source_aux}", L"${source_low}", L"${source_hi}",
                                                        L"${source_dmp}"};

// A cell's output and input from a name "<prefix><output>_<input>" (both decimal, nothing
// after them); false for any other name.
bool ParseCell(std::wstring_view name, std::wstring_view prefix, int& o, int& i) {
    // With the prefix "box_edit_", the name "box_edit_3_1" gives output 3 and input 1. The output
    // may already be written when the result is false, so callers must test the result before
    // using either number.
    if (!name.starts_with(prefix)) return false;
    name.remove_prefix(prefix.size());
    auto number = [&name](int& out) {
        // At most three digits are taken, which keeps the value below 1000. A fourth digit stays
        // in the name and makes the parse fail at the separator or the end check.
        std::size_t n = 0;
        int value = 0;
        while (n < name.size() && n < 3 && name[n] >= L'0' && name[n] <= L'9') value = value * 10 + (name[n++] - L'0');
        if (n == 0) return false;
        out = value;
        name.remove_prefix(n);
        return true;
    };
    if (!number(o) || name.empty() || name.front() != L'_') return false;
    name.remove_prefix(1);
    return number(i) && name.empty();
}

// An edit's text as a whole number: the leading digits (an optional minus sign first);
// not a number reads 0. Saturates far beyond any slider's range.
int ReadWholeNumber(const std::wstring& text) {
    std::size_t k = 0;
    bool negative = false;
    if (k < text.size() && (text[k] == L'-' || text[k] == L'+')) negative = text[k++] == L'-';
    long long value = 0;
    for (; k < text.size() && text[k] >= L'0' && text[k] <= L'9'; ++k) {
        // Digits stop counting once the value reaches 1000000, so it never exceeds 9999999 and
        // fits an int. The remaining digits are still skipped.
        if (value < 1000000) value = value * 10 + (text[k] - L'0');
    }
    return static_cast<int>(negative ? -value : value);
}

}  // namespace

// The profile and device pointers refer to objects reached through the manager, so these must
// outlive the window. A null manager leaves all three pointers null.
CMixerWnd::CMixerWnd(int source, EqualizerManager* manager)
    : mSource(source),
      mProfile(manager ? &manager->GetProfile() : nullptr),
      mManager(manager),
      mDevice(manager ? &manager->GetDevice() : nullptr) {}

int ShowMixerWnd(HWND parent, int source, EqualizerManager* manager) {
    // The source indexes the profile's arrays without further checks, so the range is enforced
    // here.
    if (source < 0 || source >= kSourceCount || !manager) {
        LogPrintfW(L"ShowMixerWnd: no source %d, not opened\n", source);
        return 0;
    }
    return CProgramWnd::RunNamed(g_pMixerWnd, new CMixerWnd(source, manager), parent, L"MixerWnd");
}

void CloseMixerWnd(int result) {
    // The pointer alone is not enough: its window handle must also still exist.
    if (g_pMixerWnd && IsWindow(g_pMixerWnd->GetHWND())) g_pMixerWnd->Close(static_cast<UINT>(result));
}

LRESULT CMixerWnd::OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) {
    // The controls go with the window: nothing may act on them from here on.
    mGridReady = false;
    return CProgramWnd::OnDestroy(uMsg, wParam, lParam, bHandled);
}

void CMixerWnd::OnInitWindow() {
    // The count must come first, because the three steps below all depend on it.
    mInputCount = GetSourceInputCount(mSource);
    BuildGrid();
    ShowRowTitles();
    FitHeight();
    mGridReady = true;
}

void CMixerWnd::BuildGrid() {
    for (int i = 0; i < kRows; ++i) {
        const bool shown = i < mInputCount;
        mLeftBox[i] = m_pm.FindControl(Indexed(L"left_box_%d", i));
        mSecond[i] = m_pm.FindControl(Indexed(L"second_%d", i));
        mTitleLabel[i] = m_pm.FindControl(Indexed(L"title_label_%d", i));
        for (CControlUI* c : {mLeftBox[i], mSecond[i], mTitleLabel[i]})
            if (c) c->SetVisible(shown);
        if (i < kRows - 1) {
            // A gap lies below its row, so the last shown row has none: with two inputs only gap 0
            // is visible.
            const bool gapShown = i < mInputCount - 1;
            mLeftGap[i] = m_pm.FindControl(Indexed(L"left_grap_%d", i));
            mSecondGap[i] = m_pm.FindControl(Indexed(L"second_grap_%d", i));
            for (CControlUI* c : {mLeftGap[i], mSecondGap[i]})
                if (c) c->SetVisible(gapShown);
        }
    }
    for (int o = 0; o < kOutputs; ++o) {
        mColumn[o] = m_pm.FindControl(Indexed(L"column_%d", o));
        for (int i = 0; i < kRows; ++i) {
            mBox[o][i] = m_pm.FindControl(Indexed(L"box_%d_%d", o, i));
            if (mBox[o][i]) mBox[o][i]->SetVisible(i < mInputCount);
            if (i < kRows - 1) {
                mBoxGap[o][i] = m_pm.FindControl(Indexed(L"box_grap_%d_%d", o, i));
                if (mBoxGap[o][i]) mBoxGap[o][i]->SetVisible(i < mInputCount - 1);
            }
            // For hidden rows the enable, phase, volume and edit pointers stay null.
            if (i >= mInputCount) continue;
            mEnable[o][i] = m_pm.FindControlAs<COptionUI>(Indexed(L"box_enable_%d_%d", o, i));
            mPhase[o][i] = m_pm.FindControlAs<COptionUI>(Indexed(L"box_phase_%d_%d", o, i));
            mVolume[o][i] = m_pm.FindControlAs<CSliderUI>(Indexed(L"box_volume_%d_%d", o, i));
            mEdit[o][i] = m_pm.FindControlAs<CEditUI>(Indexed(L"box_edit_%d_%d", o, i));
            if (!mProfile) continue;
            // Each output has a mask with one bit per input: 0x05 routes inputs 0 and 2 into it.
            const bool routed = ((mProfile->inputs[mSource][o] >> i) & 1u) != 0;
            // Its notification comes while the grid is not ready, so no rule runs.
            if (mEnable[o][i]) mEnable[o][i]->Selected(routed);
            // An unrouted path shows 0 even if the profile still holds a level for it; the stored
            // level is left alone.
            const int level = routed ? Level(o, i) : 0;
            if (mVolume[o][i]) mVolume[o][i]->SetValue(level);
            if (mEdit[o][i]) mEdit[o][i]->SetText(std::to_wstring(level).c_str());
            if (mPhase[o][i]) mPhase[o][i]->Selected(mProfile->mixPhase[mSource][i][o] != 0, true);
        }
    }
}

void CMixerWnd::ShowRowTitles() {
    const std::wstring name =
        mSource >= 0 && mSource < kSourceCount ? CResourceManager::GetInstance()->GetText(kSourceNames[mSource])
                                               : std::wstring();
    for (int i = 0; i < kRows && i < mInputCount; ++i) {
        if (!mTitleLabel[i]) continue;
        std::wstring title;
        // Two inputs are a stereo pair, titled L and R; any other count is numbered from 1.
        if (mInputCount == 2) {
            title = name + (i == 0 ? L" L" : L" R");
        } else {
            title = name + std::to_wstring(i + 1);
        }
        mTitleLabel[i]->SetText(title.c_str());
    }
}

void CMixerWnd::FitHeight() {
    const SIZE init = m_pm.GetInitSize();
    const int scale = m_pm.GetDPIObj()->GetScale();
    // Rows are removed in layout units and the percentage scale is applied last. With two inputs
    // the height shrinks by 4 * 83 = 332 units, which is 498 pixels at a scale of 150.
    const int height = (mInputCount - kRows) * kRowHeight + init.cy;
    ResizeClient(init.cx * scale / 100, height * scale / 100);
}

// ParseCell accepts numbers up to 999, so this check is what keeps the handlers' indexes inside
// the control arrays.
bool CMixerWnd::IsCell(int o, int i) const { return o >= 0 && o < kOutputs && i >= 0 && i < mInputCount && i < kRows; }

// The reference points into the live profile, so assigning to it changes the profile at once;
// mProfile must not be null. The input comes before the output here, the reverse of the control
// arrays.
int& CMixerWnd::Level(int o, int i) { return mProfile->mixTrim[mSource][i][o]; }

void CMixerWnd::Notify(TNotifyUI& msg) {
    LogPrintfW(L"Notify %ls\n", msg.sType.c_str());
    // Notifications raised while the grid is being filled or after OnDestroy skip the cell rules
    // but still reach the base class below.
    if (mGridReady && msg.pSender && mProfile) {
        const std::wstring name = msg.pSender->GetName();
        const std::wstring& type = msg.sType;
        int o = -1;
        int i = -1;
        if (type == DUI_MSGTYPE_SELECTCHANGED) {
            if (ParseCell(name, L"box_enable_", o, i) && IsCell(o, i)) {
                OnEnableChanged(o, i);
            }
            // A phase box is shown only: its state changes nothing.
        } else if (type == DUI_MSGTYPE_VALUECHANGED || type == L"movevaluechanged") {
            if (ParseCell(name, L"box_volume_", o, i) && IsCell(o, i)) OnTrimSliderChanged(o, i);
        } else if (ParseCell(name, L"box_edit_", o, i) && IsCell(o, i)) {
            if (type == L"valuechangedup" || type == L"valuechangeddown") {
                StepTrimEdit(o, i, type == L"valuechangedup");
            } else if (type == L"valuechangedleft" || type == L"valuechangedright") {
                MoveEditFocus(o, i, type == L"valuechangedright");
            } else if (type == DUI_MSGTYPE_RETURN || type == DUI_MSGTYPE_SETFOCUS) {
                OnTrimEditCommit(o, i, true);
            } else if (type == DUI_MSGTYPE_KILLFOCUS) {
                OnTrimEditCommit(o, i, false);
            }
        }
    }
    CProgramWnd::Notify(msg);
}

void CMixerWnd::OnEnableChanged(int o, int i) {
    COptionUI* box = mEnable[o][i];
    if (!box) return;
    const bool selected = box->IsSelected();
    LogPrintfW(L"selected value %d\n", selected ? 1 : 0);
    std::uint32_t& mask = mProfile->inputs[mSource][o];
    LogPrintfW(L"org channel %d input = 0x%02x\n", o, mask);
    if (selected) {
        // With input 2 switched on, a mask of 0x01 becomes 0x05.
        mask |= 1u << i;
        // Only a level of 0 is replaced. A level just set by the slider or the edit is kept when
        // that change is what switched the box on.
        if (Level(o, i) == 0) {
            Level(o, i) = kLevelOn;
            SendLevel(o, i);
        }
    } else {
        mask &= ~(1u << i);
        // The old level is not remembered: a path at 40 switched off and on again comes back at
        // 100.
        Level(o, i) = 0;
        SendLevel(o, i);
    }
    LogPrintfW(L"set channel %d input = 0x%02x\n", o, mask);
    // The device routes by the mask: without it device and window would disagree.
    SendMask(o);
    ShowLevel(o, i);
}

void CMixerWnd::OnTrimSliderChanged(int o, int i) {
    CSliderUI* slider = mVolume[o][i];
    if (!slider) return;
    Level(o, i) = slider->GetValue();
    LogPrintfW(L"SetInputTrimSlider set in_ch %d out_ch %d volume to %ddB\n", i, o, Level(o, i));
    if (mEdit[o][i]) mEdit[o][i]->SetText(std::to_wstring(Level(o, i)).c_str());
    SendLevel(o, i);
    // The level must be stored before this call. Sliding an unrouted path to 40 switches its box
    // on, and OnEnableChanged must then find 40, not 0, or it would set 100.
    FollowLevel(o, i);
    FocusEdit(o, i);
}

void CMixerWnd::OnTrimEditCommit(int o, int i, bool keepFocus) {
    CEditUI* edit = mEdit[o][i];
    CSliderUI* slider = mVolume[o][i];
    if (!edit || !slider) return;
    const int read = ReadWholeNumber(edit->GetText());
    int level = read;
    if (level < slider->GetMinValue()) level = slider->GetMinValue();
    if (level > slider->GetMaxValue()) level = slider->GetMaxValue();
    // The text is rewritten only if the range changed the number or the edit was empty: with a
    // range of 0 to 100, "150" becomes "100" and an empty edit becomes "0".
    if (level != read || edit->GetText().empty()) edit->SetText(std::to_wstring(level).c_str());
    LogPrintfW(L"SetInputTrimEdit set in_ch %d out_ch %d volume to %ddB\n", i, o, level);
    slider->SetValue(level);
    Level(o, i) = level;
    SendLevel(o, i);
    FollowLevel(o, i);
    // Taking the focus back while it is leaving would hold it here for ever.
    if (keepFocus) FocusEdit(o, i);
}

void CMixerWnd::StepTrimEdit(int o, int i, bool up) {
    CEditUI* edit = mEdit[o][i];
    CSliderUI* slider = mVolume[o][i];
    if (!edit || !slider) return;
    // The step starts from the slider, so digits typed but not yet committed are discarded. At
    // either end of the range the level stays where it is.
    int level = slider->GetValue() + (up ? 1 : -1);
    if (level < slider->GetMinValue()) level = slider->GetMinValue();
    if (level > slider->GetMaxValue()) level = slider->GetMaxValue();
    // The text must be in place before the focus moves and the commit runs, because
    // OnTrimEditCommit reads the level back from it.
    edit->SetText(std::to_wstring(level).c_str());
    LogPrintfW(L"SetInputTrimEdit set in_ch %d out_ch %d volume to %ddB\n", i, o, level);
    FocusEdit(o, i);
    OnTrimEditCommit(o, i, true);
}

void CMixerWnd::MoveEditFocus(int o, int i, bool right) {
    if (mInputCount <= 0) return;
    const int rows = mInputCount < kRows ? mInputCount : kRows;
    // Cells are numbered along each row, eight to a row. Moving right from output 7 of input 0
    // gives 0 * 8 + 7 + 1 = 8, which is output 0 of input 1.
    int cell = i * kOutputs + o + (right ? 1 : -1);
    const int cells = rows * kOutputs;
    // Adding the cell count first avoids a negative remainder. With two rows, moving left from
    // cell 0 gives (-1 + 16) % 16 = 15, the last cell.
    cell = (cell + cells) % cells;
    FocusEdit(cell % kOutputs, cell / kOutputs);
}

// When box and level already agree nothing is switched, so a move from 40 to 41 does not send the
// mask again.
void CMixerWnd::FollowLevel(int o, int i) {
    COptionUI* box = mEnable[o][i];
    if (!box) return;
    const bool on = Level(o, i) != 0;
    // The box's own notification applies the enable rule.
    if (box->IsSelected() != on) box->Selected(on);
}

void CMixerWnd::ShowLevel(int o, int i) {
    if (mVolume[o][i]) mVolume[o][i]->SetValue(Level(o, i));
    if (mEdit[o][i]) mEdit[o][i]->SetText(std::to_wstring(Level(o, i)).c_str());
}

void CMixerWnd::FocusEdit(int o, int i) {
    CEditUI* edit = mEdit[o][i];
    if (!edit) return;
    // Gaining the focus raises a notification that leads through OnTrimEditCommit back here, so
    // the focus is set only when the edit does not have it.
    if (m_pm.GetFocus() != edit) edit->SetFocus();
    edit->SetSelAll();
}

void CMixerWnd::SendLevel(int o, int i) {
    if (!mDevice) return;
    // The level travels as a single byte, which holds the slider's 0 to 100.
    const auto byte = static_cast<std::uint8_t>(Level(o, i));
    const auto out = static_cast<std::uint8_t>(o);
    mDevice->Input_Mix_Trim_Ctrl(0, static_cast<std::uint8_t>(mSource), static_cast<std::uint8_t>(i), out, out, &byte,
                                 false);
}

void CMixerWnd::SendMask(int o) {
    if (!mDevice) return;
    const auto out = static_cast<std::uint8_t>(o);
    // The output's whole mask is sent, not the changed bit, so the profile must be updated before
    // this call.
    const auto mask = static_cast<std::int32_t>(mProfile->inputs[mSource][o]);
    mDevice->Mix_Ch_Ctrl(static_cast<std::uint8_t>(mProfile->sceneId), static_cast<std::uint8_t>(mSource), out, out,
                         &mask, false);
}
