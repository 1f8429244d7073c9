// The scene list and the name entry on the real skin, driven through real input, without a
// device: their layouts, the three modes' texts, the rows' names, the choice of a row, the
// name entry's bounds. (What the operations send is tested against the virtual processor in
// tests/e2e/scene_*_test.cpp.) Pictures of both windows go to this build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

#include "manager/equalizer_manager.h"
#include "manager/message_sink.h"
#include "platform/codepage.h"
#include "tests/device/link_test_support.h"
#include "tests/ui/modal_script.h"
#include "tests/ui/small_wnd_support.h"
#include "toolkit/edit_ui.h"
#include "toolkit/list_ui.h"
#include "toolkit/win_api.h"
#include "ui/dialog_host_ui.h"
#include "ui/scene_wnd.h"

using namespace DuiLib;

namespace {

// The scene list's boxes through its manager: questions answered with answer, notices
// recorded.
class AnsweringSink : public MessageSink {
public:
    Answer MessageBoxWithButtons(HWND, const wchar_t*, const wchar_t* text, const wchar_t* const[3], int) override {
        notices.push_back(text ? text : L"");
        return Answer::First;
    }
    Answer MessageBox(HWND, const wchar_t*, const wchar_t* text) override {
        questions.push_back(text ? text : L"");
        return answer;
    }
    std::vector<std::wstring> notices;
    std::vector<std::wstring> questions;
    Answer answer = Answer::First;
};

// Text as the user enters it: ASCII by keys, anything else as an input method commits it
// (the way Chinese is typed).
class SceneWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        smallwnd::OpenSkin();
        CResourceManager::GetInstance()->SetLanguage(L"en");
        mManager.SetMessageSink(&mSink);
    }
    void TearDown() override {
        for (const wchar_t* cls : {L"MsgWnd", L"NameMsgWnd", L"LoadingWnd"})
            while (WindowImplBase* w = smallwnd::FindWindowOfClass(cls)) w->DestroyWindow();
        testsupport::Pump(10);
    }

    static WindowImplBase* List() { return smallwnd::FindWindowOfClass(L"MsgWnd"); }
    static WindowImplBase* NameEntry() { return smallwnd::FindWindowOfClass(L"NameMsgWnd"); }
    static CControlUI* In(WindowImplBase* w, const std::wstring& name) {
        return w ? w->GetPaintManager().FindControl(name) : nullptr;
    }
    static void ClickIn(WindowImplBase* w, const wchar_t* name) { testsupport::Drive(w).Click(name); }
    // Types into the name entry's edit (replacing its text) and ends with end.
    static void TypeName(const QString& text, Qt::Key end) {
        testsupport::Drive(NameEntry()).Type(L"name_edt", text, end);
    }
    static void SavePicture(WindowImplBase& w, const char* file) {
        w.GetPaintManager().UpdateLayout();
        const QImage image = w.GetPaintManager().RenderToImage();
        EXPECT_FALSE(image.isNull());
        const auto shot = std::filesystem::path(SCENE_WND_SHOT_DIR) / file;
        EXPECT_TRUE(image.save(QString::fromStdString(shot.string()), "PNG")) << shot;
    }

    AnsweringSink mSink;
    EqualizerManager mManager;
};

TEST_F(SceneWndTest, EachModeHasItsTitleAndButtonsAndTheRowsShowTheSlots) {
    mManager.SetSceneName(0, u"Road");
    mManager.SetSceneName(4, u"\u57CE\u5E02\u5BCC\u9A7E");       // four Chinese characters
    mManager.SetSceneName(9, u"ABCDEFGH");                       // 8 units: no terminator in the slot
    struct Case {
        int mode;
        const wchar_t* title;
        const wchar_t* confirm;
        const char* picture;
    };
    const Case cases[] = {
        {CSceneWnd::kLoad, L"${load_scene}", L"${load}", "scene_list_load.png"},
        {CSceneWnd::kSaveAs, L"${save_as_scene}", L"${save}", nullptr},
        {CSceneWnd::kDelete, L"${delete_scene}", L"${delete}", nullptr},
    };
    for (const Case& c : cases) {
        modal::Script script;
        script.Then("the list", [] { return List() != nullptr; }, [&] {
            WindowImplBase* w = List();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(w->GetHWND())));
            EXPECT_EQ(In(w, L"MessageTitle")->GetRawText(), c.title) << c.mode;
            EXPECT_EQ(In(w, L"confirm_btn")->GetRawText(), c.confirm) << c.mode;
            EXPECT_EQ(In(w, L"cancel_btn")->GetRawText(), L"${exit}") << c.mode;
            EXPECT_EQ(In(w, L"list_header")->GetFixedHeight(), 25);
            auto* list = w->GetPaintManager().FindControlAs<CListUI>(L"listview");
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->GetCount(), 10);
            EXPECT_EQ(list->GetCurSel(), -1);
            const std::vector<std::wstring> expected = {L"Road", L"", L"", L"", L"\u57CE\u5E02\u5BCC\u9A7E",
                                                        L"", L"", L"", L"", L"ABCDEFGH"};
            for (int i = 0; i < 10; ++i) {
                auto* row = w->GetPaintManager().FindControlAs<CListContainerElementUI>(L"listitem" + std::to_wstring(i));
                ASSERT_NE(row, nullptr) << i;
                EXPECT_EQ(row->FindSubControl(L"value")->GetText(), expected[i]) << i;
            }
            if (c.picture) {
                list->SelectItem(2);
                SavePicture(*w, c.picture);
            }
            ClickIn(w, L"cancel_btn");
        });
        EXPECT_EQ(script.Play([&] { return CSceneWnd::Run(nullptr, c.mode, &mManager); }, {L"MsgWnd"}), 0) << c.mode;
        EXPECT_EQ(List(), nullptr);
    }
    EXPECT_EQ(CSceneWnd::Run(nullptr, 3, &mManager), 0);  // no such mode: nothing opens
}

