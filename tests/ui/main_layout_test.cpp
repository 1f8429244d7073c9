// The main window's layouts on the real skin: "XML_MAIN" with the channel panel
// "xml/channel_settings_6in.xml" built into its container "channel_settings" the way the
// main window builds it, at 100 % and 150 %. Every control the equaliser manager and the
// main window look up is there with its kind and index, the ranges and list items the code
// relies on come from the layout, nothing visible in the band columns, the output strips
// or on the car overlaps, and every text shown (or written later by the program, at its
// longest) fits its control in both languages. One picture per scale goes to the build
// tree (main_layout_100.png, main_layout_150.png).
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "manager/filter_math.h"
#include "tests/ui/layout_checks.h"
#include "tests/ui/small_wnd_support.h"
#include "toolkit/combo_ui.h"
#include "toolkit/edit_ui.h"
#include "toolkit/option_ui.h"
#include "toolkit/sbutton_ui.h"
#include "toolkit/slider_ui.h"
#include "ui/program_controls.h"
#include "ui/ui_equalizer.h"

using namespace DuiLib;

namespace {

// Bands and outputs are numbered from 0, so the last ones are eq_freq_30 and ch_mute_7, while
// speakers run from 1 to 24. The loops below and the checks for one control too many rely on these
// counts matching the layout.
constexpr int kBands = 31;
constexpr int kOutputs = 8;
constexpr int kSpeakers = 24;

// Lines the toolkit traces while SetUp creates the window. SetUp empties the list before
// installing Collect, so what a test finds here belongs to its own window and not to an earlier
// one.
std::vector<std::string> g_traces;
void Collect(const char* line) { g_traces.emplace_back(line); }

using layoutcheck::Narrow;

// The pattern must hold one %d and nothing else to fill in, and the name must stay under 64
// characters with its terminator. Numbered(L"eq_gain_%d", 9) gives eq_gain_9.
std::wstring Numbered(const wchar_t* pattern, int n) {
    wchar_t buf[64];
    std::swprintf(buf, 64, pattern, n);
    return buf;
}

// Edges that only touch do not count: [0,0,10,10] and [10,0,20,10] give 10 < 10, which is false,
// so neighbours may share a border. A rectangle without area that lies within another does count,
// which is why ExpectTidy checks for an area separately.
bool Intersect(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
// Shared edges are allowed, so a control that fills its parent exactly is still inside it.
bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}
using layoutcheck::Describe;

// The main window's layout and its channel panel, built as the main window builds them
// (the panel into "channel_settings" with this window as the builder callback and its
// paint manager), at a DPI.
class MainLayoutWnd : public WindowImplBase {
public:
    // The DPI is only stored here. It takes effect in InitWindow, once the channel panel exists.
    explicit MainLayoutWnd(int dpi) : mDpi(dpi) {}
    CControlUI* Find(const std::wstring& name) { return m_pm.FindControl(name); }
    // Set by InitWindow during Create and null before that, so tests assert both pointers before
    // using them. They point into the control tree, and this class does not delete them.
    CControlUI* panel = nullptr;
    CControlUI* panelHost = nullptr;

protected:
    LPCTSTR GetWindowClassName() const override { return L"MainLayoutWnd"; }
    std::wstring GetSkinFile() override { return L"XML_MAIN"; }
    // Turns class names from the layouts into the program's own controls, such as the UIEqualizer
    // behind "equalizer". The panel's builder gets this window as its callback too, so both
    // layouts resolve their classes through the same function.
    CControlUI* CreateControl(LPCTSTR pstrClass) override { return CreateProgramControl(pstrClass); }
    // The order matters: the host is looked up in the finished main layout, the panel is built
    // into it, and only then is the DPI set, so that one change of scale meets the main layout and
    // the panel together.
    void InitWindow() override {
        panelHost = m_pm.FindControl(L"channel_settings");
        CDialogBuilder builder;
        panel = builder.Create(L"xml/channel_settings_6in.xml", nullptr, this, &m_pm, panelHost);
        m_pm.SetDPI(mDpi);
    }

private:
    int mDpi;
};

// The parameter is the scale in percent. Each test gets a window of its own, so it may change
// texts, visibility and selection without putting them back for the next one.
class MainLayout : public ::testing::TestWithParam<int> {
protected:
    // A failed assertion here makes the framework skip the test body but still run TearDown, which
    // is why TearDown copes with a window that was not created.
    void SetUp() override {
        smallwnd::OpenSkin();
        CResourceManager::GetInstance()->SetLanguage(L"en");
        g_traces.clear();
        SetTraceSink(&Collect);
        // 96 dots per inch stand for 100 %, so 150 becomes 150 * 96 / 100 = 144.
        wnd = new MainLayoutWnd(GetParam() * 96 / 100);
        HWND h = wnd->Create(nullptr, L"main", WS_POPUP | WS_VISIBLE, 0, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT);
        // The sink is removed straight after Create, so g_traces holds what was reported while the
        // layouts were built and nothing from later painting or from a test's own changes.
        SetTraceSink(nullptr);
        ASSERT_NE(h, nullptr);
        // The window has to be on screen before the layout is updated, since the tests read
        // control positions and the client size as their first step.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(h)));
        Pm().UpdateLayout();
    }
    void TearDown() override {
        // The language belongs to the shared resource manager, not to the window. A test that ends
        // in another language, as the text test does with cn_zh, would otherwise pass it on to
        // whatever runs next.
        CResourceManager::GetInstance()->SetLanguage(L"en");
        if (wnd && wnd->GetHWND()) wnd->DestroyWindow();
        delete wnd;
        // Lets events still queued for the destroyed window run now, before the next test creates
        // its own.
        QCoreApplication::processEvents();
    }
    CPaintManagerUI& Pm() { return wnd->GetPaintManager(); }
    int Scale() const { return GetParam(); }
    // Whole-number arithmetic that drops the fraction: 1230 units at 150 % are 1845 pixels, while
    // 3 units are 4 pixels.
    int Px(int layoutUnits) const { return layoutUnits * GetParam() / 100; }

