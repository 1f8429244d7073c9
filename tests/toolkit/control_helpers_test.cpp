// The null-safe control calls: each reaches a real control as the control's own call does
// and does nothing for a null one; the indexed names come out as the layouts spell them.
#include <string>

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "manager/control_helpers.h"
#include "tests/toolkit/toolkit_test_util.h"

using namespace DuiLib;

namespace {

// One window layout for the single test here that needs a live window: selection notices travel
// through a window's manager, so "opt" has to be built by one.
const wchar_t* kLayout = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="200,100">
  <Font id="0" name="Sans" size="12" default="true"/>
  <VerticalLayout name="root">
    <Option name="opt" text="o" height="30"/>
    <Label name="label" text="before" height="30"/>
  </VerticalLayout>
</Window>)";

// In the table, b = -1 marks a format with a single number. The numbers come out as plain
// decimals, without padding.
TEST(ControlHelpersTest, IndexedNamesFollowTheirFormats) {
    struct Case {
        const wchar_t* format;
        int a;
        int b;
        const wchar_t* want;
    };
    const Case cases[] = {
        {L"eq_q_%d", 3, -1, L"eq_q_3"},
        {L"slider_ch_volume_%d", 7, -1, L"slider_ch_volume_7"},
        {L"eq_freq_%d", 30, -1, L"eq_freq_30"},
        {L"mix_%d_%d", 2, 5, L"mix_2_5"},
        {L"cell_%d_%d", 10, 0, L"cell_10_0"},
    };
    for (const Case& c : cases) {
        // The test is below zero, not below one, because 0 is a real index: {10, 0} must take the
        // two-number call and give "cell_10_0".
        const std::wstring got = c.b < 0 ? Indexed(c.format, c.a) : Indexed(c.format, c.a, c.b);
        EXPECT_EQ(got, c.want) << c.format;
    }
}

// TextOf has a result to compare; the other calls pass by returning without a crash.
TEST(ControlHelpersTest, NullControlsAreLeftAloneAndReadEmpty) {
    EXPECT_EQ(TextOf(nullptr), L"");
    SetText(nullptr, L"x");
    Show(nullptr, false);
    SelectQuietly(nullptr, true);
    Select(nullptr, true);
}

// These controls live on the stack with no window or manager behind them, so the helpers must work
// on a control that is not part of a layout.
TEST(ControlHelpersTest, CallsReachTheControlAsItsOwnCallsDo) {
    CSButtonUI button;
    Select(&button, true);
    EXPECT_TRUE(button.IsSelected());
    Select(&button, false);
    EXPECT_FALSE(button.IsSelected());

    CLabelUI label;
    SetText(&label, L"after");
    EXPECT_EQ(TextOf(&label), L"after");
    EXPECT_EQ(label.GetText(), L"after");
    Show(&label, false);
    EXPECT_FALSE(label.IsVisible());
    // Left out, the second argument means true.
    Show(&label);
    EXPECT_TRUE(label.IsVisible());
}

TEST(ControlHelpersTest, SelectQuietlySendsNoSelectionNotice) {
    tktest::EnsureApp();
    auto* w = new tktest::RecordingWnd(kLayout);
    ASSERT_NE(w->Create(nullptr, L"helpers", WS_POPUP | WS_VISIBLE, 0, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT), nullptr);
    auto* opt = static_cast<COptionUI*>(w->Find(L"opt"));
    ASSERT_NE(opt, nullptr);
    // The static_cast checks nothing, so the interface lookup confirms that the layout really
    // built an option.
    ASSERT_NE(opt->GetInterface(L"Option"), nullptr);
    w->notes.clear();
    SelectQuietly(opt, true);
    EXPECT_TRUE(opt->IsSelected());
    // Lets a notice that was queued rather than sent at once arrive before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->NotesOf(DUI_MSGTYPE_SELECTCHANGED).empty());
    // The option's own call does notify: the recorder would have seen one.
    opt->Selected(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(w->NotesOf(DUI_MSGTYPE_SELECTCHANGED), std::vector<std::wstring>{L"opt"});
    w->DestroyWindow();
    delete w;
    QCoreApplication::processEvents();
}

}  // namespace
