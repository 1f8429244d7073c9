// The layout builder and the attribute tables: tags, attributes, defaults, custom tags,
// bad input refused with nothing half-applied, and layout sizes at a screen scale.
#include <gtest/gtest.h>

#include "tests/toolkit/toolkit_test_util.h"

using namespace DuiLib;

namespace {

class BuilderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tktest::EnsureApp(); }
};

TEST(MulDivTest, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(MulDiv(77, 100, 96), 80);
    EXPECT_EQ(MulDiv(96, 100, 96), 100);
    EXPECT_EQ(MulDiv(144, 100, 96), 150);
    EXPECT_EQ(MulDiv(192, 100, 96), 200);
    EXPECT_EQ(MulDiv(288, 100, 96), 300);
    EXPECT_EQ(MulDiv(3, 1, 2), 2);
    EXPECT_EQ(MulDiv(-3, 1, 2), -2);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST(DpiTest, ScaleFollowsTheDpi) {
    CDPI dpi;
    EXPECT_EQ(dpi.GetScale(), 100);
    dpi.SetScale(144);
    EXPECT_EQ(dpi.GetScale(), 150);
    EXPECT_EQ(dpi.Scale(101), 152);  // 151.5 rounds up
    EXPECT_EQ(dpi.Scale(RECT{2, 4, 6, 8}), (RECT{3, 6, 9, 12}));
    dpi.SetScale(77);
    EXPECT_EQ(dpi.GetScale(), 80);
    dpi.SetScale(0);
    EXPECT_EQ(dpi.GetScale(), 100);
}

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
    EXPECT_EQ(b.GetName(), L"ok");
    EXPECT_EQ(b.GetFixedWidth(), 80);
    EXPECT_EQ(b.GetCursor(), IDC_HAND);
}

TEST(AttributeTest, UnknownNamesAndBadValuesAreRefusedAndChangeNothing) {
    CLabelUI l;
    ASSERT_TRUE(l.SetAttribute(L"width", L"40"));
    ASSERT_TRUE(l.SetAttribute(L"padding", L"1,1,1,1"));
    ASSERT_TRUE(l.SetAttribute(L"align", L"center"));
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
        EXPECT_FALSE(l.ApplyAttributeList(list));
        EXPECT_EQ(l.GetFixedWidth(), 0);
        EXPECT_EQ(l.GetFixedHeight(), 0);
    }
    // A well-formed list applies every entry it can and reports the one it refused.
    CLabelUI l;
    EXPECT_TRUE(l.ApplyAttributeList(LR"( width="40" textcolor='#FF00FF00' )"));
    EXPECT_EQ(l.GetFixedWidth(), 40);
    EXPECT_FALSE(l.ApplyAttributeList(LR"(height="30" width="x")"));
    EXPECT_EQ(l.GetFixedHeight(), 30);
    EXPECT_EQ(l.GetFixedWidth(), 40);
}

// The bar's filled part, as painted.
struct ProgressProbe : CProgressUI {
    using CProgressUI::GetFillRect;
};

TEST(ProgressTest, ANarrowedRangeKeepsTheValueInsideAndTheFillInsideTheBar) {
    ProgressProbe p;
    p.SetPos(RECT{0, 0, 200, 10}, false);
    p.SetValue(80);
    EXPECT_EQ(p.GetFillRect(), (RECT{0, 0, 160, 10}));
    p.SetMaxValue(50);
    EXPECT_EQ(p.GetValue(), 50);
    EXPECT_EQ(p.GetFillRect(), (RECT{0, 0, 200, 10}));
    p.SetMinValue(60);  // min above max: no range, nothing filled
    EXPECT_EQ(p.GetFillRect().right, 0);
    p.SetMaxValue(100);
    EXPECT_EQ(p.GetValue(), 60);
    EXPECT_EQ(p.GetFillRect(), (RECT{0, 0, 0, 10}));
    p.SetValue(250);
    EXPECT_EQ(p.GetValue(), 100);
    p.SetValue(-5);
    EXPECT_EQ(p.GetValue(), 60);
}

// A custom tag the window creates itself.
class Meter : public CControlUI {
public:
    Meter() {
        RegisterAttribute(L"level", [this] { return std::to_wstring(level); }, IntSetter([this](int v) { level = v; }));
    }
    LPCTSTR GetClass() const override { return L"MeterUI"; }
    int level = 0;
};

class MeterCallback : public IDialogBuilderCallback {
public:
    CControlUI* CreateControl(LPCTSTR cls) override {
        asked.push_back(cls);
        return NameIs(cls, L"Meter") ? new Meter : nullptr;
    }
    std::vector<std::wstring> asked;
};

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
    EXPECT_EQ(cb.asked, (std::vector<std::wstring>{L"Meter", L"Gadget"}));
    delete root;
}