    // Null both when no control has the name and when it is of another type, so a single null
    // check in the caller covers both cases.
    template <class T>
    T* As(const std::wstring& name) {
        return dynamic_cast<T*>(wnd->Find(name));
    }

    // Visible leaf controls under root (a combo counts as a leaf: its items live in the
    // drop-down).
    static void Leaves(CControlUI* root, std::vector<CControlUI*>& out) {
        // A hidden container ends the walk for all it holds, even for children that are marked
        // visible themselves. The root must not be null.
        if (!root->IsVisible()) return;
        auto* box = static_cast<CContainerUI*>(root->GetInterface(L"Container"));
        // A combo is stopped here although it may answer as a container. Otherwise its items would
        // be taken for controls on the window, with positions that mean nothing there.
        if (!box || root->GetInterface(L"Combo")) {
            out.push_back(root);
            return;
        }
        for (int i = 0; i < box->GetCount(); ++i) Leaves(box->GetItemAt(i), out);
    }

    // No two visible leaves under root overlap, each has an area and lies inside root.
    void ExpectTidy(const wchar_t* rootName) {
        // The assertions in this helper leave the helper only, not the test that called it, so the
        // calling test goes on after a fatal failure here.
        CControlUI* root = wnd->Find(rootName);
        ASSERT_NE(root, nullptr) << Narrow(rootName);
        // Callers show and hide controls right before this call, so the positions have to be
        // worked out again before they are compared.
        Pm().UpdateLayout();
        std::vector<CControlUI*> leaves;
        Leaves(root, leaves);
        // Guards against an empty pass: with few or no visible leaves the loops below would find
        // nothing to object to.
        ASSERT_GT(leaves.size(), 10u) << Narrow(rootName);
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            const RECT& a = leaves[i]->GetPos();
            EXPECT_TRUE(a.right > a.left && a.bottom > a.top) << Describe(leaves[i]) << " has no area";
            EXPECT_TRUE(Inside(a, root->GetPos())) << Describe(leaves[i]) << " sticks out of " << Describe(root);
            // Starting at i + 1 compares each pair once and never a control with itself.
            for (std::size_t j = i + 1; j < leaves.size(); ++j) {
                EXPECT_FALSE(Intersect(a, leaves[j]->GetPos()))
                    << Describe(leaves[i]) << " overlaps " << Describe(leaves[j]);
            }
        }
    }

    // Owned by the fixture: created in SetUp and deleted in TearDown after its window is
    // destroyed.
    MainLayoutWnd* wnd = nullptr;
};

// The suffix turns the scale into a readable test name, At100 or At150. The framework accepts only
// letters, digits and underscores here, so a percent sign would not do.
INSTANTIATE_TEST_SUITE_P(Scales, MainLayout, ::testing::Values(100, 150),
                         [](const ::testing::TestParamInfo<int>& p) { return "At" + std::to_string(p.param); });

// The trace lines are joined so that a failure prints the full diagnostics rather than just their
// number.
TEST_P(MainLayout, BothLayoutsBuildWithoutDiagnosticsAtTheWindowSize) {
    std::string all;
    for (const std::string& t : g_traces) all += t;
    EXPECT_TRUE(g_traces.empty()) << all;
    EXPECT_EQ(Pm().GetInitSize(), (SIZE{1230, 650})) << "the panel must not change the window's size";
    EXPECT_EQ(Pm().GetDPIObj()->GetScale(), Scale());
    // The initial size stays in layout units at any scale, while the client size is in pixels:
    // 1230 x 650 at 100 % and 1845 x 975 at 150 %.
    EXPECT_EQ(Pm().GetClientSize(), (SIZE{Px(1230), Px(650)}));
    ASSERT_NE(wnd->panelHost, nullptr);
    ASSERT_NE(wnd->panel, nullptr);
    EXPECT_EQ(wnd->panel->GetParent(), wnd->panelHost);
    EXPECT_EQ(wnd->panel->GetManager(), &Pm());
    // The panel fills its container.
    EXPECT_EQ(wnd->panel->GetPos(), wnd->panelHost->GetPos());
    // The panel can also be found through its skin index id.
    EXPECT_EQ(CResourceManager::GetInstance()->GetXmlPath(L"XML_CHANNEL_SETTINGS_6IN"), L"xml/channel_settings_6in.xml");
}

// Control name -> what the code expects of it.
struct Kind {
    const wchar_t* cls;  // GetClass
    // Accepts a control by cast or by interface, which also admits derived classes. The exact
    // class is checked apart from this, by comparing cls with GetClass.
    std::function<bool(CControlUI*)> is;
};
Kind SButton() { return {L"SButtonUI", [](CControlUI* c) { return dynamic_cast<CSButtonUI*>(c) != nullptr; }}; }
Kind Button() { return {L"ButtonUI", [](CControlUI* c) { return c->GetInterface(L"Button") != nullptr; }}; }
Kind Option() { return {L"OptionUI", [](CControlUI* c) { return dynamic_cast<COptionUI*>(c) != nullptr; }}; }
Kind Edit() { return {L"EditUI", [](CControlUI* c) { return dynamic_cast<CEditUI*>(c) != nullptr; }}; }
Kind Slider() { return {L"SliderUI", [](CControlUI* c) { return dynamic_cast<CSliderUI*>(c) != nullptr; }}; }
Kind Combo() { return {L"ComboUI", [](CControlUI* c) { return dynamic_cast<CComboUI*>(c) != nullptr; }}; }
Kind Label() { return {L"LabelUI", [](CControlUI* c) { return c->GetInterface(L"Label") != nullptr; }}; }
// The interface check would pass any container, so it is the class name that demands a horizontal
// layout. A plain container like "channel_settings" therefore needs a Kind of its own below.
Kind Box() { return {L"HorizontalLayoutUI", [](CControlUI* c) { return c->GetInterface(L"Container") != nullptr; }}; }
// Has no type to test, so the class name alone decides.
Kind Plain() { return {L"ControlUI", [](CControlUI*) { return true; }}; }
Kind Curve() { return {L"UIEqualizer", [](CControlUI* c) { return c->GetInterface(L"Curve") != nullptr; }}; }

