// Null-safe calls on bound controls, for the manager and the windows: a layout may lack a
// control, and each call does nothing for a null one.
#pragma once

#include <cwchar>
#include <string>

#include "toolkit/control_ui.h"
#include "toolkit/option_ui.h"
#include "toolkit/sbutton_ui.h"

// The name of one control of an indexed kind from its printf form: Indexed(L"eq_q_%d", 3)
// is "eq_q_3"; the two-index form names a cell of a table (L"mix_%d_%d").
inline std::wstring Indexed(const wchar_t* format, int index) {
    wchar_t name[64];
    std::swprintf(name, 64, format, index);
    return name;
}
inline std::wstring Indexed(const wchar_t* format, int a, int b) {
    wchar_t name[64];
    std::swprintf(name, 64, format, a, b);
    return name;
}

// The control's text; empty for none.
inline std::wstring TextOf(const DuiLib::CControlUI* control) {
    return control ? control->GetText() : std::wstring();
}

inline void SetText(DuiLib::CControlUI* control, const std::wstring& text) {
    if (control) control->SetText(text.c_str());
}

inline void Show(DuiLib::CControlUI* control, bool visible = true) {
    if (control) control->SetVisible(visible);
}

// Sets an option's state without its "selectchanged" notification.
inline void SelectQuietly(DuiLib::COptionUI* option, bool on) {
    if (option) option->Selected(on, true);
}

// Sets a state button's state (a state button sends no notification for it).
inline void Select(DuiLib::CSButtonUI* button, bool on) {
    if (button) button->Selected(on);
}
