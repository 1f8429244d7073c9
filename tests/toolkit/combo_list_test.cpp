// Combo boxes and lists through real input: the drop-down opened by a click, an item
// chosen in it, hidden items, SelectItem, closing by Escape and by a click elsewhere; list
// rows clicked, activated and walked with the arrow keys.
#include <gtest/gtest.h>

#include "tests/toolkit/inputs_test_util.h"
#include "toolkit/combo_ui.h"
#include "toolkit/list_ui.h"

using namespace DuiLib;
using tktest::RecordingWnd;

namespace {

const wchar_t* kLayout = LR"(<?xml version="1.0" encoding="utf-8"?>
<Window size="300,320">
  <Font id="0" name="Sans" size="12" default="true"/>
  <VerticalLayout name="root" inset="10,10,10,10" childpadding="10">
    <Combo name="combo" height="24" width="150" itemselectedbkcolor="#FF3399FF">
      <ListLabelElement name="source_opt" text="Optical" height="20"/>
      <ListLabelElement name="source_coax" text="Coax" height="20"/>
      <ListLabelElement name="source_aux" text="Aux" height="20" visible="false"/>
      <ListLabelElement name="source_hi" text="High" height="20"/>
    </Combo>
    <Button name="other" height="24" text="other"/>
    <List name="listview" height="120">
      <ListHeader name="list_header" height="20">
        <ListHeaderItem text="Scene"/>
      </ListHeader>
      <ListContainerElement name="listitem0" height="25"><Text name="value" text="one"/></ListContainerElement>
      <ListContainerElement name="listitem1" height="25"><Text name="value" text="two"/></ListContainerElement>
      <ListContainerElement name="listitem2" height="25"><Text name="value" text="three"/></ListContainerElement>
    </List>
  </VerticalLayout>
</Window>)";

class ComboListTest : public tktest::InputWindowTest {
protected:
    void SetUp() override {
        w = Open(kLayout, 100, 100, true);
        combo = static_cast<CComboUI*>(w->Find(L"combo"));
        list = static_cast<CListUI*>(w->Find(L"listview"));
        ASSERT_NE(combo, nullptr);
        ASSERT_NE(list, nullptr);
    }
    void TearDown() override {
        if (combo) combo->CloseDropDown();
        tktest::InputWindowTest::TearDown();
    }
    QWidget* Popup() {
        CComboWnd* drop = combo->GetDropWindow();
        return drop ? tktest::WidgetOf(drop->GetHWND()) : nullptr;
    }
    void OpenDropDown() {
        tktest::ClickControl(w->GetHWND(), combo);
        ASSERT_NE(Popup(), nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Popup()));
    }
    std::vector<WPARAM> SelectParams() {
        std::vector<WPARAM> out;
        for (auto& n : w->notes)
            if (n.type == L"itemselect") out.push_back(n.wParam);
        return out;
    }

    RecordingWnd* w = nullptr;
    CComboUI* combo = nullptr;
    CListUI* list = nullptr;
};

TEST_F(ComboListTest, ItemChosenWithTheMouseInTheDropDown) {
    EXPECT_EQ(combo->GetCurSel(), -1);
    OpenDropDown();
    EXPECT_EQ(w->NotesOf(L"dropdown"), std::vector<std::wstring>{L"combo"});
    // The drop-down lies below the combo and offers the three shown items.
    RECT comboRc = combo->GetPos();
    QPoint below = tktest::WidgetOf(w->GetHWND())->mapToGlobal(QPoint(comboRc.left, comboRc.bottom));
    EXPECT_EQ(Popup()->pos(), below);
    EXPECT_EQ(Popup()->width(), 150);
    CPopupBodyUI* body = combo->GetDropWindow()->GetBody();
    ASSERT_EQ(body->Items().size(), 3u);
    EXPECT_EQ(Popup()->height(), 3 * 20 + 2);

    CControlUI* coax = w->Find(L"source_coax");
    tktest::ClickAt(combo->GetDropWindow()->GetHWND(), tktest::Center(coax));
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(combo->GetText(), L"Coax");
    EXPECT_EQ(w->NotesOf(L"itemselect"), std::vector<std::wstring>{L"combo"});
    EXPECT_EQ(SelectParams(), std::vector<WPARAM>{1});
    EXPECT_EQ(combo->GetDropWindow(), nullptr);

    // The hidden item keeps its index: the item after it is 3.
    OpenDropDown();
    tktest::ClickAt(combo->GetDropWindow()->GetHWND(), tktest::Center(w->Find(L"source_hi")));
    EXPECT_EQ(combo->GetCurSel(), 3);
    EXPECT_EQ(SelectParams(), (std::vector<WPARAM>{1, 3}));
    // Choosing the selected item again sends nothing.
    OpenDropDown();
    tktest::ClickAt(combo->GetDropWindow()->GetHWND(), tktest::Center(w->Find(L"source_hi")));
    EXPECT_EQ(SelectParams().size(), 2u);
}

