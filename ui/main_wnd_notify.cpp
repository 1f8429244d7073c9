// The main window's notification tables: which notification of which control calls which
// manager method. Clicks have a table of their own (CMainWnd::OnBtnClick); rows are tried
// in order, and the first whose name matches the sender (and, outside the clicks, whose type
// list holds the notification's type) runs. A row also says what the index of the controls
// it names counts (IndexKindOf), and the arrow keys' rows are the ring of edits (EditRing).
#include <algorithm>
#include <array>
#include <charconv>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "device/debug_log.h"
#include "toolkit/win_api.h"
#include "ui/auto_cal_wnd.h"
#include "ui/main_wnd.h"

using namespace DuiLib;

namespace {

enum class Match { BeginsWith, Equals, EqualsIgnoringCase };

// What a repeated control's index counts: a band of the current output, an output, or
// nothing this window checks.
enum class IndexKind { None, Band, Output };

// What a row's handler is given.
struct NotifyArgs {
    CMainWnd& wnd;
    EqualizerManager& manager;
    TNotifyUI& msg;
    const std::wstring& name;
    int index;  // the sender's user data as a decimal number, 0 when it holds none
    bool up;    // "valuechangedup" (true) or "valuechangeddown"
};

using Handler = void (*)(const NotifyArgs&);

// What a click row's handler is given.
struct ClickArgs {
    CMainWnd& wnd;
    EqualizerManager& manager;
    CControlUI* sender;
    int index;  // as NotifyArgs::index
};

using ClickHandler = void (*)(const ClickArgs&);

struct ClickRow {
    const wchar_t* name;
    Match match;
    IndexKind kind;  // what the index of the controls this row names counts
    ClickHandler handler;
};

struct NotifyRow {
    std::array<std::wstring_view, 3> types;  // unused entries stay empty
    const wchar_t* name;
    Match match;
    IndexKind kind;  // as ClickRow::kind
    Handler handler;
};

bool Matches(const std::wstring& name, const wchar_t* pattern, Match match) {
    const std::wstring_view want(pattern);
    switch (match) {
    case Match::BeginsWith: return std::wstring_view(name).starts_with(want);
    case Match::Equals: return name == want;
    case Match::EqualsIgnoringCase: return NameIs(std::wstring_view(name), want);
    }
    return false;
}

// A repeated control's index: its user data read as a decimal number.
int IndexOf(const CControlUI* sender) {
    if (!sender) return 0;
    const std::wstring data = sender->GetUserData();
    return static_cast<int>(std::wcstol(data.c_str(), nullptr, 10));
}

int CurrentBandCount(EqualizerManager& manager) {
    const Profile& profile = manager.GetProfile();
    return profile.GetEqSize(profile.currChannel);
}

void FocusBandEdit(const NotifyArgs& a, const wchar_t* prefix, int band) {
    LogPrintfW(L"on eq %ls killfocus index ", a.name.c_str());
    LogPrintfW(L"%d\n", a.index);
    a.wnd.FocusControl(prefix + std::to_wstring(band));
}

// What the index of the control named name counts (after the tables).
IndexKind IndexKindOf(const std::wstring& name);

// Whether the sender's index is one the manager may be given: an output 0 to 7, a band
// below the current output's band count (a band row of output 1 to 6 may keep the focus
// while output 7 or 8 becomes current). Logged when not.
bool IndexInRange(EqualizerManager& manager, const std::wstring& name, int index) {
    const IndexKind kind = IndexKindOf(name);
    if (kind == IndexKind::None) return true;
    const int limit = kind == IndexKind::Band ? CurrentBandCount(manager) : kOutputCount;
    if (index >= 0 && index < limit) return true;
    LogPrintfW(L"on %ls: index %d outside 0 to %d, ignored\n", name.c_str(), index, limit - 1);
    return false;
}

bool IndexInRange(const NotifyArgs& a) { return IndexInRange(a.manager, a.name, a.index); }

// The arrow keys in an edit: logged; for an edit of the ring (the rows of MoveAlongRing), the
// focus moves along it (after the tables).
constexpr std::array<std::wstring_view, 3> kArrowKeys{L"valuechangedleft", L"valuechangedright"};
bool IsArrowKey(const std::wstring& type) { return type == kArrowKeys[0] || type == kArrowKeys[1]; }
bool IsRightKey(const NotifyArgs& a) { return a.msg.sType == kArrowKeys[1]; }
void LogArrowKey(const NotifyArgs& a);
void MoveAlongRing(const NotifyArgs& a);
// Whether name is a band's frequency, Q or gain edit: a band row of the ring.
bool IsBandEdit(const std::wstring& name);

// The clicks (the minimise button is handled before the table).
const ClickRow kClickRows[] = {
    {L"ch_enable_", Match::BeginsWith, IndexKind::Output,
     [](const ClickArgs& a) { a.manager.SetCurChannelChange(a.index); }},
    {L"pt_enable_", Match::BeginsWith, IndexKind::Band, [](const ClickArgs& a) { a.manager.OnEqEnable(a.index); }},
    {L"btnDpi", Match::EqualsIgnoringCase, IndexKind::None, [](const ClickArgs& a) { a.wnd.ApplyTestDpi(); }},
    {L"btnConnect", Match::Equals, IndexKind::None, [](const ClickArgs& a) { a.manager.Connect(true); }},
    {L"btn_reset_eq", Match::Equals, IndexKind::None, [](const ClickArgs& a) { a.manager.SetOutputEqReset(); }},
    {L"btn_bypass", Match::Equals, IndexKind::None, [](const ClickArgs& a) { a.manager.SetOutputBypass(); }},
    {L"btn_reset_output", Match::Equals, IndexKind::None, [](const ClickArgs& a) { a.manager.SetOutputReset(); }},
    {L"speaker_", Match::BeginsWith, IndexKind::None, [](const ClickArgs& a) { a.manager.SetSpeakerFocus(a.index); }},
    {L"btn_lock_output", Match::Equals, IndexKind::None, [](const ClickArgs& a) { a.manager.SetOutpuLock(); }},
    {L"btn_link_output", Match::Equals, IndexKind::None, [](const ClickArgs& a) { a.manager.SetOutputLink(); }},
    {L"btn_arg_eq", Match::Equals, IndexKind::None, [](const ClickArgs& a) { a.manager.SetEqMode(); }},
    // The pop-up menus, opened at their buttons.
    {L"ch_output_btn_", Match::BeginsWith, IndexKind::Output,
     [](const ClickArgs& a) { a.wnd.ShowOutputMenu(a.sender, a.index); }},
    {L"btn_option", Match::Equals, IndexKind::None, [](const ClickArgs& a) { a.wnd.ShowOptionMenu(a.sender); }},
    {L"btn_scene", Match::Equals, IndexKind::None, [](const ClickArgs& a) { a.wnd.ShowSceneMenu(a.sender); }},
    {L"btn_advance", Match::Equals, IndexKind::None, [](const ClickArgs& a) { a.wnd.ShowAdvanceMenu(a.sender); }},
    // The calibration window; when it returns 1 the device's settings changed: read them back.
    {L"btn_irc", Match::Equals, IndexKind::None,
     [](const ClickArgs& a) {
         if (ShowAutoCalWnd(a.wnd.GetHWND(), &a.manager) != 1) return;
         LogPrintfW(L"Auto cal finished, need to sync data from dsp again!\n");
         a.manager.Disconnect();
         a.manager.Connect(false);
     }},
};

const NotifyRow kRows[] = {
    // Options.
    {{L"selectchanged"}, L"ch_show_", Match::BeginsWith, IndexKind::Output,
     [](const NotifyArgs& a) { a.manager.SetChShow(a.index); }},
    {{L"selectchanged"}, L"ch_mute_", Match::BeginsWith, IndexKind::Output,
     [](const NotifyArgs& a) { a.manager.SetChMute(a.index); }},
    {{L"selectchanged"}, L"ch_phase_", Match::BeginsWith, IndexKind::Output,
     [](const NotifyArgs& a) { a.manager.SetChPhase(a.index); }},
    {{L"selectchanged"}, L"main_mute", Match::BeginsWith, IndexKind::None,
     [](const NotifyArgs& a) { a.manager.SetMainMute(); }},
    // Which input channels feed an output.
    {{L"selectchanged"}, L"option_ch_in1_", Match::BeginsWith, IndexKind::Output,
     [](const NotifyArgs& a) { a.manager.SetChInput1(a.index); }},
    {{L"selectchanged"}, L"option_ch_in2_", Match::BeginsWith, IndexKind::Output,
     [](const NotifyArgs& a) { a.manager.SetChInput2(a.index); }},
    {{L"selectchanged"}, L"option_ch_in3_", Match::BeginsWith, IndexKind::Output,
     [](const NotifyArgs& a) { a.manager.SetChInput3(a.index); }},
    {{L"selectchanged"}, L"option_ch_in4_", Match::BeginsWith, IndexKind::Output,
     [](const NotifyArgs& a) { a.manager.SetChInput4(a.index); }},
    {{L"selectchanged"}, L"option_ch_in5_", Match::BeginsWith, IndexKind::Output,
     [](const NotifyArgs& a) { a.manager.SetChInput5(a.index); }},
    {{L"selectchanged"}, L"option_ch_in6_", Match::BeginsWith, IndexKind::Output,
     [](const NotifyArgs& a) { a.manager.SetChInput6(a.index); }},

    // Sliders.
    {{L"valuechanged", L"movevaluechanged"}, L"eq_slider_", Match::BeginsWith, IndexKind::Band,
     [](const NotifyArgs& a) {
         LogPrintfW(L"on eq silder %ls valuechanged index ", a.name.c_str());
         LogPrintfW(L"%d\n", a.index);
         if (auto* slider = dynamic_cast<CSliderUI*>(a.msg.pSender)) LogPrintfW(L"value %d\n", slider->GetValue());
         a.manager.SetChEqSlider(a.index);
     }},
    {{L"valuechanged", L"movevaluechanged"}, L"slider_main_volume", Match::BeginsWith, IndexKind::None,
     [](const NotifyArgs& a) { a.manager.SetMainVolume(); }},
    {{L"valuechanged", L"movevaluechanged"}, L"slider_ch_volume_", Match::BeginsWith, IndexKind::Output,
     [](const NotifyArgs& a) {
         LogPrintfW(L"on volume silder %ls valuechanged index ", a.name.c_str());
         LogPrintfW(L"%d\n", a.index);
         a.manager.SetChVolume(a.index);
     }},
    {{L"valuechanged", L"movevaluechanged"}, L"slider_ch_delay_", Match::BeginsWith, IndexKind::Output,
     [](const NotifyArgs& a) {
         LogPrintfW(L"on delay silder %ls valuechanged index ", a.name.c_str());
         LogPrintfW(L"%d\n", a.index);
         a.manager.SetChDelay(a.index);
     }},

    // Steps of the band edits (the wheel, the up and down keys).
    {{L"valuechangedup", L"valuechangeddown"}, L"eq_freq_", Match::BeginsWith, IndexKind::Band,
     [](const NotifyArgs& a) { a.manager.SetEqFreqUp(a.index, a.up); }},
    {{L"valuechangedup", L"valuechangeddown"}, L"eq_q_", Match::BeginsWith, IndexKind::Band,
     [](const NotifyArgs& a) { a.manager.SetEqQUp(a.index, a.up); }},
    {{L"valuechangedup", L"valuechangeddown"}, L"eq_gain_", Match::BeginsWith, IndexKind::Band,
     [](const NotifyArgs& a) { a.manager.SetEqGainUp(a.index, a.up); }},
    {{L"valuechangedup", L"valuechangeddown"}, L"hp_freq", Match::BeginsWith, IndexKind::None,
     [](const NotifyArgs& a) { a.manager.SetHpFreqUp(a.up); }},
    {{L"valuechangedup", L"valuechangeddown"}, L"lp_freq", Match::BeginsWith, IndexKind::None,
     [](const NotifyArgs& a) { a.manager.SetLpFreqUp(a.up); }},
    {{L"valuechangedup", L"valuechangeddown"}, L"edit_main_volume", Match::BeginsWith, IndexKind::None,
     [](const NotifyArgs& a) { a.manager.SetMainVolumeUp(a.up); }},
    {{L"valuechangedup", L"valuechangeddown"}, L"edit_ch_volume_", Match::BeginsWith, IndexKind::Output,
     [](const NotifyArgs& a) { a.manager.SetChVolumeUp(a.index, a.up); }},
    {{L"valuechangedup", L"valuechangeddown"}, L"edit_ch_delay_", Match::BeginsWith, IndexKind::Output,
     [](const NotifyArgs& a) { a.manager.SetChDelayUp(a.index, a.up); }},
    {{L"valuechangedup", L"valuechangeddown"}, L"spk_delay_", Match::BeginsWith, IndexKind::Output,
     [](const NotifyArgs& a) { a.manager.SetSpkDelayUp(a.index, a.up); }},

    // Enter moves through a band's frequency, Q and gain and on to the next band; the focus
    // loss takes the value over.
    {{L"return"}, L"eq_freq_", Match::BeginsWith, IndexKind::Band,
     [](const NotifyArgs& a) { FocusBandEdit(a, L"eq_q_", a.index); }},
    {{L"return"}, L"eq_q_", Match::BeginsWith, IndexKind::Band,
     [](const NotifyArgs& a) { FocusBandEdit(a, L"eq_gain_", a.index); }},
    {{L"return"}, L"eq_gain_", Match::BeginsWith, IndexKind::Band,
     [](const NotifyArgs& a) {
         const int next = a.index + 1 < CurrentBandCount(a.manager) ? a.index + 1 : 0;
         FocusBandEdit(a, L"eq_freq_", next);
     }},
    {{L"return", L"killfocus"}, L"edit_main_volume", Match::Equals, IndexKind::None,
     [](const NotifyArgs& a) { a.manager.SetMainVolumeEdit(); }},
    {{L"return", L"killfocus"}, L"hp_freq", Match::BeginsWith, IndexKind::None,
     [](const NotifyArgs& a) { a.manager.SetHpFreq(); }},
    {{L"return", L"killfocus"}, L"lp_freq", Match::BeginsWith, IndexKind::None,
     [](const NotifyArgs& a) { a.manager.SetLpFreq(); }},
    {{L"return", L"killfocus"}, L"edit_ch_delay_", Match::BeginsWith, IndexKind::Output,
     [](const NotifyArgs& a) { a.manager.SetChDelayEdit(a.index); }},
    {{L"return", L"killfocus"}, L"edit_ch_volume_", Match::BeginsWith, IndexKind::Output,
     [](const NotifyArgs& a) { a.manager.SetChVolumeEdit(a.index); }},
    {{L"return"}, L"spk_delay_", Match::BeginsWith, IndexKind::Output,
     [](const NotifyArgs& a) { a.manager.SetSpkDelayEdit(a.index); }},

    // The arrow keys move the focus along the ring of edits these rows name, in their order
    // (Right forward, Left backward): the main volume, every band's frequency, then Q, then
    // gain, the outputs' trims, their delays, the crossover's two frequencies, and round
    // again. The delay edits of the speakers stay out; in any other edit they are only logged.
    {kArrowKeys, L"edit_main_volume", Match::BeginsWith, IndexKind::None, MoveAlongRing},
    {kArrowKeys, L"eq_freq_", Match::BeginsWith, IndexKind::Band, MoveAlongRing},
    {kArrowKeys, L"eq_q_", Match::BeginsWith, IndexKind::Band, MoveAlongRing},
    {kArrowKeys, L"eq_gain_", Match::BeginsWith, IndexKind::Band, MoveAlongRing},
    {kArrowKeys, L"edit_ch_volume_", Match::BeginsWith, IndexKind::Output, MoveAlongRing},
    {kArrowKeys, L"edit_ch_delay_", Match::BeginsWith, IndexKind::Output, MoveAlongRing},
    {kArrowKeys, L"hp_freq", Match::BeginsWith, IndexKind::None, MoveAlongRing},
    {kArrowKeys, L"lp_freq", Match::BeginsWith, IndexKind::None, MoveAlongRing},
    {kArrowKeys, L"spk_delay_", Match::BeginsWith, IndexKind::Output, [](const NotifyArgs&) {}},
    {kArrowKeys, L"", Match::BeginsWith, IndexKind::None, LogArrowKey},

    // Focus loss takes a band edit's value over.
    {{L"killfocus"}, L"eq_", Match::BeginsWith, IndexKind::None,
     [](const NotifyArgs& a) {
         if (!IsBandEdit(a.name)) return;
         LogPrintfW(L"on eq %ls killfocus index ", a.name.c_str());
         LogPrintfW(L"%d\n", a.index);
         a.manager.SetChEqEdit(a.index);
     }},

    // Any control taking the focus: an output's delay slider shows only while that output's
    // delay edit or slider has it; a band edit shows its band as the curve's current one.
    {{L"setfocus"}, L"", Match::BeginsWith, IndexKind::None,
     [](const NotifyArgs& a) {
         if (a.name.starts_with(L"edit_ch_delay_") || a.name.starts_with(L"slider_ch_delay_")) {
             if (IndexInRange(a)) a.manager.BeginDelayEdit(a.index);
         } else {
             LogPrintfW(L"on mSliderChDelay SetVisible false\n");
             a.manager.ResetDelayEditors();
         }
         if (a.name.starts_with(L"spk_delay_")) {
             a.manager.SetSpkDelayFocus(a.index);
             return;
         }
         if (!IsBandEdit(a.name)) return;
         LogPrintfW(L"on eq %ls setfocus index ", a.name.c_str());
         LogPrintfW(L"%d\n", a.index);
         if (IndexInRange(a)) a.manager.UpdateEqualizer(a.index);
     }},

    // Combo boxes.
    {{L"itemselect"}, L"btn_input_source", Match::Equals, IndexKind::None,
     [](const NotifyArgs& a) { a.manager.SetInputSource(); }},
    {{L"itemselect"}, L"comb_ch_unit", Match::BeginsWith, IndexKind::None,
     [](const NotifyArgs& a) { a.manager.SetChDelayUnit(); }},
    {{L"itemselect"}, L"hp_type", Match::BeginsWith, IndexKind::None,
     [](const NotifyArgs& a) {
         LogPrintfW(L"on eq hp_type %ls valuechanged index ", a.name.c_str());
         a.manager.SetHpType();
     }},
    {{L"itemselect"}, L"lp_type", Match::BeginsWith, IndexKind::None,
     [](const NotifyArgs& a) {
         LogPrintfW(L"on eq lp_type %ls valuechanged index ", a.name.c_str());
         a.manager.SetLpType();
     }},
    {{L"itemselect"}, L"hp_slop", Match::BeginsWith, IndexKind::None,
     [](const NotifyArgs& a) {
         LogPrintfW(L"on eq hp_slop %ls valuechanged index ", a.name.c_str());
         a.manager.SetHpSlope();
     }},
    {{L"itemselect"}, L"lp_slop", Match::BeginsWith, IndexKind::None,
     [](const NotifyArgs& a) {
         LogPrintfW(L"on eq lp_slop %ls valuechanged index ", a.name.c_str());
         a.manager.SetLpSlope();
     }},
    {{L"itemselect"}, L"btn_channel_select", Match::Equals, IndexKind::None,
     [](const NotifyArgs& a) { a.manager.OnChannelSelect(); }},

    // The curve control.
    {{L"equalizer_eq", L"equalizer_hp", L"equalizer_lp"}, L"equalizer", Match::Equals, IndexKind::None,
     [](const NotifyArgs& a) {
         LogPrintfW(L"on DUI_MSGTYPE_EQUALIZERCHANGED index %d\n", a.index);
         if (a.index < 0) return;
         const int cmd = a.msg.sType == L"equalizer_eq" ? 0 : a.msg.sType == L"equalizer_hp" ? 1 : 2;
         a.manager.EqualizerCallback(a.index, cmd);
     }},
};

// The kind of the first row of either table that names the control with one.
IndexKind IndexKindOf(const std::wstring& name) {
    for (const NotifyRow& row : kRows)
        if (row.kind != IndexKind::None && Matches(name, row.name, row.match)) return row.kind;
    for (const ClickRow& row : kClickRows)
        if (row.kind != IndexKind::None && Matches(name, row.name, row.match)) return row.kind;
    return IndexKind::None;
}

// The ring of edits the arrow keys move along: the names of the rows of MoveAlongRing in
// their order, a band row once for each band of the current output, an output row once for
// each output.
std::vector<std::wstring> EditRing(int bands) {
    std::vector<std::wstring> ring;
    for (const NotifyRow& row : kRows) {
        if (row.handler != MoveAlongRing) continue;
        if (row.kind == IndexKind::None) {
            ring.emplace_back(row.name);
            continue;
        }
        const int count = row.kind == IndexKind::Band ? bands : kOutputCount;
        for (int i = 0; i < count; ++i) ring.push_back(row.name + std::to_wstring(i));
    }
    return ring;
}

bool IsBandEdit(const std::wstring& name) {
    for (const NotifyRow& row : kRows)
        if (row.handler == MoveAlongRing && row.kind == IndexKind::Band && Matches(name, row.name, row.match))
            return true;
    return false;
}

// The sender's place in the ring (its ring row found by its name, the index from its user
// data), or -1.
int RingPlace(const NotifyArgs& a, const std::vector<std::wstring>& ring) {
    for (const NotifyRow& row : kRows) {
        if (row.handler != MoveAlongRing || !Matches(a.name, row.name, row.match)) continue;
        const std::wstring place = row.kind == IndexKind::None ? row.name : row.name + std::to_wstring(a.index);
        const auto it = std::find(ring.begin(), ring.end(), place);
        return it == ring.end() ? -1 : static_cast<int>(it - ring.begin());
    }
    return -1;
}

bool IsEnabledControl(CMainWnd& wnd, const std::wstring& name) {
    CControlUI* control = wnd.GetPaintManager().FindControl(name);
    return control && control->IsEnabled();
}

void LogArrowKey(const NotifyArgs& a) {
    const bool right = IsRightKey(a);
    LogPrintfW(right ? L"on edit %ls DUI_MSGTYPE_VALUECHANGED_RIGHT\n" : L"on edit %ls DUI_MSGTYPE_VALUECHANGED_LEFT\n",
               a.name.c_str());
    if (IndexKindOf(a.name) == IndexKind::Band) {
        LogPrintfW(L"on eq %ls killfocus index ", a.name.c_str());
        LogPrintfW(L"%d\n", a.index);
    }
}

// An arrow key in an edit of the ring: the focus to the ring's next (right) or previous edit;
// its loss of focus commits the value. The equaliser mode may have disabled the frequency
// and Q edits: Right from the main volume then goes to the first gain, Left from the first
// gain to the main volume.
void MoveAlongRing(const NotifyArgs& a) {
    LogArrowKey(a);
    const bool right = IsRightKey(a);
    const int bands = CurrentBandCount(a.manager);
    const std::vector<std::wstring> ring = EditRing(bands);
    const int place = RingPlace(a, ring);
    if (place < 0) return;
    const int count = static_cast<int>(ring.size());
    std::wstring target = ring[static_cast<std::size_t>((place + (right ? 1 : count - 1)) % count)];
    if (right && ring[static_cast<std::size_t>(place)] == L"edit_main_volume" && !IsEnabledControl(a.wnd, target))
        target = L"eq_gain_0";
    if (!right && ring[static_cast<std::size_t>(place)] == L"eq_gain_0" && !IsEnabledControl(a.wnd, target))
        target = L"edit_main_volume";
    a.wnd.FocusControl(target);
}

// The log line each notification type writes before its row runs.
void LogNotification(const TNotifyUI& msg, const std::wstring& name, int index) {
    const std::wstring& type = msg.sType;
    if (type == L"selectchanged") {
        LogPrintfW(L"on option %ls DUI_MSGTYPE_SELECTCHANGED index ", name.c_str());
        LogPrintfW(L"%d\n", index);
    } else if (type == L"return") {
        LogPrintfW(L"on edit %ls DUI_MSGTYPE_RETURN\n", name.c_str());
    } else if (type == L"killfocus") {
        LogPrintfW(L"on %ls DUI_MSGTYPE_KILLFOCUS\n", name.c_str());
    } else if (type == L"setfocus") {
        LogPrintfW(L"on %ls DUI_MSGTYPE_SETFOCUS\n", name.c_str());
    } else if (type == L"itemselect") {
        LogPrintfW(L"on %ls DUI_MSGTYPE_ITEMSELECT\n", name.c_str());
    }
}

}  // namespace

