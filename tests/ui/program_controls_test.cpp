/*
 * Checks the factory that turns a layout tag into one of the program's own controls and returns
 * null for a tag it does not know.
 */
#include "ui/program_controls.h"

#include <gtest/gtest.h>

#include <memory>

#include "toolkit/sbutton_ui.h"
#include "ui/circle_progress_ui.h"
#include "ui/ui_equalizer.h"
#include "ui/ui_equalizer_ac.h"

namespace {

template <class T>
bool makes(const wchar_t* tag) {
    // A tag that makes nothing gives a null pointer, whose cast is null as well, so the answer is
    // simply false.
    std::unique_ptr<DuiLib::CControlUI> control(CreateProgramControl(tag));
    return dynamic_cast<T*>(control.get()) != nullptr;
}

TEST(ProgramControls, EveryTagOfTheProgramMakesItsControl) {
    EXPECT_TRUE(makes<DuiLib::CSButtonUI>(L"SButton"));
    EXPECT_TRUE(makes<CCircleProgressUI>(L"CircleProgress"));
    EXPECT_TRUE(makes<UIEqualizer>(L"Curve"));
    EXPECT_TRUE(makes<UIEqualizerAc>(L"CurveAc"));
    EXPECT_TRUE(makes<UIEqualizer>(L"curve")) << "tags match without regard to case";
}

TEST(ProgramControls, OtherTagsAreLeftToTheToolkit) {
    EXPECT_EQ(CreateProgramControl(L"Button"), nullptr);
    // A known tag with a letter added is no match.
    EXPECT_EQ(CreateProgramControl(L"CurveAcX"), nullptr);
    EXPECT_EQ(CreateProgramControl(nullptr), nullptr);
}

}  // namespace