TEST_F(ComboListTest, ArrowKeysAndEnterChooseInTheOpenDropDown) {
    OpenDropDown();
    QWidget* main = tktest::WidgetOf(w->GetHWND());
    // The keys reach the drop-down although the main window keeps the focus.
    QTest::keyClick(main, Qt::Key_Down);
    QTest::keyClick(main, Qt::Key_Down);
    EXPECT_EQ(combo->GetDropWindow()->GetBody()->GetHotItem(), w->Find(L"source_coax"));
    QTest::keyClick(main, Qt::Key_Down);  // over the hidden item
    EXPECT_EQ(combo->GetDropWindow()->GetBody()->GetHotItem(), w->Find(L"source_hi"));
    QTest::keyClick(main, Qt::Key_Return);
    EXPECT_EQ(combo->GetDropWindow(), nullptr);
    EXPECT_EQ(combo->GetCurSel(), 3);
    EXPECT_EQ(SelectParams(), std::vector<WPARAM>{3});
    // Opened again, the chosen item is the hot one; Up wraps to it from the first.
    OpenDropDown();
    EXPECT_EQ(combo->GetDropWindow()->GetBody()->GetHotItem(), w->Find(L"source_hi"));
    QTest::keyClick(main, Qt::Key_Down);
    EXPECT_EQ(combo->GetDropWindow()->GetBody()->GetHotItem(), w->Find(L"source_opt"));
    QTest::keyClick(main, Qt::Key_Up);
    EXPECT_EQ(combo->GetDropWindow()->GetBody()->GetHotItem(), w->Find(L"source_hi"));
}

TEST_F(ComboListTest, DropBoxSizeSetsTheDropDownsSize) {
    combo->SetDropBoxSize(SIZE{120, 16 * 4});
    OpenDropDown();
    EXPECT_EQ(Popup()->size(), QSize(120, 64));
    combo->CloseDropDown();
    // At 150 % the size is scaled like every layout size.
    w->GetPaintManager().SetDPI(144);
    OpenDropDown();
    EXPECT_EQ(Popup()->size(), QSize(180, 96));
}

TEST_F(ComboListTest, SelectItemNotifiesOnlyAChangeAndRefusesMissingAndDisabledItems) {
    EXPECT_TRUE(combo->SelectItem(0));
    EXPECT_TRUE(combo->SelectItem(0));
    EXPECT_EQ(SelectParams(), std::vector<WPARAM>{0});
    EXPECT_FALSE(combo->SelectItem(4));
    EXPECT_FALSE(combo->SelectItem(-5));
    w->Find(L"source_coax")->SetEnabled(false);
    EXPECT_FALSE(combo->SelectItem(1));
    w->Find(L"source_coax")->SetEnabled(true);
    EXPECT_EQ(combo->GetCurSel(), 0);
    // A hidden item is selected from code (a window shows a stored value whose item the
    // user is not offered at present): the box shows it and the change is reported.
    EXPECT_TRUE(combo->SelectItem(2));
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(combo->GetText(), L"Aux");
    EXPECT_EQ(SelectParams(), (std::vector<WPARAM>{0, 2}));
    // Up and Down on the focused combo step over hidden items.
    combo->SelectItem(1);
    tktest::ClickControl(w->GetHWND(), w->Find(L"other"));
    combo->SetFocus();
    QTest::keyClick(tktest::WidgetOf(w->GetHWND()), Qt::Key_Down);
    EXPECT_EQ(combo->GetCurSel(), 3);
}