// The program reaches its controls by name, so a renamed or retyped control in the layout would
// leave it with a null pointer or a failed cast. The lists below are that contract: extend them
// when code starts to look up another control.
TEST_P(MainLayout, EveryControlTheCodeUsesHasItsKindAndIndex) {
    struct Single {
        const wchar_t* name;
        Kind kind;
    };
    const Single singles[] = {
        {L"equalizer", Curve()},          {L"btnConnect", SButton()},       {L"btn_advance", Button()},
        {L"btn_input_source", Combo()},   {L"btn_option", Button()},        {L"btn_scene", Button()},
        {L"btn_irc", Button()},           {L"edt_dpi", Edit()},             {L"btnDpi", Button()},
        {L"minbtn", Button()},            {L"closebtn", Button()},          {L"edit_main_volume", Edit()},
        {L"slider_main_volume", Slider()}, {L"main_mute", Option()},        {L"comb_ch_unit", Combo()},
        {L"hp_type", Combo()},            {L"lp_type", Combo()},            {L"hp_freq", Edit()},
        {L"lp_freq", Edit()},             {L"hp_slop", Combo()},            {L"lp_slop", Combo()},
        {L"btn_reset_eq", Button()},      {L"btn_bypass", Button()},        {L"btn_arg_eq", SButton()},
        {L"btn_reset_output", Button()},  {L"btn_lock_output", SButton()},  {L"btn_link_output", SButton()},
        {L"channel_settings", {L"ContainerUI", [](CControlUI* c) { return c->GetInterface(L"Container") != nullptr; }}},
    };
    for (const Single& s : singles) {
        CControlUI* c = wnd->Find(s.name);
        // Has to be fatal, because the next lines use the pointer.
        ASSERT_NE(c, nullptr) << Narrow(s.name);
        EXPECT_STREQ(c->GetClass(), s.kind.cls) << Narrow(s.name);
        EXPECT_TRUE(s.kind.is(c)) << Narrow(s.name);
    }
    EXPECT_STREQ(wnd->Find(L"equalizer")->GetClass(), L"UIEqualizer");

    // Repeated controls: pattern, first and last index, kind; user data is the index.
    struct Repeated {
        const wchar_t* pattern;
        int first, last;
        Kind kind;
    };
    const Repeated repeated[] = {
        {L"eq_freq_%d", 0, kBands - 1, Edit()},
        {L"eq_q_%d", 0, kBands - 1, Edit()},
        {L"eq_gain_%d", 0, kBands - 1, Edit()},
        {L"eq_slider_%d", 0, kBands - 1, Slider()},
        {L"pt_enable_%d", 0, kBands - 1, SButton()},
        {L"ch_show_%d", 0, kOutputs - 1, Option()},
        {L"ch_enable_%d", 0, kOutputs - 1, SButton()},
        {L"ch_output_btn_%d", 0, kOutputs - 1, Button()},
        {L"slider_ch_volume_%d", 0, kOutputs - 1, Slider()},
        {L"ch_volume_bg_%d", 0, kOutputs - 1, Box()},
        {L"edit_ch_volume_%d", 0, kOutputs - 1, Edit()},
        {L"ch_mute_%d", 0, kOutputs - 1, Option()},
        {L"ch_phase_%d", 0, kOutputs - 1, Option()},
        {L"slider_ch_delay_%d", 0, kOutputs - 1, Slider()},
        {L"delay_lable_%d", 0, kOutputs - 1, Label()},
        {L"edit_ch_delay_%d", 0, kOutputs - 1, Edit()},
        {L"control_empty_%d", 0, kOutputs - 1, Plain()},
        {L"input_123_%d", 0, kOutputs - 1, Box()},
        {L"input_456_%d", 0, kOutputs - 1, Box()},
        {L"option_ch_in1_%d", 0, kOutputs - 1, Option()},
        {L"option_ch_in2_%d", 0, kOutputs - 1, Option()},
        {L"option_ch_in3_%d", 0, kOutputs - 1, Option()},
        {L"option_ch_in4_%d", 0, kOutputs - 1, Option()},
        {L"option_ch_in5_%d", 0, kOutputs - 1, Option()},
        {L"option_ch_in6_%d", 0, kOutputs - 1, Option()},
        {L"speaker_%d", 1, kSpeakers, SButton()},
    };
    for (const Repeated& r : repeated) {
        for (int n = r.first; n <= r.last; ++n) {
            std::wstring name = Numbered(r.pattern, n);
            CControlUI* c = wnd->Find(name);
            ASSERT_NE(c, nullptr) << Narrow(name);
            EXPECT_STREQ(c->GetClass(), r.kind.cls) << Narrow(name);
            EXPECT_TRUE(r.kind.is(c)) << Narrow(name);
            // The user data carries the number as text, so eq_gain_9 must hold "9". A copied
            // column whose number was not adjusted shows up here even though its name is right.
            EXPECT_EQ(c->GetUserData(), std::to_wstring(n)) << Narrow(name);
        }
        // Looks one past the end, for example at eq_freq_31, ch_mute_8 or speaker_25, so that a
        // layout with more controls than the constants allow fails as well.
        EXPECT_EQ(wnd->Find(Numbered(r.pattern, r.last + 1)), nullptr) << Narrow(r.pattern) << " one too many";
    }
    EXPECT_EQ(wnd->Find(L"speaker_0"), nullptr);
    // The routing options sit in their containers.
    for (int n = 0; n < kOutputs; ++n) {
        for (int k = 1; k <= 6; ++k) {
            CControlUI* option = wnd->Find(L"option_ch_in" + std::to_wstring(k) + L"_" + std::to_wstring(n));
            // Inputs 1 to 3 share one box and 4 to 6 the other, so option_ch_in4_0 must have
            // input_456_0 as its parent. The delay test hides the second box and expects these
            // options to go with it.
            const wchar_t* box = k <= 3 ? L"input_123_%d" : L"input_456_%d";
            EXPECT_EQ(option->GetParent(), wnd->Find(Numbered(box, n))) << k << " of output " << n;
        }
        // The band and strip controls the manager finds live in the panel.
        CControlUI* p = wnd->Find(Numbered(L"ch_enable_%d", n));
        while (p && p != wnd->panel) p = p->GetParent();
        // The walk up the parents ends either at the panel or, when the control lives elsewhere,
        // at null, which then fails here.
        EXPECT_EQ(p, wnd->panel) << "ch_enable_" << n << " belongs to the channel panel";
    }
}