// The manager's scene menu items open the list through the program's dialog host, each in
// its mode, and the list is gone when the item returns.
TEST_F(SceneWndTest, TheSceneMenuOpensTheListInItsModeThroughTheProgramsHost) {
    CProgramDialogHost host;
    mManager.SetDialogHost(&host);
    struct Case {
        void (EqualizerManager::*open)(HWND);
        const wchar_t* title;
    };
    const Case cases[] = {
        {&EqualizerManager::LoadSenceConfigFromDSP, L"${load_scene}"},
        {&EqualizerManager::SaveSenceConfigToDSP, L"${save_as_scene}"},
        {&EqualizerManager::DeleteDSPSenceConfig, L"${delete_scene}"},
    };
    for (const Case& c : cases) {
        std::wstring title;
        modal::Script script;
        script.Then("the list", [] { return List() != nullptr; }, [&] {
            title = In(List(), L"MessageTitle")->GetRawText();
            ClickIn(List(), L"cancel_btn");
        });
        script.Play(
            [&] {
                (mManager.*c.open)(nullptr);
                return 0;
            },
            {L"MsgWnd"});
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(List(), nullptr);
    }
    mManager.SetDialogHost(nullptr);
    mManager.LoadSenceConfigFromDSP(nullptr);  // no host: nothing opens
    EXPECT_EQ(List(), nullptr);
}

TEST_F(SceneWndTest, ConfirmWithoutASelectedRowOnlyLogs) {
    mManager.SetSceneName(0, u"Road");
    link_test::LogCapture log;
    modal::Script script;
    script.Then("the list", [] { return List() != nullptr; }, [] { ClickIn(List(), L"confirm_btn"); })
        .Then("a moment", [] { testsupport::Pump(30); return true; }, [] { ClickIn(List(), L"closebtn"); });
    EXPECT_EQ(script.Play([&] { return CSceneWnd::Run(nullptr, CSceneWnd::kLoad, &mManager); }, {L"MsgWnd"}), 0);
    const std::wstring text = log.Text();
    EXPECT_NE(text.find(L"Click confirm_btn\nSENCE_LOAD id = -1\n"), std::wstring::npos);
    EXPECT_EQ(text.find(L"LoadSence\n"), std::wstring::npos);
    EXPECT_TRUE(mSink.questions.empty());
    EXPECT_TRUE(mSink.notices.empty());
}

// Without a device the chosen action asks its question and goes no further than the
// manager's refusal: a save or delete gets its old name back, and nothing is said, since the
// device has gone.
TEST_F(SceneWndTest, WithoutADeviceAnActionKeepsTheNames) {
    mManager.SetSceneName(1, u"Hall");
    modal::Script script;
    script.Then("the list", [] { return List() != nullptr; }, [] {
              auto* list = List()->GetPaintManager().FindControlAs<CListUI>(L"listview");
              list->SelectItem(1);
              ClickIn(List(), L"confirm_btn");
          })
        .Then("the operation has ended",
              [&] {
                  auto* w = dynamic_cast<CSceneWnd*>(List());
                  // The manager refused (no device), and the list is enabled again: the
                  // loading window's loop has returned.
                  return w && mManager.LastWorkOutcome() == EqualizerManager::WorkOutcome::DeviceGone &&
                         !w->IsBusy() && !w->GetLoadingWnd() && IsWindowEnabled(w->GetHWND()) &&
                         std::u16string(mManager.GetSceneName(1), 4) == u"Hall";
              },
              [] { testsupport::Pump(30); })
        .Then("close", [] { return true; }, [] { ClickIn(List(), L"cancel_btn"); });
    script.Play([&] { return CSceneWnd::Run(nullptr, CSceneWnd::kDelete, &mManager); }, {L"MsgWnd", L"LoadingWnd"});
    EXPECT_EQ(platform::Utf16ToWide(std::u16string(mManager.GetSceneName(1), 4)), L"Hall");
    EXPECT_TRUE(mSink.notices.empty());
}

