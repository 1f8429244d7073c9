// Construction, destruction, the binding of the main window's controls, and the boxes and
// dialogs through what the owner handed.
#include "manager/control_helpers.h"
#include "manager/equalizer_manager.h"

#include <string>

#include "device/debug_log.h"
#include "manager/edit_values.h"
#include "manager/equalizer_view.h"
#include "manager/output_types.h"
#include "toolkit/button_ui.h"
#include "toolkit/combo_ui.h"
#include "toolkit/edit_ui.h"
#include "toolkit/label_ui.h"
#include "toolkit/option_ui.h"
#include "toolkit/paint_manager.h"
#include "toolkit/sbutton_ui.h"
#include "toolkit/slider_ui.h"

namespace {

// Layout units (the toolkit scales them): the height of a drop-down list item.
constexpr int kComboItemHeight = 16;

// The input-source item Init selects: the high-level source.
constexpr int kInputSourceItem = 5;

// The source items of "btn_input_source" by index (= Profile::source).
constexpr const wchar_t* kSourceItems[kSourceCount] = {
    L"source_opt", L"source_coax", L"source_bt", L"source_aux", L"source_low", L"source_hi", L"source_dmp",
};
constexpr int kAuxSource = 3;

// Binds a control by name as a T; null when the layout lacks it or it is of another kind.
template <class T>
T* Bind(DuiLib::CPaintManagerUI* pm, const std::wstring& name) {
    return pm->FindControlAs<T>(name);
}

void SetComboItemHeights(DuiLib::CComboUI* combo) {
    if (!combo) return;
    for (int i = 0; i < combo->GetCount(); ++i) {
        if (DuiLib::CControlUI* item = combo->GetItemAt(i)) item->SetFixedHeight(kComboItemHeight);
    }
}

}  // namespace

// The live and the ten scene profiles (reset), empty scene names, the device link
// (its worker starts; the session tells it which processor it talks to), the role-to-item map.
EqualizerManager::EqualizerManager() {
    InitOutputItemMap();
}

// Stops and joins a running read-back, empties the role-to-item map and destroys the
// device link, which stops and joins its worker. Does not close the device: the main
// window has disconnected before.
EqualizerManager::~EqualizerManager() {
    // The read-back worker uses the device link and the profiles: it ends before either goes.
    mSession.Stop();
    mSession.JoinReadBack();
    // So does the scene or file worker: the stop ends its requests and waits.
    JoinWorker();
    ClearOutputItemMap();
}

// The input-source combo: item heights, drop-down height, every source item shown but
// the aux source (it keeps its index 3). A null combo is skipped.
void EqualizerManager::InitInputSourceList(DuiLib::CComboUI* combo) {
    if (!combo) return;
    SetComboItemHeights(combo);
    const SIZE box = combo->GetDropBoxSize();
    combo->SetDropBoxSize(SIZE{box.cx, kComboItemHeight * combo->GetCount()});
    if (!mPaintManager) return;
    for (int s = 0; s < kSourceCount; ++s) {
        Show(mPaintManager->FindControl(kSourceItems[s]), s != kAuxSource);
    }
}

// Graphic (false) or parametric (true) equaliser mode on "btn_arg_eq" and the curve.
void EqualizerManager::ShowEqMode(bool parametric) {
    if (mBtnArgEq) {
        mBtnArgEq->Selected(parametric);
        mBtnArgEq->SetText(parametric ? L"${peq_mode}" : L"${geq_mode}");
    }
    if (mEqualizer) mEqualizer->SetDragAllDirection(parametric);
}