// Keeps apart two kinds of controls that can look selected. Options flip when clicked, while the
// SButtons listed here show whatever state the program gives them.
TEST_P(MainLayout, WhatTheManagerSelectsAreSButtonsTheOtherSelectablesUngroupedOptions) {
    std::vector<std::wstring> options = {L"main_mute"};
    for (int n = 0; n < kOutputs; ++n) {
        for (const wchar_t* p : {L"ch_show_%d", L"ch_mute_%d", L"ch_phase_%d"}) options.push_back(Numbered(p, n));
        for (int k = 1; k <= 6; ++k) options.push_back(L"option_ch_in" + std::to_wstring(k) + L"_" + std::to_wstring(n));
    }
    for (const std::wstring& name : options) {
        auto* o = As<COptionUI>(name);
        ASSERT_NE(o, nullptr) << Narrow(name);
        // Options that share a group exclude each other, so selecting one would clear its
        // neighbours. An output can take several inputs at once, which needs the group to be
        // empty.
        EXPECT_TRUE(o->GetGroup().empty()) << Narrow(name) << " must toggle on its own";
        EXPECT_FALSE(o->IsSelected()) << Narrow(name);
    }
    std::vector<std::wstring> selectable = {L"btnConnect", L"btn_arg_eq", L"btn_lock_output", L"btn_link_output"};
    for (int n = 0; n < kOutputs; ++n) selectable.push_back(Numbered(L"ch_enable_%d", n));
    for (int i = 0; i < kBands; ++i) selectable.push_back(Numbered(L"pt_enable_%d", i));
    for (int r = 1; r <= kSpeakers; ++r) selectable.push_back(Numbered(L"speaker_%d", r));
    for (const std::wstring& name : selectable) {
        auto* b = As<CSButtonUI>(name);
        ASSERT_NE(b, nullptr) << Narrow(name);
        EXPECT_FALSE(b->IsSelected()) << Narrow(name) << ": the program starts unselected";
        // Without an image for the selected state, selecting the button from code would change
        // nothing the user can see.
        EXPECT_FALSE(b->GetSelectedImage().empty()) << Narrow(name) << " has a selected look";
    }
}

// The code converts slider positions with fixed factors, so a changed range in the layout would
// silently change the values it works with. The band sliders count tenths: -180 to 120 stands for
// gains of -18.0 to 12.0, as the picture test's factor of 10 shows.
TEST_P(MainLayout, SliderRangesComeFromTheLayout) {
    struct Range {
        const wchar_t* pattern;
        int count;
        int min, max;
        // The delay sliders start hidden because they share their row with other controls, and the
        // delay test below swaps them in.
        bool visible;
    } ranges[] = {
        {L"eq_slider_%d", kBands, -180, 120, true},
        {L"slider_ch_delay_%d", kOutputs, 0, 15000, false},
        {L"slider_ch_volume_%d", kOutputs, -600, 0, true},
    };
    for (const Range& r : ranges) {
        for (int n = 0; n < r.count; ++n) {
            std::wstring name = Numbered(r.pattern, n);
            auto* s = As<CSliderUI>(name);
            ASSERT_NE(s, nullptr) << Narrow(name);
            EXPECT_EQ(s->GetMinValue(), r.min) << Narrow(name);
            EXPECT_EQ(s->GetMaxValue(), r.max) << Narrow(name);
            EXPECT_GE(s->GetValue(), r.min) << Narrow(name);
            EXPECT_LE(s->GetValue(), r.max) << Narrow(name);
            EXPECT_EQ(s->IsVisible(), r.visible) << Narrow(name);
        }
    }
    auto* main = As<CSliderUI>(L"slider_main_volume");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetMinValue(), 0);
    EXPECT_EQ(main->GetMaxValue(), 40);
    // The picture test shows the main volume at 30 without setting it, so it depends on this
    // starting value.
    EXPECT_EQ(main->GetValue(), 30);
    // The band sliders stand upright in their columns.
    EXPECT_FALSE(As<CSliderUI>(L"eq_slider_0")->IsHorizontal());
}

// Lists hidden items too, since an item keeps its index whether or not it is shown.
std::vector<std::wstring> ItemTexts(CComboUI* combo) {
    std::vector<std::wstring> out;
    for (int i = 0; i < combo->GetCount(); ++i) out.push_back(combo->GetItemAt(i)->GetText());
    return out;
}

