// The layout builder and the attribute tables: tags, attributes, defaults, custom tags,
// bad input refused with nothing half-applied, and layout sizes at a screen scale.
#include <climits>
#include <memory>

#include <gtest/gtest.h>

#include "tests/toolkit/toolkit_test_util.h"

using namespace DuiLib;

namespace {

// Fixture for the tests that build control trees or windows. EnsureApp runs once, before the
// suite's first test. The plain TEST cases in between never pass through this setup, so a test
// that opens a window belongs under TEST_F.
class BuilderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tktest::EnsureApp(); }
};

// The calls with 100 and 96 turn a dpi into a percentage of 96 dpi, as the scale does: 77 * 100 /
// 96 is 80.2 and gives 80, while 144 gives exactly 150.
TEST(MulDivTest, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(MulDiv(77, 100, 96), 80);
    EXPECT_EQ(MulDiv(96, 100, 96), 100);
    EXPECT_EQ(MulDiv(144, 100, 96), 150);
    EXPECT_EQ(MulDiv(192, 100, 96), 200);
    EXPECT_EQ(MulDiv(288, 100, 96), 300);
    // 1.5 becomes 2 and -1.5 becomes -2. Truncation would fail both lines, and adding a half and
    // flooring would fail the negative one with -1.
    EXPECT_EQ(MulDiv(3, 1, 2), 2);
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    // A zero divisor yields -1 and no division, so callers cannot tell it from a true result of
    // -1.
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

// SetScale takes a dpi, but GetScale answers in percent, so the two numbers differ except at 100 *
// 96 / 96.
TEST(DpiTest, ScaleFollowsTheDpi) {
    CDPI dpi;
    EXPECT_EQ(dpi.GetScale(), 100);
    dpi.SetScale(144);
    EXPECT_EQ(dpi.GetScale(), 150);
    EXPECT_EQ(dpi.Scale(101), 152);  // 151.5 rounds up
    // A rectangle scales edge by edge, positions as well as sizes: at 150 % the edges 2, 4, 6, 8
    // become 3, 6, 9, 12.
    EXPECT_EQ(dpi.Scale(RECT{2, 4, 6, 8}), (RECT{3, 6, 9, 12}));
    dpi.SetScale(77);
    EXPECT_EQ(dpi.GetScale(), 80);
    // A dpi of 0 falls back to 100 %. A scale of 0 would collapse every scaled size to nothing.
    dpi.SetScale(0);
    EXPECT_EQ(dpi.GetScale(), 100);
}

// One button takes the cases in turn, each set as text and read back as text. The read-back form
// is normalised: a six-digit colour gains the alpha FF, a 0x prefix turns into #, and the
// mixed-case TextColor still finds its attribute.
TEST(AttributeTest, KnownAttributesApplyAndReadBack) {
    CButtonUI b;
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        const wchar_t* readBack;
    } cases[] = {
        {L"name", L"ok", L"ok"},          {L"width", L"80", L"80"},
        {L"bkcolor", L"#FF102030", L"#FF102030"}, {L"bkcolor", L"#102030", L"#FF102030"},
        {L"padding", L"1,2,3,4", L"1,2,3,4"}, {L"visible", L"false", L"false"},
        {L"align", L"right", L"right"},   {L"cursor", L"hand", L"hand"},
        {L"TextColor", L"0xFF00FF00", L"#FF00FF00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.name).toStdString());
        EXPECT_TRUE(b.SetAttribute(c.name, c.value));
        std::wstring v;
        ASSERT_TRUE(b.GetAttribute(c.name, v));
        EXPECT_EQ(v, c.readBack);
    }
    // The typed getters show that the texts reached the control's own state. A table that merely
    // stored and returned strings would pass the loop above but fail here.
    EXPECT_EQ(b.GetName(), L"ok");
    EXPECT_EQ(b.GetFixedWidth(), 80);
    EXPECT_EQ(b.GetCursor(), IDC_HAND);
}

// Good values go in first, so that a refused value can be told from one that resets the attribute
// to its default.
TEST(AttributeTest, UnknownNamesAndBadValuesAreRefusedAndChangeNothing) {
    CLabelUI l;
    ASSERT_TRUE(l.SetAttribute(L"width", L"40"));
    ASSERT_TRUE(l.SetAttribute(L"padding", L"1,1,1,1"));
    ASSERT_TRUE(l.SetAttribute(L"align", L"center"));
    // The value 4O is a 4 followed by the letter O, so a parser that stops at the first non-digit
    // would wrongly take it as 4. The font number lies past the int range, and padding is refused
    // with both three and five numbers.
    const std::pair<const wchar_t*, const wchar_t*> bad[] = {
        {L"nosuchattribute", L"1"}, {L"width", L"4O"},      {L"width", L""},
        {L"padding", L"1,2,3"},     {L"padding", L"1,2,3,4,5"}, {L"bkcolor", L"#GG000000"},
        {L"visible", L"yes"},       {L"align", L"middle"},  {L"font", L"99999999999"},
    };
    for (auto& [name, value] : bad) {
        SCOPED_TRACE(QString::fromWCharArray(name).toStdString() + "=" + QString::fromWCharArray(value).toStdString());
        EXPECT_FALSE(l.SetAttribute(name, value));
    }
    EXPECT_EQ(l.GetFixedWidth(), 40);
    EXPECT_EQ(l.GetPadding(), (RECT{1, 1, 1, 1}));
    // The mask picks out the two alignment bits, so other text style flags cannot disturb the
    // comparison. The refused "middle" must leave the earlier centring in place.
    EXPECT_EQ(l.GetTextStyle() & (DT_CENTER | DT_RIGHT), DT_CENTER);
    EXPECT_TRUE(l.IsVisible());
    EXPECT_EQ(l.GetBkColor(), 0u);
}

TEST(AttributeTest, AMalformedAttributeListChangesNothing) {
    const wchar_t* malformed[] = {
        LR"(width="40" height="30)",     // the last value is not closed
        LR"(width="40" height=30)",      // an unquoted value
        LR"(width="40" height)",         // a name without a value
    };
    for (const wchar_t* list : malformed) {
        SCOPED_TRACE(QString::fromWCharArray(list).toStdString());
        CLabelUI l;
        // In these lists the first entry, width 40, is good by itself. A parser that applied
        // entries as it read them would leave a width of 40, so the zero below shows that the
        // list's form is checked before anything is set.
        EXPECT_FALSE(l.ApplyAttributeList(list));
        EXPECT_EQ(l.GetFixedWidth(), 0);
        EXPECT_EQ(l.GetFixedHeight(), 0);
    }
    // A well-formed list applies every entry it can and reports the one it refused.
    CLabelUI l;
    // Spaces around the list and single quotes are both part of a well-formed list.
    EXPECT_TRUE(l.ApplyAttributeList(LR"( width="40" textcolor='#FF00FF00' )"));
    EXPECT_EQ(l.GetFixedWidth(), 40);
    // False here does not mean that nothing happened: the height of 30 is applied, and only the
    // bad width is left out, which keeps its 40. Callers must not read the result as a rollback.
    EXPECT_FALSE(l.ApplyAttributeList(LR"(height="30" width="x")"));
    EXPECT_EQ(l.GetFixedHeight(), 30);
    EXPECT_EQ(l.GetFixedWidth(), 40);
}

