// The title-bar buttons of a dialog, found by name at initialisation, and the first step
// of every dialog's click handling (CProgramWnd keeps them and takes that step).
#pragma once

#include "toolkit/button_ui.h"
#include "toolkit/window_wnd.h"

struct WindowButtons {
    DuiLib::CButtonUI* mCloseBtn = nullptr;
    DuiLib::CButtonUI* mMaxBtn = nullptr;
    DuiLib::CButtonUI* mRestoreBtn = nullptr;
    DuiLib::CButtonUI* mMinBtn = nullptr;
    DuiLib::CButtonUI* mMenuBtn = nullptr;
};

// A click on one of the buttons: the close button closes wnd with result 0, minimise,
// maximise and restore send their system commands, the menu button does nothing. Returns
// false when sender is none of them (a button the window did not look up never matches).
bool HandleWindowButtonClick(DuiLib::CWindowWnd& wnd, const WindowButtons& buttons, DuiLib::CControlUI* sender);