TEST_F(SceneWndTest, TheNameEntryKeepsEightUnitsOfWholeCharacters) {
    struct Case {
        const char* what;
        QString typed;
        Qt::Key end;            // Enter, or Key_unknown for a click on "confirm_btn"
        std::u16string expected;
    };
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const Case cases[] = {
        {"empty", QString(), Qt::Key_Return, u""},
        {"short, by Enter", "Road", Qt::Key_Return, u"Road"},
        {"short, by the button", "Road", Qt::Key_unknown, u"Road"},
        {"twelve letters", "ABCDEFGHIJKL", Qt::Key_Return, u"ABCDEFGH"},
        {"exactly eight", "12345678", Qt::Key_Return, u"12345678"},
        {"ten Chinese", QString::fromUtf16(u"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B\u4E5D\u5341"),
         Qt::Key_Return, u"\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03\u516B"},
        {"a pair across the bound", "ABCDEFG" + emoji, Qt::Key_Return, u"ABCDEFG"},
        {"a pair inside", "ABCDEF" + emoji + "X", Qt::Key_Return, std::u16string(u"ABCDEF") + u"\U0001F600"},
    };
    for (const Case& c : cases) {
        char16_t buffer[8] = {u'O', u'l', u'd'};
        modal::Script script;
        script.Then("the entry", [] { return NameEntry() != nullptr; }, [&] {
            WindowImplBase* w = NameEntry();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(w->GetHWND())));
            EXPECT_EQ(In(w, L"name_edt")->GetText(), L"Old") << c.what;
            EXPECT_FALSE(In(w, L"third_btn")->IsVisible());
            TypeName(c.typed, c.end);
            if (c.end == Qt::Key_unknown) ClickIn(w, L"confirm_btn");
        });
        EXPECT_EQ(script.Play([&] { return ShowNameMsgWnd(nullptr, buffer); }, {L"NameMsgWnd"}), 1) << c.what;
        std::u16string got(buffer, 8);
        got.resize(got.find(u'\0') == std::u16string::npos ? 8 : got.find(u'\0'));
        EXPECT_EQ(got, c.expected) << c.what;
        for (std::size_t u = c.expected.size(); u < 8; ++u) EXPECT_EQ(buffer[u], u'\0') << c.what << " unit " << u;
    }
}

TEST_F(SceneWndTest, TheNameEntryClosesWithItsButtons) {
    struct Case {
        const wchar_t* button;
        int result;
    };
    for (const Case& c : {Case{L"cancel_btn", 0}, Case{L"closebtn", 0}}) {
        char16_t buffer[8] = {u'O', u'l', u'd'};
        modal::Script script;
        script.Then("the entry", [] { return NameEntry() != nullptr; }, [&] {
            TypeName("New", Qt::Key_unknown);
            ClickIn(NameEntry(), c.button);
        });
        EXPECT_EQ(script.Play([&] { return ShowNameMsgWnd(nullptr, buffer); }, {L"NameMsgWnd"}), c.result);
        EXPECT_EQ(std::u16string(buffer, 3), u"Old") << "a closed entry leaves the buffer";
    }
    // The hidden third button, shown by hand, answers 2; and a picture of the entry.
    char16_t buffer[8] = {u'H', u'a', u'l', u'l'};
    modal::Script script;
    script.Then("the entry", [] { return NameEntry() != nullptr; }, [&] {
        WindowImplBase* w = NameEntry();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(w->GetHWND())));
        SavePicture(*w, "scene_name_entry.png");
        In(w, L"third_btn")->SetVisible(true);
        ClickIn(w, L"third_btn");
    });
    EXPECT_EQ(script.Play([&] { return ShowNameMsgWnd(nullptr, buffer); }, {L"NameMsgWnd"}), 2);
    EXPECT_EQ(ShowNameMsgWnd(nullptr, nullptr), 0);
}

}  // namespace