void CMainWnd::Notify(TNotifyUI& msg) {
    LogPrintfW(L"Notify %ls\n", msg.sType.c_str());
    if (!msg.pSender) {
        CProgramWnd::Notify(msg);
        return;
    }
    const std::wstring name = msg.pSender->GetName();
    if (msg.sType == L"click") {
        if (NameIs(std::wstring_view(name), std::wstring_view(L"minbtn"))) {
            SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
            return;
        }
        OnBtnClick(msg.pSender);
        CProgramWnd::Notify(msg);
        return;
    }
    const int index = IndexOf(msg.pSender);
    LogNotification(msg, name, index);
    const NotifyArgs args{*this, mEqualizerManager, msg, name, index, msg.sType == L"valuechangedup"};
    for (const NotifyRow& row : kRows) {
        bool typeMatches = false;
        for (std::wstring_view type : row.types) typeMatches = typeMatches || (!type.empty() && type == msg.sType);
        if (!typeMatches || !Matches(name, row.name, row.match)) continue;
        // The focus rows check the index themselves (what they do first applies to any
        // control); the arrow keys' ring finds only edits it has.
        const bool checksOwnIndex = msg.sType == L"setfocus" || IsArrowKey(msg.sType);
        if (checksOwnIndex || IndexInRange(args)) row.handler(args);
        break;
    }
    CProgramWnd::Notify(msg);
}

void CMainWnd::OnBtnClick(CControlUI* sender) {
    if (!sender) return;
    const std::wstring name = sender->GetName();
    const int index = IndexOf(sender);
    const ClickArgs args{*this, mEqualizerManager, sender, index};
    for (const ClickRow& row : kClickRows) {
        if (!Matches(name, row.name, row.match)) continue;
        if (IndexInRange(mEqualizerManager, name, index)) row.handler(args);
        return;
    }
}