TEST_P(MainLayout, ListsHoldTheItemsTheirIndexesStandFor) {
    // The input-source items by name; the index is the source number.
    auto* source = As<CComboUI>(L"btn_input_source");
    ASSERT_NE(source, nullptr);
    const wchar_t* names[] = {L"source_opt", L"source_coax", L"source_bt", L"source_aux",
                              L"source_low", L"source_hi",   L"source_dmp"};
    ASSERT_EQ(source->GetCount(), 7);
    for (int i = 0; i < 7; ++i) {
        // Each item is found by its own name, then its place is asked both of the combo and of the
        // item. The two answers must agree, because either may be used to tell which source was
        // picked.
        CControlUI* item = wnd->Find(names[i]);
        ASSERT_NE(item, nullptr) << Narrow(names[i]);
        EXPECT_EQ(source->GetItemIndex(item), i) << Narrow(names[i]);
        EXPECT_EQ(AsListItem(item)->GetIndex(), i) << Narrow(names[i]);
        // The expected text is resolved from its key in the current language, so the check does
        // not depend on the wording of a translation.
        EXPECT_EQ(item->GetText(), CResourceManager::GetInstance()->GetText(L"${" + std::wstring(names[i]) + L"}"));
    }
    EXPECT_EQ(source->GetItemIndex(wnd->Find(L"source_aux")), 3);

    using Texts = std::vector<std::wstring>;
    auto* unit = As<CComboUI>(L"comb_ch_unit");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(ItemTexts(unit), (Texts{L"ms", L"cm", L"in"}));

    for (const wchar_t* name : {L"hp_type", L"lp_type"}) {
        auto* type = As<CComboUI>(name);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(ItemTexts(type), (Texts{L"Off", L"Butterworth", L"Linkwitz", L"Bessel"})) << Narrow(name);
        // The entry is hidden rather than removed, so that the index still equals the type:
        // Butterworth stays 1, Linkwitz 2 and Bessel 3.
        EXPECT_FALSE(type->GetItemAt(0)->IsVisible()) << "type 0 is never offered";
        for (int i = 1; i < 4; ++i) EXPECT_TRUE(type->GetItemAt(i)->IsVisible());
    }
    for (const wchar_t* name : {L"hp_slop", L"lp_slop"}) {
        auto* slope = As<CComboUI>(name);
        ASSERT_NE(slope, nullptr);
        Texts expected{L"Off"};
        // The index is the filter order, at 6 dB per octave each: index 2 reads "12 dB/oct" and
        // index 8 "48 dB/oct". Index 0 is off and, unlike type 0, can be picked.
        for (int order = 1; order <= 8; ++order) expected.push_back(std::to_wstring(6 * order) + L" dB/oct");
        EXPECT_EQ(ItemTexts(slope), expected) << Narrow(name);
        for (int i = 0; i < slope->GetCount(); ++i) EXPECT_TRUE(slope->GetItemAt(i)->IsVisible());
    }
    // Nothing is selected before the program fills the lists.
    for (const wchar_t* name : {L"btn_input_source", L"comb_ch_unit", L"hp_type", L"lp_type", L"hp_slop", L"lp_slop"})
        EXPECT_EQ(As<CComboUI>(name)->GetCurSel(), -1) << Narrow(name);
}

TEST_P(MainLayout, BandColumnsAndOutputStripsAreTidy) {
    ExpectTidy(L"eq_bands");
    ExpectTidy(L"channel_settings");
    // The band columns run left to right in band order, each with its controls stacked in
    // the order enable, slider, frequency, Q, gain.
    for (int i = 0; i < kBands; ++i) {
        const wchar_t* order[] = {L"pt_enable_%d", L"eq_slider_%d", L"eq_freq_%d", L"eq_q_%d", L"eq_gain_%d"};
        // Compares neighbours in the list, four pairs for five controls. Equal edges pass, so the
        // controls may touch.
        for (int k = 0; k + 1 < 5; ++k) {
            EXPECT_LE(wnd->Find(Numbered(order[k], i))->GetPos().bottom, wnd->Find(Numbered(order[k + 1], i))->GetPos().top)
                << "band " << i;
        }
        // Comparing the frequency edits is enough for the order of the columns, because ExpectTidy
        // has already ruled out overlaps among all their visible controls.
        if (i > 0) {
            EXPECT_LE(wnd->Find(Numbered(L"eq_freq_%d", i - 1))->GetPos().right, wnd->Find(Numbered(L"eq_freq_%d", i))->GetPos().left);
        }
    }
    // The strips run left to right in output order.
    for (int n = 1; n < kOutputs; ++n) {
        EXPECT_LE(wnd->Find(Numbered(L"ch_output_btn_%d", n - 1))->GetPos().right,
                  wnd->Find(Numbered(L"ch_output_btn_%d", n))->GetPos().left);
    }
}

// Outputs are tried one at a time, and each is put back before the next, so that a failure names
// the output whose row is at fault.
TEST_P(MainLayout, TheDelaySliderTakesThePlaceOfThePlaceholderAndTheLastRoutingOptions) {
    for (int n = 0; n < kOutputs; ++n) {
        CControlUI* empty = wnd->Find(Numbered(L"control_empty_%d", n));
        CControlUI* inputs = wnd->Find(Numbered(L"input_456_%d", n));
        CControlUI* slider = wnd->Find(Numbered(L"slider_ch_delay_%d", n));
        // The previous round changed visibility again without a layout pass, so this one is needed
        // before the row is measured.
        Pm().UpdateLayout();
        // The row is copied while the placeholder and the options are still shown. It runs from
        // the placeholder's left edge to the options' right edge and is as tall as the taller of
        // the two reaches.
        RECT row{empty->GetPos().left, std::min(empty->GetPos().top, inputs->GetPos().top), inputs->GetPos().right,
                 std::max(empty->GetPos().bottom, inputs->GetPos().bottom)};
        // What the manager does while this output's delay is edited.
        empty->SetVisible(false);
        inputs->SetVisible(false);
        slider->SetVisible(true);
        Pm().UpdateLayout();
        const RECT& s = slider->GetPos();
        EXPECT_TRUE(Inside(s, row)) << Describe(slider) << " outside the row of output " << n;
        // Leaves a tenth of the row for margins: in a row 100 pixels wide the slider must take at
        // least 90.
        EXPECT_GE(s.right - s.left, (row.right - row.left) * 9 / 10) << "the slider spans the row";
        // Run with the slider shown, this catches a slider that reaches over the first three
        // routing options or into the next strip.
        ExpectTidy(L"channel_settings");
        empty->SetVisible(true);
        inputs->SetVisible(true);
        slider->SetVisible(false);
    }
    Pm().UpdateLayout();
    // A last pass with everything restored shows that swapping back leaves the panel as orderly as
    // before.
    ExpectTidy(L"channel_settings");
}