TEST_F(BuilderTest, BrokenOrEmptyLayoutsGiveNoTree) {
    CDialogBuilder builder;
    EXPECT_EQ(builder.Create(L"<Window><VerticalLayout></Window>"), nullptr);
    EXPECT_FALSE(builder.GetLastErrorMessage().empty());
    EXPECT_EQ(builder.Create(L"<Window size=\"10,10\"/>"), nullptr);
    EXPECT_EQ(builder.Create(L"XML_NO_SUCH_LAYOUT"), nullptr);
}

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
    EXPECT_EQ(pm.FindControl(L"a")->GetPos(), (RECT{6, 4, 46, 96}));
    EXPECT_EQ(pm.FindControl(L"rest")->GetPos(), (RECT{46, 4, 196, 96}));
    EXPECT_EQ(pm.FindControl(L"f")->GetPos(), (RECT{10, 20, 30, 40}));
    EXPECT_EQ(pm.GetFont(0).pixelSize(), 12);

    pm.SetDPI(144);
    EXPECT_EQ(pm.GetDPIObj()->GetScale(), 150);
    EXPECT_EQ(pm.GetClientSize(), (SIZE{300, 150}));
    pm.UpdateLayout();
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
    rm->Reset();
    ASSERT_TRUE(rm->LoadLanguage(LR"(<L><Text id="${tips}" value="提示"/></L>)", L"cn_zh"));
    ASSERT_TRUE(rm->LoadLanguage(LR"(<L><Text id="${tips}" value="Notice"/></L>)", L"en"));
    CLabelUI l;
    l.SetText(L"${tips}");
    EXPECT_EQ(l.GetText(), L"Notice");
    rm->SetLanguage(L"CN_ZH");
    EXPECT_EQ(l.GetText(), L"提示");
    EXPECT_EQ(l.GetRawText(), L"${tips}");
    l.SetText(L"plain");
    EXPECT_EQ(l.GetText(), L"plain");
    rm->Reset();
}

std::vector<std::string>& BuilderTraces() {
    static std::vector<std::string> lines;
    return lines;
}
void RecordBuilderTrace(const char* line) { BuilderTraces().emplace_back(line); }

// Collects the toolkit's trace lines while it lives.
struct TraceCapture {
    TraceCapture() {
        BuilderTraces().clear();
        SetTraceSink(&RecordBuilderTrace);
    }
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
    for (auto& [name, find] : wrong) {
        SCOPED_TRACE(QString::fromWCharArray(name).toStdString());
        BuilderTraces().clear();
        EXPECT_EQ(find(), nullptr);
        ASSERT_EQ(trace.lines().size(), 1u);
        EXPECT_NE(trace.lines()[0].find(QString::fromWCharArray(name).toStdString()), std::string::npos);
    }
    w.DestroyWindow();
}

TEST_F(BuilderTest, TabLayoutShowsOneChildAndReportsTheChange) {
    tktest::RecordingWnd w(LR"(<Window size="100,100"><TabLayout name="tabs" selectedid="1">
        <Label name="t0"/><Label name="t1"/><Label name="t2"/></TabLayout></Window>)");
    ASSERT_NE(w.Create(nullptr, L"w", WS_POPUP, 0), nullptr);
    auto* tabs = static_cast<CTabLayoutUI*>(w.Find(L"tabs"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_FALSE(w.Find(L"t0")->IsVisible());
    EXPECT_TRUE(w.Find(L"t1")->IsVisible());
    EXPECT_TRUE(tabs->SelectItem(2));
    EXPECT_TRUE(w.Find(L"t2")->IsVisible());
    EXPECT_FALSE(w.Find(L"t1")->IsVisible());
    EXPECT_EQ(w.NotesOf(L"tabselect"), std::vector<std::wstring>{L"tabs"});
    EXPECT_FALSE(tabs->SelectItem(3));
    w.DestroyWindow();
}

TEST_F(BuilderTest, AMissingWindowLayoutShowsTheErrorBoxAndEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CPaintManagerUI::SetErrorBoxHandler([](const std::wstring& text) {
                std::fputs(QString::fromStdWString(text).toUtf8().constData(), stderr);
                std::fputs("\n", stderr);
            });
            tktest::RecordingWnd w(L"XML_NOPE");
            w.Create(nullptr, L"w", WS_POPUP, 0);
        },
        ::testing::ExitedWithCode(1), "加载资源文件失败：XML_NOPE");
}

}  // namespace
