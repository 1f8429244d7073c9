// The program's own layout tags. Every window's CreateControl passes the tags the toolkit
// does not know here:
//
//     DuiLib::CControlUI* CreateControl(LPCTSTR pstrClass) override {
//         return CreateProgramControl(pstrClass);
//     }
#pragma once

#include "toolkit/control_ui.h"

// A new control for the tag ("SButton", "CircleProgress"), or null for a tag that is not
// the program's. Tags are compared ignoring case, as the layout builder compares stock tags.
DuiLib::CControlUI* CreateProgramControl(LPCTSTR pstrClass);