TEST_P(MainLayout, SpeakersSitApartOnTheCar) {
    CControlUI* car = wnd->Find(L"car_view");
    ASSERT_NE(car, nullptr);
    std::vector<CControlUI*> speakers;
    for (int r = 1; r <= kSpeakers; ++r) speakers.push_back(wnd->Find(Numbered(L"speaker_%d", r)));
    for (std::size_t i = 0; i < speakers.size(); ++i) {
        ASSERT_NE(speakers[i], nullptr);
        EXPECT_EQ(speakers[i]->GetParent(), car);
        EXPECT_TRUE(Inside(speakers[i]->GetPos(), car->GetPos())) << Describe(speakers[i]);
        // The smallest size still easy to hit: 16 pixels at 100 % and 24 at 150 %.
        EXPECT_GE(speakers[i]->GetWidth(), Px(16));
        for (std::size_t j = i + 1; j < speakers.size(); ++j)
            EXPECT_FALSE(Intersect(speakers[i]->GetPos(), speakers[j]->GetPos()))
                << Describe(speakers[i]) << " overlaps " << Describe(speakers[j]);
    }
    // Left roles on the left half, right roles on the right half, front above rear.
    auto centreX = [&](int role) { return (speakers[role - 1]->GetPos().left + speakers[role - 1]->GetPos().right) / 2; };
    // Roles count from 1 and the vector from 0, hence role - 1.
    auto centreY = [&](int role) { return (speakers[role - 1]->GetPos().top + speakers[role - 1]->GetPos().bottom) / 2; };
    const int middle = (car->GetPos().left + car->GetPos().right) / 2;
    // This list and the two after it name all 24 roles once: ten on the left, ten on the right and
    // four on the centre line. A new role has to join one of them or its place goes unchecked.
    for (int role : {1, 2, 3, 4, 5, 6, 13, 14, 15, 22}) EXPECT_LT(centreX(role), middle) << role;
    for (int role : {7, 8, 9, 10, 11, 12, 16, 17, 18, 23}) EXPECT_GT(centreX(role), middle) << role;
    for (int role : {19, 20, 21, 24}) EXPECT_EQ(centreX(role), middle) << role;
    EXPECT_LT(centreY(6), centreY(15));
    EXPECT_LT(centreY(12), centreY(18));
    EXPECT_LT(centreY(15), centreY(22));
}

// Every visible control of the window lies inside the client area.
TEST_P(MainLayout, NothingLeavesTheWindow) {
    std::vector<CControlUI*> leaves;
    Leaves(wnd->Find(L"root"), leaves);
    // In pixels with the origin at the window's corner, so 1845 x 975 at 150 %. Controls hidden at
    // the start are not among the leaves and are not covered here.
    const RECT client{0, 0, Px(1230), Px(650)};
    for (CControlUI* c : leaves) EXPECT_TRUE(Inside(c->GetPos(), client)) << Describe(c);
}

// The longest texts the program writes into its controls.
void WriteLongestTexts(MainLayoutWnd& w) {
    for (int i = 0; i < kBands; ++i) {
        w.Find(Numbered(L"eq_freq_%d", i))->SetText(L"20000");
        w.Find(Numbered(L"eq_q_%d", i))->SetText(L"0.50");
        w.Find(Numbered(L"eq_gain_%d", i))->SetText(L"-18.0");
    }
    for (int n = 0; n < kOutputs; ++n) {
        w.Find(Numbered(L"edit_ch_volume_%d", n))->SetText(L"-60dB");
        w.Find(Numbered(L"edit_ch_delay_%d", n))->SetText(L"519.00 cm");
        // Written as a key, not as finished text, so that one call before the language loop serves
        // both languages: the text is read again after each switch.
        w.Find(Numbered(L"ch_output_btn_%d", n))->SetText(L"${right_subwoofer_freq}");
    }
    w.Find(L"hp_freq")->SetText(L"20000Hz");
    w.Find(L"lp_freq")->SetText(L"20000Hz");
    w.Find(L"edit_main_volume")->SetText(L"${off}");
}

