// The Windows window functions the program calls, on toolkit windows (handles of
// CWindowWnd). Each returns the failure value for a handle that is not a live toolkit
// window. User-interface thread only, except ::PostMessage (platform/messaging.h),
// which any thread may call.
//
// Inside a control's member functions call these with "::" (::SetCursor), since
// CControlUI has members of the same names.
#pragma once

#include "platform/messaging.h"
#include "toolkit/ui_defs.h"

// Calls the window's message procedure now; 0 for an unknown handle.
LRESULT SendMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Ends the innermost message loop (MessageLoop or a modal loop); a modal loop passes the
// quit on to the loop outside it.
void PostQuitMessage(int exitCode);
bool DestroyWindow(HWND hWnd);
bool ShowWindow(HWND hWnd, int nCmdShow);
bool EnableWindow(HWND hWnd, BOOL enable);
bool IsWindowEnabled(HWND hWnd);
bool IsWindowVisible(HWND hWnd);
bool GetWindowRect(HWND hWnd, RECT* rc);
bool GetClientRect(HWND hWnd, RECT* rc);
// Position of the window on the screen and client size; see SWP_* (the Z-order handle
// is ignored but HWND_TOP raises the window unless SWP_NOZORDER).
bool SetWindowPos(HWND hWnd, HWND after, int x, int y, int cx, int cy, UINT flags);
bool MoveWindow(HWND hWnd, int x, int y, int cx, int cy, BOOL repaint);
// GWL_STYLE and GWL_EXSTYLE only; 0 otherwise.
LONG GetWindowLongW(HWND hWnd, int index);
LONG SetWindowLongW(HWND hWnd, int index, LONG value);
bool InvalidateRect(HWND hWnd, const RECT* rc, BOOL erase);
// The first (most recently created) visible toolkit window whose title equals title
// ignoring case (className, when given, must equal the window class name); null when none.
HWND FindWindowW(LPCTSTR className, LPCTSTR title);
int GetWindowTextW(HWND hWnd, LPTSTR buffer, int maxCount);
bool SetWindowTextW(HWND hWnd, LPCTSTR text);
// All toolkit windows live in this process on its one user-interface thread.
DWORD GetWindowThreadProcessId(HWND hWnd, DWORD* processId);
// Closes a dialog with a result: posts WM_CLOSE with wParam result.
bool EndDialog(HWND hWnd, int result);
HWND GetParent(HWND hWnd);
HWND GetWindowOwner(HWND hWnd);
// Window timers: WM_TIMER (wParam id) to the window every elapse ms of program time.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapse, void* unusedProc);
bool KillTimer(HWND hWnd, UINT_PTR id);
bool ClientToScreen(HWND hWnd, POINT* pt);
bool ScreenToClient(HWND hWnd, POINT* pt);
// System cursors: LoadCursorW(nullptr, IDC_HAND) gives the cursor, SetCursor shows it
// over the window whose input is being handled (returns the previous one).
HCURSOR LoadCursorW(HINSTANCE instance, HCURSOR id);
HCURSOR SetCursor(HCURSOR cursor);
// Debugger output: written to the standard error stream when VL42_DEBUG_OUTPUT is set.
void OutputDebugStringW(LPCTSTR text);
void OutputDebugStringA(const char* text);