// Binds the main window's controls by name and brings the window into its first state:
// main volume slider 30 (unless the profile holds a step 0 to 40), the high-level input
// source, output 1 selected, every output's label and speaker button, graphic equaliser
// mode ("btn_arg_eq" unselected), the curves of all eight outputs computed, the focus on
// "btnConnect". hwnd receives the device link's decoded replies from now on. Called
// once; a null pm binds nothing.
// Init is called while the window already receives notifications: it selects the
// high-level input source through the combo ("itemselect" of "btn_input_source" must reach
// SetInputSource) and output 1 through a click of "ch_enable_0" (which must reach
// SetCurChannelChange(0)).
void EqualizerManager::Init(DuiLib::CPaintManagerUI* pm, HWND hwnd) {
    using namespace DuiLib;
    mHwnd = hwnd;
    mDevice.SetHwnd(hwnd);
    mSession.SetNoticeWindow(hwnd);
    mPaintManager = pm;
    if (!pm) {
        LogPrintfW(L"EqualizerManager::Init without a paint manager\n");
        return;
    }

    // Connection, advance menu, input source.
    mBtnConnect = Bind<CSButtonUI>(pm, L"btnConnect");
    mBtnAdvance = Bind<CButtonUI>(pm, L"btn_advance");
    mBtnInputSource = Bind<CComboUI>(pm, L"btn_input_source");
    InitInputSourceList(mBtnInputSource);

    // Curve control and main volume.
    if (CControlUI* curve = pm->FindControl(L"equalizer")) {
        mEqualizer = static_cast<IEqualizerView*>(curve->GetInterface(kEqualizerViewInterface));
        if (!mEqualizer) LogPrintfW(L"EqualizerManager::Init: \"equalizer\" is no curve control\n");
    }
    mEditMainVolume = Bind<CEditUI>(pm, L"edit_main_volume");
    mSliderMainVolume = Bind<CSliderUI>(pm, L"slider_main_volume");
    if (mSliderMainVolume) {
        mSliderMainVolume->SetMaxValue(kMainVolumeMaxStep);
        mSliderMainVolume->SetMinValue(0);
        mSliderMainVolume->SetValue(30);
    }
    mMainMute = Bind<COptionUI>(pm, L"main_mute");
    mCombChUnit = Bind<CComboUI>(pm, L"comb_ch_unit");
    SetComboItemHeights(mCombChUnit);
    // Delays count in milliseconds until the user picks another unit; the list shows it.
    if (mCombChUnit && mCombChUnit->GetCurSel() < 0) mCombChUnit->SelectItem(0);

    // Crossover.
    mHpType = Bind<CComboUI>(pm, L"hp_type");
    mLpType = Bind<CComboUI>(pm, L"lp_type");
    SetComboItemHeights(mHpType);
    SetComboItemHeights(mLpType);
    mHpFreq = Bind<CEditUI>(pm, L"hp_freq");
    mLpFreq = Bind<CEditUI>(pm, L"lp_freq");
    mHpSlop = Bind<CComboUI>(pm, L"hp_slop");
    mLpSlop = Bind<CComboUI>(pm, L"lp_slop");
    SetComboItemHeights(mHpSlop);
    SetComboItemHeights(mLpSlop);

    // Band rows.
    for (int i = 0; i < kWideBandCount; ++i) {
        mEqFreq[i] = Bind<CEditUI>(pm, Indexed(L"eq_freq_%d", i));
        mEqQ[i] = Bind<CEditUI>(pm, Indexed(L"eq_q_%d", i));
        mEqGain[i] = Bind<CEditUI>(pm, Indexed(L"eq_gain_%d", i));
        mEqSlider[i] = Bind<CSliderUI>(pm, Indexed(L"eq_slider_%d", i));
        mPtEnable[i] = Bind<CSButtonUI>(pm, Indexed(L"pt_enable_%d", i));
    }

    // Output strips.
    const int source = mProfile.source;
    for (int n = 0; n < kOutputCount; ++n) {
        mChShow[n] = Bind<COptionUI>(pm, Indexed(L"ch_show_%d", n));
        mChEnable[n] = Bind<CSButtonUI>(pm, Indexed(L"ch_enable_%d", n));
        mChOutputBtn[n] = Bind<CButtonUI>(pm, Indexed(L"ch_output_btn_%d", n));
        Show(mChShow[n]);
        Show(mChEnable[n]);
        Show(mChOutputBtn[n]);
        mSliderChVolume[n] = Bind<CSliderUI>(pm, Indexed(L"slider_ch_volume_%d", n));
        if (mSliderChVolume[n]) {
            mSliderChVolume[n]->SetVisible(true);
            mSliderChVolume[n]->SetMinValue(-600);
            mSliderChVolume[n]->SetMaxValue(0);
            mSliderChVolume[n]->SetChangeStep(10);
        }
        mChVolumeBg[n] = pm->FindControl(Indexed(L"ch_volume_bg_%d", n));
        mEditChVolume[n] = Bind<CEditUI>(pm, Indexed(L"edit_ch_volume_%d", n));
        mChMute[n] = Bind<COptionUI>(pm, Indexed(L"ch_mute_%d", n));
        mChPhase[n] = Bind<COptionUI>(pm, Indexed(L"ch_phase_%d", n));
        Show(mChVolumeBg[n]);
        Show(mEditChVolume[n]);
        Show(mChMute[n]);
        Show(mChPhase[n]);
        mSliderChDelay[n] = Bind<CSliderUI>(pm, Indexed(L"slider_ch_delay_%d", n));
        Show(mSliderChDelay[n], false);
        mDelayLabel[n] = Bind<CLabelUI>(pm, Indexed(L"delay_lable_%d", n));
        Show(mDelayLabel[n]);
        mEditChDelay[n] = Bind<CEditUI>(pm, Indexed(L"edit_ch_delay_%d", n));
        Show(mEditChDelay[n]);
        mControlEmpty[n] = pm->FindControl(Indexed(L"control_empty_%d", n));
        Show(mControlEmpty[n]);
        const std::uint32_t mask = (source >= 0 && source < kSourceCount) ? mProfile.inputs[source][n] : 0;
        for (int k = 0; k < kRoutingInputs; ++k) {
            COptionUI* option = Bind<COptionUI>(pm, FormatText(L"option_ch_in%d_%d", k + 1, n));
            mOptionChIn[k][n] = option;
            if (!option) continue;
            option->SetVisible(true);
            option->Selected((mask >> k) & 1u, true);
        }
        mInput123[n] = pm->FindControl(Indexed(L"input_123_%d", n));
        mInput456[n] = pm->FindControl(Indexed(L"input_456_%d", n));
    }

    // Speaker buttons on the car picture: speaker_r for role r.
    for (int r = 1; r <= kSpeakerCount; ++r) {
        CSButtonUI* speaker = Bind<CSButtonUI>(pm, Indexed(L"speaker_%d", r));
        mSpeaker[r - 1] = speaker;
        if (!speaker) continue;
        speaker->SetText(L"");
        speaker->SetVisible(false);
    }

    // Output-wide buttons; the program starts in graphic equaliser mode.
    mBtnResetEq = Bind<CButtonUI>(pm, L"btn_reset_eq");
    mBtnBypass = Bind<CButtonUI>(pm, L"btn_bypass");
    mBtnArgEq = Bind<CSButtonUI>(pm, L"btn_arg_eq");
    ShowEqMode(false);
    mBtnResetOutput = Bind<CButtonUI>(pm, L"btn_reset_output");
    mBtnLockOutput = Bind<CSButtonUI>(pm, L"btn_lock_output");
    mBtnLinkOutput = Bind<CSButtonUI>(pm, L"btn_link_output");

    // Main volume: a stored step outside 0 to 40 (the reset value) leaves the slider at 30.
    if (mSliderMainVolume) mSliderMainVolume->SetValue(mProfile.mainVolume);
    SetMainVolume();

    // Every output's curve once, so that no row the curve control gets is empty.
    for (int ch = 0; ch < kOutputCount; ++ch) CalcChannelResponse(ch, mProfile.IsBypassed(ch));

    // The high-level source: the combo's "itemselect" reaches SetInputSource through the
    // window. A combo that shows that item already sends nothing, so the source is taken
    // here then.
    if (mBtnInputSource) {
        if (mBtnInputSource->GetCurSel() == kInputSourceItem) SetInputSource();
        else mBtnInputSource->SelectItem(kInputSourceItem, false);
    }

    // Output 1 becomes the one being edited through its button's click (SetCurChannelChange
    // through the window); without that button it is made so here.
    if (!mChEnable[0] || !mChEnable[0]->Activate()) SetCurChannelChange(0);

    for (int n = 0; n < kOutputCount; ++n) {
        const int role = mProfile.outputs[n];
        if (mChOutputBtn[n]) {
            const wchar_t* label = GetOutputLabel(role);
            mChOutputBtn[n]->SetText(label ? label : L"");
        }
        if (role > 0 && role <= kSpeakerCount) Show(mSpeaker[role - 1]);
    }

    if (mBtnConnect) mBtnConnect->SetFocus();
}

// ---- Message boxes and dialogs ----

int EqualizerManager::RunDialog(const DialogHost::Request& request) { return mDialogs ? mDialogs->Run(request) : 0; }

void EqualizerManager::CloseDialog(DialogHost::Window window) {
    if (mDialogs) mDialogs->Close(window);
}

void EqualizerManager::ShowNotice(HWND owner, const wchar_t* text) const { ::ShowNotice(mSink, owner, text); }

bool EqualizerManager::AskQuestion(HWND owner, const wchar_t* text) const { return ::AskQuestion(mSink, owner, text); }
