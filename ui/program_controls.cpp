/*
 * Maps a layout tag to a new control through a fixed table of tags and maker functions.
 */
#include "ui/program_controls.h"

#include <string_view>

#include "toolkit/sbutton_ui.h"
#include "ui/circle_progress_ui.h"
#include "ui/ui_equalizer.h"
#include "ui/ui_equalizer_ac.h"

namespace {

// The makers are lambdas without captures, so they convert to plain function pointers and the
// table can be constexpr.
struct ProgramTag {
    std::wstring_view tag;
    DuiLib::CControlUI* (*make)();
};

// One line per tag.
constexpr ProgramTag kTags[] = {
    {L"SButton", [] () -> DuiLib::CControlUI* { return new DuiLib::CSButtonUI; }},
    {L"CircleProgress", [] () -> DuiLib::CControlUI* { return new CCircleProgressUI; }},
    {L"Curve", [] () -> DuiLib::CControlUI* { return new UIEqualizer; }},
    {L"CurveAc", [] () -> DuiLib::CControlUI* { return new UIEqualizerAc; }},
};

}  // namespace

DuiLib::CControlUI* CreateProgramControl(LPCTSTR pstrClass) {
    if (!pstrClass) return nullptr;
    std::wstring_view name(pstrClass);
    // The first matching entry decides, so each tag should appear once.
    for (const ProgramTag& t : kTags)
        if (DuiLib::NameIs(t.tag, name)) return t.make();
    return nullptr;
}