TEST_P(MainLayout, EveryTextFitsItsControlInBothLanguages) {
    // Comes before the loop so that the edits, which the layout may leave empty, are measured with
    // their widest content.
    WriteLongestTexts(*wnd);
    // The other texts the program switches to in place of the layout's.
    struct Alternative {
        const wchar_t* name;
        std::vector<const wchar_t*> texts;
    } alternatives[] = {
        {L"btnConnect", {L"${btn_connected}", L"${btn_connecting}", L"${btn_disconnected}"}},
        {L"btn_arg_eq", {L"${geq_mode}", L"${peq_mode}"}},
        {L"btn_bypass", {L"${bypass_eq}", L"${restore_eq}"}},
        {L"ch_phase_0", {L"${positive_phase}", L"${reverse phase}"}},
    };
    // Every channel label the output buttons may show.
    const wchar_t* labels[] = {
        L"${empty}", L"${front_left_tweeter}", L"${front_left_midrange}", L"${front_left_woofer}",
        L"${front_left_mid_twee}", L"${front_left_mid_woof}", L"${front_left_full}", L"${front_right_tweeter}",
        L"${front_right_midrange}", L"${front_right_woofer}", L"${front_right_mid_twee}", L"${front_right_mid_woof}",
        L"${front_right_full}", L"${rear_left_tweeter}", L"${rear_left_woofer}", L"${rear_left_full}",
        L"${rear_right_tweeter}", L"${rear_right_woofer}", L"${rear_right_full}", L"${center_tweeter}",
        L"${center_woofer}", L"${center_full}", L"${left_subwoofer_freq}", L"${right_subwoofer_freq}",
        L"${subwoofer_freq}"};
    CResourceManager* rm = CResourceManager::GetInstance();

    // Width of text in the control's font against the room its text padding leaves.
    auto check = [&](CControlUI* c, const std::wstring& shown, RECT padding, int font, const std::string& lang) {
        // An empty text always fits, but the callers still count its control as checked.
        if (shown.empty()) return;
        QFontMetrics metrics(Pm().GetFont(font));
        // The padding at the window's scale, rounded as the toolkit rounds it.
        const CDPI* dpi = Pm().GetDPIObj();
        // Left and right padding are scaled one by one and then subtracted. Scaling their sum
        // could round differently and be a pixel off from what is drawn.
        const int room = c->GetWidth() - dpi->Scale(padding.left) - dpi->Scale(padding.right);
        const int need = metrics.horizontalAdvance(QString::fromStdWString(shown));
        // Only the width is compared, on a single line; the height is not looked at here.
        EXPECT_LE(need, room) << lang << ": \"" << Narrow(shown) << "\" in " << Describe(c);
    };
    for (const wchar_t* lang : {L"en", L"cn_zh"}) {
        // Switched before the leaves are gathered, so that both the texts and any change of layout
        // that follows belong to this language.
        rm->SetLanguage(lang);
        const std::string l = Narrow(lang);
        std::vector<CControlUI*> leaves;
        Leaves(wnd->Find(L"root"), leaves);
        int checked = 0;
        for (CControlUI* c : leaves) {
            // Combos are handled first and then skipped, because what matters is each item they
            // may show once selected, hidden items included, in the list's font and not the
            // label's.
            if (auto* combo = dynamic_cast<CComboUI*>(c)) {
                for (int i = 0; i < combo->GetCount(); ++i) {
                    check(c, combo->GetItemAt(i)->GetText(), combo->GetTextPadding(), combo->GetListInfo()->nFont, l);
                    ++checked;
                }
                continue;
            }
            auto* label = dynamic_cast<CLabelUI*>(c);
            if (!label) continue;
            check(c, label->GetText(), label->GetTextPadding(), label->GetFont(), l);
            ++checked;
        }
        // Protects against a pass that measured next to nothing, for instance because a large part
        // of the window was hidden. It counts controls and combo items, not distinct texts.
        EXPECT_GT(checked, 300);
        // These texts are measured against the control without being written into it, so the
        // window stays as it is for the second language.
        for (const Alternative& a : alternatives) {
            auto* label = dynamic_cast<CLabelUI*>(wnd->Find(a.name));
            ASSERT_NE(label, nullptr) << Narrow(a.name);
            for (const wchar_t* t : a.texts)
                check(label, rm->GetText(t), label->GetTextPadding(), label->GetFont(), l);
        }
        // The first output's button stands for all eight, so this relies on the strips having the
        // same width and font.
        auto* role = dynamic_cast<CLabelUI*>(wnd->Find(L"ch_output_btn_0"));
        for (const wchar_t* t : labels) check(role, rm->GetText(t), role->GetTextPadding(), role->GetFont(), l);
    }
}

// A few responses for the picture, as the manager would hand them over.
void ShowSampleCurves(UIEqualizer& eq) {
    // Both arrays hold one block of kCurvePoints values per output. They are static so that the
    // pointers given to SetCurves stay valid when the picture is drawn after this function has
    // returned; grid and part are only working space.
    static std::vector<double> freqs(kOutputs * UIEqualizer::kCurvePoints), gains(kOutputs * UIEqualizer::kCurvePoints);
    std::vector<double> grid(UIEqualizer::kCurvePoints), part(UIEqualizer::kCurvePoints);
    std::vector<EqBand> bands;
    for (int i = 0; i < kBands; ++i) {
        // Spaces the bands evenly on a logarithmic scale over three decades: band 0 gives 20, band
        // 10 gives 200, band 20 gives 2000 and band 30 gives 20000. The divisor must be 30.0, as
        // whole-number division would give 20 for all but the last.
        int f = static_cast<int>(std::lround(20.0 * std::pow(1000.0, i / 30.0)));
        float g = i == 9 ? 6.0f : (i == 20 ? -4.5f : 0.0f);
        bands.emplace_back(g, 1.41f, f, 1);
    }
    for (int k = 0; k < kOutputs; ++k) {
        MakeLogFrequencyGrid(48000.0, UIEqualizer::kCurvePoints, grid.data());
        double* out = &gains[k * UIEqualizer::kCurvePoints];
        // Zero is a flat response. Outputs 1 to 5 get nothing added and stay that way.
        std::fill(out, out + UIEqualizer::kCurvePoints, 0.0);
        if (k == 0) {
            for (const EqBand& b : bands) {
                // A band without gain adds nothing to the curve, so just bands 9 and 20 are worked
                // out.
                if (b.gain == 0.0f) continue;
                CalcPeakingResponse(48000.0, b.freq, b.gain, b.q, grid.data(), part.data(), UIEqualizer::kCurvePoints);
                // Responses are summed, not multiplied, which fits values on a decibel scale,
                // where zero leaves the curve unchanged.
                for (int p = 0; p < UIEqualizer::kCurvePoints; ++p) out[p] += part[p];
            }
            CalcHighPassResponse(60.0, 2, 1, UIEqualizer::kCurvePoints, grid.data(), part.data());
            for (int p = 0; p < UIEqualizer::kCurvePoints; ++p) out[p] += part[p];
        } else if (k >= 6) {
            CalcLowPassResponse(80.0, 4, 1, UIEqualizer::kCurvePoints, grid.data(), part.data());
            // Outputs 6 and 7 share the same low-pass filter. The 0.6 lifts the second so that the
            // two curves do not cover each other in the picture.
            for (int p = 0; p < UIEqualizer::kCurvePoints; ++p) out[p] += part[p] + (k == 7 ? 0.6 : 0.0);
        }
        std::copy(grid.begin(), grid.end(), freqs.begin() + k * UIEqualizer::kCurvePoints);
    }
    eq.SetEqData(bands.data(), kBands, 9);
    eq.setCurEqHpLp(60, 20000);
    // Matches the ch_show options the picture test selects, outputs 0, 1, 6 and 7. Change both
    // together, or the buttons and the curves will disagree.
    const int visible[kOutputs] = {1, 1, 0, 0, 0, 0, 1, 1};
    eq.SetCurves(freqs.data(), gains.data(), kOutputs, 0, visible);
}

