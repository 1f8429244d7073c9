// The program's own layout tags. CProgramWnd (ui/program_wnd.h), the base of the program's
// windows, passes the tags the toolkit does not know here; a window with tags of its own
// passes the rest on:
//
//     DuiLib::CControlUI* CreateControl(LPCTSTR pstrClass) override {
//         if (DuiLib::NameIs(pstrClass, L"Meter")) return new CMeterUI;
//         return CProgramWnd::CreateControl(pstrClass);
//     }
#pragma once

#include "toolkit/control_ui.h"

// A new control for the tag ("SButton", "CircleProgress"), or null for a tag that is not
// the program's. Tags are compared ignoring case, as the layout builder compares stock tags.
DuiLib::CControlUI* CreateProgramControl(LPCTSTR pstrClass);
