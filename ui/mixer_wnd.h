// CMixerWnd: the modal mixer of one input source. A grid of one row per input channel of
// the source (up to six) and one column per output (eight); each cell is the path from
// that input into that output: an enable box (the path is routed), a phase box (shown
// only), a level slider 0 to 100 and its edit. Its layout is "XML_MIXER".
//
// Every change takes effect at once in the live profile and on the device (queued): a
// level with Input_Mix_Trim_Ctrl, a routing change with the output's mask (Mix_Ch_Ctrl),
// as the main window's routing options send it. Closing keeps the changes whatever the
// result: "closebtn" and "cancel_btn" give 0, "confirm_btn" 1, "third_btn" 2 (hidden in
// the layout).
//
// The rules of a cell (output o, input i):
//   - enable box: on routes the path (a level of 0 becomes 100 and is sent); off removes it
//     and sends level 0; the mask goes after; slider and edit show the level;
//   - slider: its value is the level (sent); the enable box follows (on for a level above
//     0, off at 0, through its own rule); the edit takes the focus;
//   - edit: Enter, leaving it and entering it take its text as the level (not a number: 0;
//     held to the slider's range and rewritten when held); sent; the enable box follows;
//     the wheel and Up/Down step the level by one; Left/Right move to the previous/next
//     cell, across rows and round the grid.
//
// User-interface thread only.
#pragma once

#include "ui/program_wnd.h"

class DspDevice;
class EqualizerManager;
class Profile;

class CMixerWnd : public CProgramWnd {
public:
    static constexpr int kOutputs = 8;
    static constexpr int kRows = 6;        // input rows of the layout
    static constexpr int kRowHeight = 83;  // layout units of a row and the gap below it

    // The window of source (0 to 6) over manager's live profile and device link.
    CMixerWnd(int source, EqualizerManager* manager);

    // Logs, runs the rules above (once the grid is filled), then the default route.
    void Notify(DuiLib::TNotifyUI& msg) override;

    int GetSource() const { return mSource; }
    int GetInputCount() const { return mInputCount; }

protected:
    LPCTSTR GetWindowClassName() const override { return L"MixerWnd"; }
    std::wstring GetSkinFile() override { return L"XML_MIXER"; }
    void OnInitWindow() override;
    std::span<const ButtonResult> ClosingButtons() const override { return kAnswerButtons; }
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;

private:
    // The controls found, the rows beyond the input count hidden, the cells filled.
    void BuildGrid();
    // Each row's title from the source's name.
    void ShowRowTitles();
    // The client height without the hidden rows.
    void FitHeight();

    void OnEnableChanged(int o, int i);
    void OnTrimSliderChanged(int o, int i);
    // keepFocus: the edit takes the focus back (Enter); false when it is losing it.
    void OnTrimEditCommit(int o, int i, bool keepFocus);
    void StepTrimEdit(int o, int i, bool up);
    void MoveEditFocus(int o, int i, bool right);

    // The enable box follows the level: switched (with its rule) when they disagree.
    void FollowLevel(int o, int i);
    void ShowLevel(int o, int i);
    void FocusEdit(int o, int i);
    void SendLevel(int o, int i);
    void SendMask(int o);
    // Whether (o, i) is a cell of a shown row.
    bool IsCell(int o, int i) const;
    int& Level(int o, int i);

    int mSource = 0;
    int mInputCount = 0;
    bool mGridReady = false;
    Profile* mProfile = nullptr;
    EqualizerManager* mManager = nullptr;
    DspDevice* mDevice = nullptr;

    DuiLib::CControlUI* mColumn[kOutputs] = {};
    DuiLib::CControlUI* mBox[kOutputs][kRows] = {};
    DuiLib::CControlUI* mBoxGap[kOutputs][kRows - 1] = {};
    DuiLib::COptionUI* mEnable[kOutputs][kRows] = {};
    DuiLib::COptionUI* mPhase[kOutputs][kRows] = {};
    DuiLib::CSliderUI* mVolume[kOutputs][kRows] = {};
    DuiLib::CEditUI* mEdit[kOutputs][kRows] = {};
    DuiLib::CControlUI* mLeftBox[kRows] = {};
    DuiLib::CControlUI* mSecond[kRows] = {};
    DuiLib::CControlUI* mTitleLabel[kRows] = {};
    DuiLib::CControlUI* mLeftGap[kRows - 1] = {};
    DuiLib::CControlUI* mSecondGap[kRows - 1] = {};
};

// The mixer window while it is open (CProgramWnd::RunNamed), else null.
extern CMixerWnd* g_pMixerWnd;

// Opens the mixer of source over parent for manager and runs it modally: its result (0,
// 1 or 2), 0 when it could not be opened, for a source outside 0 to 6 or a null manager.
int ShowMixerWnd(HWND parent, int source, EqualizerManager* manager);
// Closes the running mixer with result (nothing when none runs).
void CloseMixerWnd(int result);