// The bar's filled part, as painted.
struct ProgressProbe : CProgressUI {
    using CProgressUI::GetFillRect;
};

// The bar is 200 pixels wide and the range starts out as 0 to 100, so a value of 80 fills 80 / 100
// * 200 = 160 pixels.
TEST(ProgressTest, ANarrowedRangeKeepsTheValueInsideAndTheFillInsideTheBar) {
    ProgressProbe p;
    p.SetPos(RECT{0, 0, 200, 10}, false);
    p.SetValue(80);
    EXPECT_EQ(p.GetFillRect(), (RECT{0, 0, 160, 10}));
    // Lowering the maximum below the value pulls the value down with it, from 80 to 50. That is
    // the whole of the range 0 to 50, so the fill reaches the full 200 pixels.
    p.SetMaxValue(50);
    EXPECT_EQ(p.GetValue(), 50);
    EXPECT_EQ(p.GetFillRect(), (RECT{0, 0, 200, 10}));
    p.SetMinValue(60);  // min above max: no range, nothing filled
    EXPECT_EQ(p.GetFillRect().right, 0);
    // The range is valid again, 60 to 100, and the former value of 50 has moved up to its lower
    // end. The fill is measured from the minimum, (60 - 60) / 40, so it has no width.
    p.SetMaxValue(100);
    EXPECT_EQ(p.GetValue(), 60);
    EXPECT_EQ(p.GetFillRect(), (RECT{0, 0, 0, 10}));
    // Values outside the range are clamped to the nearer end, not refused: 250 becomes 100 and -5
    // becomes 60.
    p.SetValue(250);
    EXPECT_EQ(p.GetValue(), 100);
    p.SetValue(-5);
    EXPECT_EQ(p.GetValue(), 60);
}

// A custom tag the window creates itself.
class Meter : public CControlUI {
public:
    Meter() {
        // Registering a getter and a setter under a name is what lets the builder's level="7"
        // reach the field. Both lambdas hold this, so they must not be called once the meter is
        // gone.
        RegisterAttribute(L"level", [this] { return std::to_wstring(level); }, IntSetter([this](int v) { level = v; }));
    }
    LPCTSTR GetClass() const override { return L"MeterUI"; }
    int level = 0;
};

// Makes Meter controls for the builder and notes the classes it is asked for, in order, so the
// test can check which tags the builder does not know itself.
class MeterCallback : public IDialogBuilderCallback {
public:
    CControlUI* CreateControl(LPCTSTR cls) override {
        asked.push_back(cls);
        // Null tells the builder that the callback does not know the tag either. A control
        // returned here joins the tree, which frees it with its root.
        return NameIs(cls, L"Meter") ? new Meter : nullptr;
    }
    std::vector<std::wstring> asked;
};

// Meter comes from the callback. Gadget is known to nobody, so it is skipped together with the
// button inside it, which does not move up into the panel: two children remain, the meter and the
// button after the gadget.
TEST_F(BuilderTest, CustomTagsComeFromTheCallbackAndUnknownOnesAreSkipped) {
    MeterCallback cb;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(LR"(<VerticalLayout name="panel">
        <Meter name="m" level="7"/>
        <Gadget name="g"><Button name="inside"/></Gadget>
        <Button name="after"/>
      </VerticalLayout>)", nullptr, &cb);
    ASSERT_NE(root, nullptr);
    auto* panel = static_cast<CContainerUI*>(root->GetInterface(L"Container"));
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->GetCount(), 2);
    EXPECT_EQ(static_cast<Meter*>(panel->GetItemAt(0))->level, 7);
    EXPECT_EQ(panel->GetItemAt(1)->GetName(), L"after");
    // The built-in tags VerticalLayout and Button are missing from the list: the callback is asked
    // about tags the builder cannot make on its own.
    EXPECT_EQ(cb.asked, (std::vector<std::wstring>{L"Meter", L"Gadget"}));
    // No parent was given to Create, so the tree belongs to the caller.
    delete root;
}