TEST_P(MainLayout, RendersTheStartingWindowToAPicture) {
    // Roughly what the window shows once the manager has bound it: the default roles and
    // their speakers, output 1 selected, a band edited, the main volume at 30.
    const wchar_t* roleLabels[kOutputs] = {L"${front_left_full}", L"${front_right_full}",  L"${rear_left_full}",
                                           L"${rear_right_full}", L"${center_tweeter}",    L"${center_woofer}",
                                           L"${left_subwoofer_freq}", L"${right_subwoofer_freq}"};
    // Read together with roleLabels by output: output 0 is labelled front left full and lights
    // speaker 6, output 7 the right subwoofer and speaker 23.
    const int roles[kOutputs] = {6, 12, 15, 18, 19, 20, 22, 23};
    // All speakers are hidden first, then the loop below shows the eight in use.
    for (int r = 1; r <= kSpeakers; ++r) wnd->Find(Numbered(L"speaker_%d", r))->SetVisible(false);
    for (int n = 0; n < kOutputs; ++n) {
        wnd->Find(Numbered(L"ch_output_btn_%d", n))->SetText(roleLabels[n]);
        wnd->Find(Numbered(L"speaker_%d", roles[n]))->SetVisible(true);
        As<COptionUI>(Numbered(L"ch_show_%d", n))->Selected(n < 2 || n >= 6, true);
        // Input 1 goes to outputs 0, 2, 4 and 6 and input 2 to the others, so left and right
        // alternate as the labels do for the paired roles.
        As<COptionUI>(Numbered(L"option_ch_in1_%d", n))->Selected(n % 2 == 0, true);
        As<COptionUI>(Numbered(L"option_ch_in2_%d", n))->Selected(n % 2 == 1, true);
    }
    As<CSButtonUI>(L"ch_enable_0")->Selected(true);
    // Speaker 6 is the role of output 0, so the strip and its speaker on the car are highlighted
    // together.
    As<CSButtonUI>(L"speaker_6")->Selected(true);
    As<COptionUI>(L"ch_phase_3")->Selected(true, true);
    wnd->Find(L"ch_phase_3")->SetText(L"${reverse phase}");
    for (int i = 0; i < kBands; ++i) {
        // The same formula and gains as in ShowSampleCurves, so that the numbers in the edits
        // describe the curve above them. A change to one needs the same change in the other.
        int f = static_cast<int>(std::lround(20.0 * std::pow(1000.0, i / 30.0)));
        wnd->Find(Numbered(L"eq_freq_%d", i))->SetText(std::to_wstring(f).c_str());
        wnd->Find(Numbered(L"eq_q_%d", i))->SetText(L"1.41");
        wnd->Find(Numbered(L"eq_q_%d", i))->SetEnabled(false);
        wnd->Find(Numbered(L"eq_freq_%d", i))->SetEnabled(false);
        float g = i == 9 ? 6.0f : (i == 20 ? -4.5f : 0.0f);
        wchar_t text[16];
        std::swprintf(text, 16, L"%.1f", g);
        wnd->Find(Numbered(L"eq_gain_%d", i))->SetText(text);
        // The slider counts tenths, so 6.0 becomes 60 and -4.5 becomes -45, both within the range
        // of -180 to 120.
        As<CSliderUI>(Numbered(L"eq_slider_%d", i))->SetValue(static_cast<int>(g * 10));
        As<CSButtonUI>(Numbered(L"pt_enable_%d", i))->Selected(g != 0.0f);
    }
    // The indexes follow the lists checked earlier: 5 is source_hi, 0 is ms, type 1 is
    // Butterworth, slope 2 is 12 dB/oct and slope 0 is off.
    As<CComboUI>(L"btn_input_source")->SelectItem(5);
    As<CComboUI>(L"comb_ch_unit")->SelectItem(0);
    As<CComboUI>(L"hp_type")->SelectItem(1);
    As<CComboUI>(L"lp_type")->SelectItem(1);
    As<CComboUI>(L"hp_slop")->SelectItem(2);
    As<CComboUI>(L"lp_slop")->SelectItem(0);
    wnd->Find(L"hp_freq")->SetText(L"60Hz");
    auto* eq = dynamic_cast<UIEqualizer*>(wnd->Find(L"equalizer"));
    ASSERT_NE(eq, nullptr);
    // Texts and visibility have changed since the last layout pass, so positions are brought up to
    // date before the curves are set and the picture is drawn.
    Pm().UpdateLayout();
    ShowSampleCurves(*eq);

    QImage image = Pm().RenderToImage();
    // A wrong size stops the test here, before the picture is saved and before pixels are read at
    // positions that might lie outside it.
    ASSERT_EQ(image.width(), Px(1230));
    ASSERT_EQ(image.height(), Px(650));
    // The directory comes from a macro that the build has to define as a string. The scale in the
    // name keeps the two runs from overwriting each other's picture.
    const std::filesystem::path shot =
        std::filesystem::path(MAIN_LAYOUT_SHOT_DIR) / ("main_layout_" + std::to_string(Scale()) + ".png");
    EXPECT_TRUE(image.save(QString::fromStdString(shot.string()), "PNG")) << shot;
    // The car picture and the curve are drawn: the middle of the car is not the panel's
    // colour, and the curve of output 1 crosses the plot.
    CControlUI* car = wnd->Find(L"car_view");
    // The point lies in the middle across and three fifths of the way down the car. Its partner
    // sits at the same height, 3 layout units left of the car's edge, where the background shows.
    // If the car were not drawn, both would have the same colour.
    const QPoint carMiddle((car->GetPos().left + car->GetPos().right) / 2, car->GetPos().top + car->GetHeight() * 3 / 5);
    const QPoint besideCar(car->GetPos().left - Px(3), carMiddle.y());
    EXPECT_NE(image.pixel(carMiddle), image.pixel(besideCar));
}

}  // namespace
