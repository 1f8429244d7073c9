/*
 * Turns a title-bar button click into a close or system command and tells the caller whether it
 * was handled.
 */
#include "ui/window_buttons.h"

bool HandleWindowButtonClick(DuiLib::CWindowWnd& wnd, const WindowButtons& buttons, DuiLib::CControlUI* sender) {
    // Buttons not found are null, so a null sender would match one.
    if (!sender) return false;
    if (sender == buttons.mCloseBtn) {
        wnd.Close(0);
    } else if (sender == buttons.mMinBtn) {
        wnd.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (sender == buttons.mMaxBtn) {
        wnd.SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else if (sender == buttons.mRestoreBtn) {
        wnd.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    } else if (sender != buttons.mMenuBtn) {
        return false;
    }
    return true;
}