TEST_F(ComboListTest, DropDownClosesOnEscapeAndOnAPressElsewhere) {
    combo->SelectItem(0);
    w->notes.clear();
    OpenDropDown();
    QTest::keyClick(Popup(), Qt::Key_Escape);
    EXPECT_EQ(combo->GetDropWindow(), nullptr);
    OpenDropDown();
    tktest::ClickControl(w->GetHWND(), w->Find(L"other"));
    EXPECT_EQ(combo->GetDropWindow(), nullptr);
    EXPECT_EQ(w->NotesOf(L"click"), std::vector<std::wstring>{L"other"});
    // A second click on the combo closes its drop-down and does not reopen it.
    OpenDropDown();
    tktest::ClickControl(w->GetHWND(), combo);
    EXPECT_EQ(combo->GetDropWindow(), nullptr);
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_TRUE(SelectParams().empty());
    // The items are no hit targets of the main window while closed.
    tktest::ClickAt(w->GetHWND(), QPoint(20, 60));
    EXPECT_EQ(w->GetPaintManager().FindControl(POINT{20, 60}), w->Find(L"other"));
}

TEST_F(ComboListTest, DropDownClosesWhenAnotherWindowOfTheProgramIsActivated) {
    combo->SelectItem(0);
    w->notes.clear();
    OpenDropDown();
    // The owner taking the focus back keeps it open.
    w->ShowWindow(true, true);
    QCoreApplication::processEvents();
    ASSERT_NE(combo->GetDropWindow(), nullptr);
    // A window that comes up over it (a message box posted from elsewhere) closes it, so
    // no item can be chosen behind that window's back.
    RecordingWnd* box = Open(LR"(<Window size="120,60"><Control/></Window>)", 500, 300);
    box->ShowWindow(true, true);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return combo->GetDropWindow() == nullptr; }));
    EXPECT_EQ(combo->GetCurSel(), 0);
    EXPECT_TRUE(SelectParams().empty());
}

TEST_F(ComboListTest, ListRowClickSelectsAndDoubleClickActivates) {
    EXPECT_EQ(list->GetCount(), 3);
    ASSERT_NE(list->GetHeader(), nullptr);
    EXPECT_EQ(list->GetHeader()->GetName(), L"list_header");
    EXPECT_EQ(list->GetItemAt(0)->GetName(), L"listitem0");
    auto* row1 = static_cast<CListContainerElementUI*>(list->GetItemAt(1));
    CControlUI* value = row1->FindSubControl(L"value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->GetText(), L"two");
    EXPECT_EQ(w->GetPaintManager().FindSubControlByName(row1, L"value"), value);

    // A click on the row's text selects the row.
    tktest::ClickControl(w->GetHWND(), value);
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_TRUE(row1->IsSelected());
    EXPECT_EQ(w->NotesOf(L"itemselect"), std::vector<std::wstring>{L"listview"});
    EXPECT_EQ(w->NotesOf(L"itemclick"), std::vector<std::wstring>{L"listitem1"});
    EXPECT_EQ(SelectParams(), std::vector<WPARAM>{1});
    // Again: a click but no new selection.
    tktest::ClickControl(w->GetHWND(), value);
    EXPECT_EQ(w->NotesOf(L"itemclick").size(), 2u);
    EXPECT_EQ(SelectParams().size(), 1u);

    // A double click on another row activates it.
    CControlUI* row2 = list->GetItemAt(2);
    QWidget* widget = tktest::WidgetOf(w->GetHWND());
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, tktest::Center(row2));
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_EQ(w->NotesOf(L"itemactivate"), std::vector<std::wstring>{L"listitem2"});
    // Up on the focused row moves the selection; the header counts for nothing.
    list->GetItemAt(2)->SetFocus();
    QTest::keyClick(widget, Qt::Key_Up);
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_TRUE(list->SelectItem(-1));
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_FALSE(row1->IsSelected());
    EXPECT_FALSE(list->SelectItem(3));
}

}  // namespace