TEST_F(BuilderTest, BrokenOrEmptyLayoutsGiveNoTree) {
    CDialogBuilder builder;
    // The closing Window tag arrives while VerticalLayout is still open. The builder returns no
    // partial tree and keeps a message that describes the failure.
    EXPECT_EQ(builder.Create(L"<Window><VerticalLayout></Window>"), nullptr);
    EXPECT_FALSE(builder.GetLastErrorMessage().empty());
    // Well-formed, but without a control inside Window there is no root to return.
    EXPECT_EQ(builder.Create(L"<Window size=\"10,10\"/>"), nullptr);
    EXPECT_EQ(builder.Create(L"XML_NO_SUCH_LAYOUT"), nullptr);
}

// Passing a manager and a parent to Create hangs the new tree under that parent and makes its
// names known to the manager. The panel then belongs to the host's tree, so the test does not
// delete it.
TEST_F(BuilderTest, PanelsJoinAnAttachedContainerWithTheirNames) {
    tktest::RecordingWnd w(LR"(<Window size="200,200"><VerticalLayout name="host"/></Window>)");
    ASSERT_NE(w.Create(nullptr, L"w", WS_POPUP, 0), nullptr);
    CPaintManagerUI& pm = w.GetPaintManager();
    CDialogBuilder builder;
    CControlUI* panel =
        builder.Create(LR"(<HorizontalLayout name="panel"><Button name="p_btn" width="50"/></HorizontalLayout>)",
                       nullptr, nullptr, &pm, pm.FindControl(L"host"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(pm.FindControl(L"p_btn")->GetParent(), panel);
    EXPECT_EQ(panel->GetParent(), pm.FindControl(L"host"));
    pm.UpdateLayout();
    // The panel fills the 200 by 200 host. The button keeps its fixed width of 50 and stretches
    // over the full height.
    EXPECT_EQ(pm.FindControl(L"p_btn")->GetPos(), (RECT{0, 0, 50, 200}));
    w.DestroyWindow();
}

TEST_F(BuilderTest, SizesPaddingAndFloatPositionsScaleWithTheDpi) {
    tktest::RecordingWnd w(LR"(<Window size="200,100"><Font id="0" size="12"/>
        <HorizontalLayout inset="4,4,4,4">
          <Button name="a" width="40" padding="2,0,0,0"/>
          <Control name="rest"/>
          <Label name="f" float="true" pos="10,20,30,40"/>
        </HorizontalLayout></Window>)");
    ASSERT_NE(w.Create(nullptr, L"w", WS_POPUP, 0), nullptr);
    CPaintManagerUI& pm = w.GetPaintManager();
    pm.UpdateLayout();
    // Left is the inset 4 plus the button's own left padding 2; 40 more gives the right edge 46.
    // Vertically the inset takes 4 from each side of the 100 pixels.
    EXPECT_EQ(pm.FindControl(L"a")->GetPos(), (RECT{6, 4, 46, 96}));
    EXPECT_EQ(pm.FindControl(L"rest")->GetPos(), (RECT{46, 4, 196, 96}));
    // The floating label ignores the inset and takes no room in the row: rest runs from 46 to 196
    // as if the label were not there.
    EXPECT_EQ(pm.FindControl(L"f")->GetPos(), (RECT{10, 20, 30, 40}));
    EXPECT_EQ(pm.GetFont(0).pixelSize(), 12);

    // Changing the dpi also resizes the client area, from 200 by 100 to 300 by 150. Positions are
    // checked after another UpdateLayout, which works them out from the new scale.
    pm.SetDPI(144);
    EXPECT_EQ(pm.GetDPIObj()->GetScale(), 150);
    EXPECT_EQ(pm.GetClientSize(), (SIZE{300, 150}));
    pm.UpdateLayout();
    // Each layout number is scaled before it is added: inset 6 plus padding 3 gives 9, the width
    // 40 becomes 60 and ends at 69, and the bottom is 150 - 6 = 144.
    EXPECT_EQ(pm.FindControl(L"a")->GetPos(), (RECT{9, 6, 69, 144}));
    EXPECT_EQ(pm.FindControl(L"f")->GetPos(), (RECT{15, 30, 45, 60}));
    EXPECT_EQ(pm.GetFont(0).pixelSize(), 18);
    w.DestroyWindow();
}

TEST_F(BuilderTest, VerticalAndHorizontalLayoutsStackTheSameWayAlongTheirAxis) {
    // The same three children once down a column and once along a row: a fixed one,
    // then two that share what is left (the last takes the odd pixel), child padding 1,
    // the third with 2 of leading padding, and every child centred across the axis.
    tktest::RecordingWnd column(LR"(<Window size="100,103">
        <VerticalLayout childpadding="1" childalign="center">
          <Control name="a" width="30" height="20"/>
          <Control name="b"/>
          <Control name="c" padding="0,2,0,0"/>
        </VerticalLayout></Window>)");
    tktest::RecordingWnd row(LR"(<Window size="103,100">
        <HorizontalLayout childpadding="1" childvalign="vcenter">
          <Control name="a" width="20" height="30"/>
          <Control name="b"/>
          <Control name="c" padding="2,0,0,0"/>
        </HorizontalLayout></Window>)");
    ASSERT_NE(column.Create(nullptr, L"c", WS_POPUP, 0), nullptr);
    ASSERT_NE(row.Create(nullptr, L"r", WS_POPUP, 0), nullptr);
    column.GetPaintManager().UpdateLayout();
    row.GetPaintManager().UpdateLayout();
    // Along the axis there are 103 pixels. The fixed 20, two gaps of 1 and the padding of 2 leave
    // 79, shared as 39 and 40: b runs from 21 to 60, and c from 60 + 1 + 2 = 63 to 103. Across the
    // axis, a is centred at (100 - 30) / 2 = 35. The row's rectangles are the column's with x and
    // y exchanged.
    struct Case {
        const wchar_t* name;
        RECT inColumn, inRow;
    } cases[] = {
        {L"a", {35, 0, 65, 20}, {0, 35, 20, 65}},
        {L"b", {0, 21, 100, 60}, {21, 0, 60, 100}},
        {L"c", {0, 63, 100, 103}, {63, 0, 103, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(column.Find(c.name)->GetPos(), c.inColumn) << "column";
        EXPECT_EQ(row.Find(c.name)->GetPos(), c.inRow) << "row";
    }
    column.DestroyWindow();
    row.DestroyWindow();
}

TEST_F(BuilderTest, TextsThatAreLanguageKeysAreLookedUpAtEveryRead) {
    CResourceManager* rm = CResourceManager::GetInstance();
    // The resource manager is one shared instance, so it is reset before and after. Languages left
    // over from another test would otherwise change the texts read here, and these would leak into
    // later ones.
    rm->Reset();
    ASSERT_TRUE(rm->LoadLanguage(LR"(<L><Text id="${tips}" value="提示"/></L>)", L"cn_zh"));
    ASSERT_TRUE(rm->LoadLanguage(LR"(<L><Text id="${tips}" value="Notice"/></L>)", L"en"));
    CLabelUI l;
    l.SetText(L"${tips}");
    // The language loaded last is the current one, so English answers although Chinese was loaded
    // first.
    EXPECT_EQ(l.GetText(), L"Notice");
    // Language names match in any case. The label is not touched after the switch, so the new text
    // below shows that the key is resolved when read and not when set.
    rm->SetLanguage(L"CN_ZH");
    EXPECT_EQ(l.GetText(), L"提示");
    EXPECT_EQ(l.GetRawText(), L"${tips}");
    l.SetText(L"plain");
    EXPECT_EQ(l.GetText(), L"plain");
    rm->Reset();
}

// The trace sink is a free function without an object to write to, so the lines live in one static
// list shared by every TraceCapture. Two captures alive at once would mix their lines, and the
// first to end would switch off the other.
std::vector<std::string>& BuilderTraces() {
    static std::vector<std::string> lines;
    return lines;
}
// Copies the text, so the caller's buffer need not outlive the call.
void RecordBuilderTrace(const char* line) { BuilderTraces().emplace_back(line); }

// Collects the toolkit's trace lines while it lives.
struct TraceCapture {
    TraceCapture() {
        BuilderTraces().clear();
        SetTraceSink(&RecordBuilderTrace);
    }
    // Sets the sink to null and does not restore an earlier one, so captures must not be nested.
    ~TraceCapture() { SetTraceSink(nullptr); }
    const std::vector<std::string>& lines() const { return BuilderTraces(); }
};

TEST_F(BuilderTest, TypedLookupGivesTheControlOnlyAsAClassItIs) {
    tktest::RecordingWnd w(LR"(<Window size="100,100"><VerticalLayout name="root">
        <Button name="b"/><CheckBox name="c"/><Slider name="s"/><Label name="l"/></VerticalLayout></Window>)");
    ASSERT_NE(w.Create(nullptr, L"w", WS_POPUP, 0), nullptr);
    CPaintManagerUI& pm = w.GetPaintManager();
    TraceCapture trace;
    // The class itself and each of its bases find it.
    EXPECT_EQ(pm.FindControlAs<CButtonUI>(L"b"), pm.FindControl(L"b"));
    EXPECT_EQ(pm.FindControlAs<CLabelUI>(L"b"), pm.FindControl(L"b"));
    EXPECT_EQ(pm.FindControlAs<COptionUI>(L"c"), pm.FindControl(L"c"));
    EXPECT_EQ(pm.FindControlAs<CButtonUI>(L"c"), pm.FindControl(L"c"));
    EXPECT_EQ(pm.FindControlAs<CProgressUI>(L"s"), pm.FindControl(L"s"));
    EXPECT_EQ(pm.FindControlAs<CContainerUI>(std::wstring(L"root")), pm.FindControl(L"root"));
    EXPECT_EQ(pm.FindControlAs<CControlUI>(L"l"), pm.FindControl(L"l"));
    EXPECT_TRUE(trace.lines().empty());
    // A missing name is no mistake of the layout: null, nothing logged.
    EXPECT_EQ(pm.FindControlAs<CButtonUI>(L"nothing"), nullptr);
    EXPECT_EQ(pm.FindControlAs<CButtonUI>(static_cast<LPCTSTR>(nullptr)), nullptr);
    EXPECT_TRUE(trace.lines().empty());
    // Another class under the name: null, and the mismatch is logged.
    const std::pair<const wchar_t*, std::function<void*()>> wrong[] = {
        {L"l", [&] { return pm.FindControlAs<CButtonUI>(L"l"); }},
        {L"b", [&] { return pm.FindControlAs<COptionUI>(L"b"); }},
        {L"c", [&] { return pm.FindControlAs<CSliderUI>(L"c"); }},
        {L"root", [&] { return pm.FindControlAs<CHorizontalLayoutUI>(L"root"); }},
    };
    // The class is a template argument fixed at compile time, so each case carries its lookup as a
    // lambda that the loop can call.
    for (auto& [name, find] : wrong) {
        SCOPED_TRACE(QString::fromWCharArray(name).toStdString());
        // Emptying the list on every round makes the count of one below belong to this lookup
        // alone. The line must also contain the control's name, so that the mistake can be found
        // in the layout.
        BuilderTraces().clear();
        EXPECT_EQ(find(), nullptr);
        ASSERT_EQ(trace.lines().size(), 1u);
        EXPECT_NE(trace.lines()[0].find(QString::fromWCharArray(name).toStdString()), std::string::npos);
    }
    w.DestroyWindow();
}

// ---- Layout numbers ----

std::string NameValue(const wchar_t* name, const wchar_t* value) {
    return QString::fromWCharArray(name).toStdString() + "=" + QString::fromWCharArray(value).toStdString();
}

// Layout numbers run from -100000 to 100000, both ends included. The cases try values at the ends,
// one step past them, and near the end of int. One number outside the range refuses the whole
// attribute, as with the third edge of "0,0,100001,10".
TEST(LayoutNumberTest, NumbersPastTheLayoutRangeAreRefusedAndChangeNothing) {
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        bool taken;
    };
    const Case cases[] = {
        {L"pos", L"-100000,-100000,100000,100000", true},
        {L"pos", L"0,0,100001,10", false},
        {L"pos", L"-100001,0,10,10", false},
        {L"pos", L"0,0,2147483647,10", false},
        {L"padding", L"100000", true},
        {L"padding", L"100001", false},
        {L"padding", L"0,0,0,-100001", false},
        {L"inset", L"-100000,0,0,100000", true},
        {L"inset", L"2147483647,0,0,0", false},
        {L"childpadding", L"100000", true},
        {L"childpadding", L"-100000", true},
        {L"childpadding", L"100001", false},
        {L"childpadding", L"-2147483647", false},
        {L"width", L"100000", true},
        {L"width", L"100001", false},
        {L"height", L"2147483647", false},
        {L"minwidth", L"100001", false},
        {L"maxwidth", L"100000", true},
        {L"maxheight", L"100001", false},
        {L"minheight", L"100001", false},
        {L"bordersize", L"100001", false},
        {L"borderround", L"100000,100000", true},
        {L"borderround", L"100001,0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NameValue(c.name, c.value));
        CVerticalLayoutUI box;
        std::wstring before;
        ASSERT_TRUE(box.GetAttribute(c.name, before));
        EXPECT_EQ(box.SetAttribute(c.name, c.value), c.taken);
        std::wstring after;
        ASSERT_TRUE(box.GetAttribute(c.name, after));
        // A taken value is recognised by the changed read-back, so a case added here as taken must
        // use a value that differs from the attribute's default.
        if (c.taken) {
            EXPECT_NE(after, before);
        } else {
            EXPECT_EQ(after, before);
        }
    }
}

TEST(LayoutNumberTest, SettersCalledWithNumbersPastTheRangeChangeNothing) {
    CVerticalLayoutUI box;
    box.SetFloatPos(RECT{1, 2, 3, 4});
    box.SetPadding(RECT{1, 1, 1, 1});
    box.SetInset(RECT{2, 2, 2, 2});
    box.SetChildPadding(3);
    box.SetFixedWidth(40);
    box.SetMaxHeight(50);
    // Two edges of this rectangle are within the range and two are not. The float position must
    // stay 1, 2, 3, 4 as a whole: the setter neither clamps the bad edges nor stores the good
    // ones.
    box.SetFloatPos(RECT{INT_MIN, 0, INT_MAX, 0});
    box.SetPadding(RECT{0, 0, 0, 100001});
    box.SetInset(RECT{-100001, 0, 0, 0});
    box.SetChildPadding(INT_MIN);
    box.SetFixedWidth(100001);
    box.SetMaxHeight(INT_MAX);
    EXPECT_EQ(box.GetFloatPos(), (RECT{1, 2, 3, 4}));
    EXPECT_EQ(box.GetPadding(), (RECT{1, 1, 1, 1}));
    EXPECT_EQ(box.GetInset(), (RECT{2, 2, 2, 2}));
    EXPECT_EQ(box.GetChildPadding(), 3);
    EXPECT_EQ(box.GetFixedWidth(), 40);
    EXPECT_EQ(box.GetMaxHeight(), 50);
}

TEST_F(BuilderTest, TheLargestLayoutNumbersLayOutAtThreeHundredPercent) {
    // Every number at the end of its range, at the largest screen scale: the sums stay
    // inside int (the sanitizer build checks every step) and land where they should.
    tktest::RecordingWnd w(LR"(<Window size="200,100">
        <VerticalLayout inset="100000,-100000,0,0" childpadding="100000">
          <Control name="a" height="100000" padding="0,100000,0,100000" maxheight="100000"/>
          <Control name="b" height="100000" maxheight="100000"/>
          <Container name="box" height="100000" maxheight="100000">
            <Control name="f" float="true" pos="-100000,-100000,100000,100000"/>
          </Container>
        </VerticalLayout></Window>)");
    ASSERT_NE(w.Create(nullptr, L"w", WS_POPUP, 0), nullptr);
    CPaintManagerUI& pm = w.GetPaintManager();
    pm.SetDPI(288);
    ASSERT_EQ(pm.GetDPIObj()->GetScale(), 300);
    pm.UpdateLayout();
    // The inset leaves no width (left 300000 past the right edge) and starts 300000 up.
    EXPECT_EQ(w.Find(L"a")->GetPos().top, -300000 + 300000);
    EXPECT_EQ(w.Find(L"a")->GetPos().bottom, 300000);
    // At 300 % every 100000 becomes 300000. Below a's bottom edge at 300000 come its bottom
    // padding and the gap, which puts b at 900000; b's height and another gap put box at 1500000.
    EXPECT_EQ(w.Find(L"b")->GetPos().top, 300000 + 300000 + 300000);
    EXPECT_EQ(w.Find(L"box")->GetPos().top, 900000 + 300000 + 300000);
    const RECT& box = w.Find(L"box")->GetPos();
    // A floating child is placed from its container's top left corner, and the negative edges
    // reach out above and to the left of it.
    EXPECT_EQ(w.Find(L"f")->GetPos(), (RECT{box.left - 300000, box.top - 300000, box.left + 300000, box.top + 300000}));
    w.DestroyWindow();
}

TEST_F(BuilderTest, AVeryLongColumnKeepsItsChildrenInOrderFarDown) {
    // Each child takes 1,200,000 pixels at 300 %: about 1,800 of them pass the int range.
    std::wstring layout = LR"(<Window size="100,100"><VerticalLayout childpadding="100000">)";
    // The count must be large enough for the column to outgrow int. One child advances the column
    // by 150000 + 300000 + 150000 pixels plus a gap of 300000, which is 900000; 2500 of them come
    // to 2250000000, against an INT_MAX of 2147483647.
    constexpr int kChildren = 2500;
    for (int i = 0; i < kChildren; ++i) {
        layout += L"<Control name=\"c" + std::to_wstring(i) +
                  L"\" height=\"100000\" maxheight=\"100000\" padding=\"0,50000,0,50000\"/>";
    }
    layout += L"</VerticalLayout></Window>";
    tktest::RecordingWnd w(layout);
    ASSERT_NE(w.Create(nullptr, L"w", WS_POPUP, 0), nullptr);
    w.GetPaintManager().SetDPI(288);
    w.GetPaintManager().UpdateLayout();
    int previous = INT_MIN;
    for (int i = 0; i < kChildren; ++i) {
        const RECT& rc = w.Find((L"c" + std::to_wstring(i)).c_str())->GetPos();
        // Equal tops are allowed, since children past the int range can no longer be told apart by
        // position. A sum that wrapped around would turn negative and fail here.
        ASSERT_GE(rc.top, previous) << "child " << i;
        ASSERT_GE(rc.bottom, rc.top) << "child " << i;
        previous = rc.top;
    }
    // The padding, height and bottom padding of c0, then the gap, then c1's own top padding.
    EXPECT_EQ(w.Find(L"c1")->GetPos().top, 150000 + 300000 + 150000 + 300000 + 150000);
    w.DestroyWindow();
}

// ---- Window and Font elements ----

TEST_F(BuilderTest, WindowAttributesComeFromTheirTableWholeOrNotAtAll) {
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        bool taken;
        // Left null in the refused cases; the loop calls it for taken ones alone.
        std::function<bool(const CPaintManagerUI&)> shows;  // what a taken value sets
    };
    const Case cases[] = {
        {L"size", L"320,170", true, [](auto& pm) { return pm.GetInitSize() == SIZE{320, 170}; }},
        {L"SIZE", L"1,2", true, [](auto& pm) { return pm.GetInitSize() == SIZE{1, 2}; }},
        {L"size", L"320", false, nullptr},
        {L"size", L"320,170,1", false, nullptr},
        {L"size", L"-1,170", false, nullptr},
        {L"size", L"100001,170", false, nullptr},
        {L"caption", L"0,0,0,40", true, [](auto& pm) { return pm.GetCaptionRect() == RECT{0, 0, 0, 40}; }},
        {L"caption", L"0,0,0,x", false, nullptr},
        {L"sizebox", L"4,4,4,4", true, [](auto& pm) { return pm.GetSizeBox() == RECT{4, 4, 4, 4}; }},
        {L"sizebox", L"0,0,0,2147483647", false, nullptr},
        {L"roundcorner", L"3,3", true, [](auto& pm) { return pm.GetRoundCorner() == SIZE{3, 3}; }},
        {L"mininfo", L"100,50", true, [](auto& pm) { return pm.GetMinInfo() == SIZE{100, 50}; }},
        {L"mininfo", L"100,", false, nullptr},
        {L"maxinfo", L"800,600", true, [](auto& pm) { return pm.GetMaxInfo() == SIZE{800, 600}; }},
        {L"defaultfontcolor", L"#FF112233", true,
         [](auto& pm) { return pm.GetDefaultFontColor() == 0xFF112233u; }},
        {L"disabledfontcolor", L"#123", false, nullptr},
        {L"showdirty", L"true", false, nullptr},
        {L"", L"", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NameValue(c.name, c.value));
        // Each case gets its own manager, so a refused value is compared with untouched defaults
        // and not with what an earlier case set.
        CPaintManagerUI pm;
        TraceCapture trace;
        EXPECT_EQ(CDialogBuilder::SetWindowAttribute(pm, c.name, c.value), c.taken);
        if (c.taken) {
            EXPECT_TRUE(c.shows(pm));
            EXPECT_TRUE(trace.lines().empty());
        } else {
            // A refusal leaves one trace line and a manager whose values equal those of a new one,
            // even when the first numbers of the value were good, as in "320,170,1".
            EXPECT_EQ(trace.lines().size(), 1u);
            CPaintManagerUI fresh;
            EXPECT_EQ(pm.GetInitSize(), fresh.GetInitSize());
            EXPECT_EQ(pm.GetCaptionRect(), fresh.GetCaptionRect());
            EXPECT_EQ(pm.GetSizeBox(), fresh.GetSizeBox());
            EXPECT_EQ(pm.GetMinInfo(), fresh.GetMinInfo());
            EXPECT_EQ(pm.GetDefaultDisabledColor(), fresh.GetDefaultDisabledColor());
        }
    }
}

TEST_F(BuilderTest, AWindowElementAppliesTheAttributesItCanAndLogsTheOthers) {
    CPaintManagerUI pm;
    TraceCapture trace;
    CDialogBuilder builder;
    // The bad entries stand between good ones, and caption still applies after mininfo was
    // refused; the tree is built all the same. With no parent given, the test owns the root, and
    // since it is declared after pm it is freed before it.
    std::unique_ptr<CControlUI> root(builder.Create(
        LR"(<Window size="320,170" layered="true" mininfo="1,2,3" caption="0,0,0,40"><Control/></Window>)", nullptr,
        nullptr, &pm));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(pm.GetInitSize(), (SIZE{320, 170}));
    EXPECT_EQ(pm.GetCaptionRect(), (RECT{0, 0, 0, 40}));
    EXPECT_EQ(pm.GetMinInfo(), (SIZE{0, 0}));
    EXPECT_EQ(trace.lines().size(), 2u);  // layered, mininfo
}

// Unlike a Window element, a Font is refused altogether when a single attribute is bad, even if
// the ones before it were good. Sizes from 1 to 1000 are taken, which leaves 0 free to mark a
// refused case in the table.
TEST_F(BuilderTest, AFontIsTakenWholeOrNotAtAll) {
    using Attributes = std::vector<std::pair<std::wstring, std::wstring>>;
    struct Case {
        const char* what;
        Attributes attributes;
        int size;  // of font 2 once taken; 0: refused
    };
    const Case cases[] = {
        {"every attribute", {{L"id", L"2"}, {L"name", L"Sans"}, {L"size", L"16"}, {L"bold", L"true"},
                             {L"underline", L"false"}, {L"italic", L"true"}, {L"default", L"true"}}, 16},
        {"names in any case", {{L"ID", L"2"}, {L"Size", L"15"}, {L"NAME", L"Sans"}}, 15},
        {"the largest size", {{L"id", L"2"}, {L"size", L"1000"}}, 1000},
        {"no size: the default size", {{L"id", L"2"}}, 12},
        {"no id", {{L"size", L"16"}}, 0},
        {"a negative id", {{L"id", L"-1"}, {L"size", L"16"}}, 0},
        {"size 0", {{L"id", L"2"}, {L"size", L"0"}}, 0},
        {"too large a size", {{L"id", L"2"}, {L"size", L"1001"}}, 0},
        {"a size past int", {{L"id", L"2"}, {L"size", L"99999999999"}}, 0},
        {"a bad flag", {{L"id", L"2"}, {L"bold", L"yes"}}, 0},
        {"an unknown attribute after good ones", {{L"id", L"2"}, {L"size", L"16"}, {L"weight", L"700"}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPaintManagerUI pm;
        TraceCapture trace;
        EXPECT_EQ(CDialogBuilder::AddFont(pm, c.attributes), c.size != 0);
        const TFontInfo* info = pm.GetFontInfo(2);
        if (c.size != 0) {
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->iSize, c.size);
            EXPECT_TRUE(trace.lines().empty());
        } else {
            EXPECT_EQ(info, nullptr) << "nothing reached the font table";
            EXPECT_EQ(trace.lines().size(), 1u);
        }
    }
    // The full case set everything it names.
    CPaintManagerUI pm;
    // Relies on the first case being the one with all attributes; keep it at the front when adding
    // others.
    ASSERT_TRUE(CDialogBuilder::AddFont(pm, cases[0].attributes));
    const TFontInfo* info = pm.GetFontInfo(2);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->sFontName, L"Sans");
    EXPECT_TRUE(info->bBold);
    EXPECT_FALSE(info->bUnderline);
    EXPECT_TRUE(info->bItalic);
    EXPECT_EQ(pm.GetFontInfo(-1), info) << "the default font";
}

// ---- Children a container does not take ----

// A container that counts its live instances, so a test sees what was freed.
class Tracked : public CContainerUI {
public:
    Tracked() { ++live; }
    ~Tracked() override { --live; }
    // Set to 0 by a test before it builds anything. Once its trees are gone, a value above 0 means
    // a leaked control, and one below 0 a control destroyed twice.
    static int live;
};
int Tracked::live = 0;

class TrackedCallback : public IDialogBuilderCallback {
public:
    CControlUI* CreateControl(LPCTSTR cls) override { return NameIs(cls, L"Tracked") ? new Tracked : nullptr; }
};

// The refused child takes its descendants with it, while its siblings stay. In the first layout
// the outer Tracked goes with the Tracked and the Label inside it, and the list element remains,
// so one child is kept.
TEST_F(BuilderTest, AChildItsContainerRefusesGoesWithItsSubtree) {
    struct Case {
        const char* what;
        const wchar_t* layout;
        int kept;  // children the root holds
    };
    const Case cases[] = {
        {"a combo takes only list items",
         LR"(<Combo><Tracked name="t"><Tracked/><Label name="in_t"/></Tracked><ListLabelElement/></Combo>)", 1},
        {"a list takes one header",
         LR"(<List><ListHeader/><ListHeader><Tracked/></ListHeader><ListLabelElement/></List>)", 2},
        {"deeper down", LR"(<VerticalLayout><Combo><Tracked><Tracked/></Tracked></Combo><Tracked/></VerticalLayout>)",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tracked::live = 0;
        TrackedCallback cb;
        TraceCapture trace;
        CDialogBuilder builder;
        std::unique_ptr<CControlUI> root(builder.Create(c.layout, nullptr, &cb));
        ASSERT_NE(root, nullptr);
        auto* container = dynamic_cast<CContainerUI*>(root.get());
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->GetCount(), c.kept);
        int dropped = 0;
        // Counts lines, not controls: a refused subtree is logged once however many controls it
        // holds.
        for (const std::string& line : trace.lines()) dropped += line.find("dropped") != std::string::npos;
        EXPECT_EQ(dropped, 1);
        // Freeing the kept tree first lets the count cover both halves. In the last layout one
        // Tracked is still alive in the tree until this line.
        root.reset();
        EXPECT_EQ(Tracked::live, 0) << "every control built was freed";
    }
}

TEST_F(BuilderTest, APanelItsParentRefusesIsFreedAndNotReturned) {
    tktest::RecordingWnd w(LR"(<Window size="200,200"><VerticalLayout>
        <Combo name="combo"/><Label name="label"/></VerticalLayout></Window>)");
    ASSERT_NE(w.Create(nullptr, L"w", WS_POPUP, 0), nullptr);
    CPaintManagerUI& pm = w.GetPaintManager();
    TrackedCallback cb;
    for (const wchar_t* parent : {L"combo", L"label"}) {
        SCOPED_TRACE(QString::fromWCharArray(parent).toStdString());
        Tracked::live = 0;
        CDialogBuilder builder;
        // The layout itself is sound; it is the parent that turns the panel down. Create must then
        // free both Tracked controls before it returns null, as the caller has no pointer left to
        // free them with.
        EXPECT_EQ(builder.Create(LR"(<Tracked name="panel"><Tracked/></Tracked>)", nullptr, &cb, &pm,
                                 pm.FindControl(parent)),
                  nullptr);
        EXPECT_FALSE(builder.GetLastErrorMessage().empty());
        EXPECT_EQ(Tracked::live, 0);
        // The name must be gone from the manager too, or a later lookup would hand out a freed
        // control.
        EXPECT_EQ(pm.FindControl(L"panel"), nullptr);
    }
    w.DestroyWindow();
}

TEST_F(BuilderTest, TabLayoutShowsOneChildAndReportsTheChange) {
    tktest::RecordingWnd w(LR"(<Window size="100,100"><TabLayout name="tabs" selectedid="1">
        <Label name="t0"/><Label name="t1"/><Label name="t2"/></TabLayout></Window>)");
    ASSERT_NE(w.Create(nullptr, L"w", WS_POPUP, 0), nullptr);
    auto* tabs = static_cast<CTabLayoutUI*>(w.Find(L"tabs"));
    ASSERT_NE(tabs, nullptr);
    // Tab indexes start at 0, so selectedid="1" shows t1.
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_FALSE(w.Find(L"t0")->IsVisible());
    EXPECT_TRUE(w.Find(L"t1")->IsVisible());
    EXPECT_TRUE(tabs->SelectItem(2));
    EXPECT_TRUE(w.Find(L"t2")->IsVisible());
    EXPECT_FALSE(w.Find(L"t1")->IsVisible());
    // One note, sent by the SelectItem call: the initial selection from the layout is not reported
    // as a change.
    EXPECT_EQ(w.NotesOf(L"tabselect"), std::vector<std::wstring>{L"tabs"});
    // With three tabs the last index is 2, so 3 is refused.
    EXPECT_FALSE(tabs->SelectItem(3));
    w.DestroyWindow();
}

TEST_F(BuilderTest, AMissingWindowLayoutShowsTheErrorBoxAndEndsTheProgram) {
    // The threadsafe style runs the test binary afresh for the child process. A plain fork would
    // carry over just the calling thread, which is unreliable in a program that may have started
    // others.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, so the handler set there does not affect the other
    // tests. The program must end by itself with code 1; returning normally from Create fails the
    // test.
    EXPECT_EXIT(
        {
            CPaintManagerUI::SetErrorBoxHandler([](const std::wstring& text) {
                // EXPECT_EXIT matches its pattern against the child's stderr, so the handler
                // writes the box's text there, as UTF-8, in place of a box that would wait for a
                // user.
                std::fputs(QString::fromStdWString(text).toUtf8().constData(), stderr);
                std::fputs("\n", stderr);
            });
            tktest::RecordingWnd w(L"XML_NOPE");
            w.Create(nullptr, L"w", WS_POPUP, 0);
        },
        ::testing::ExitedWithCode(1), "加载资源文件失败：XML_NOPE");
}

}  // namespace
