// The scene list against the virtual processor, through real clicks, double clicks and
// typing: loading, saving and deleting device scenes, the questions, the name's bounds, the
// duplicate rule, and what happens when the device refuses, stays silent or is unplugged
// after any report of an operation.
#include <optional>
#include <tuple>

#include "manager/output_types.h"
#include "tests/e2e/scene_fixture.h"
#include "toolkit/resource_manager.h"

using namespace DuiLib;

namespace e2e {
namespace {

using Frame = std::tuple<std::uint8_t, std::uint8_t, std::uint8_t, std::vector<std::uint8_t>>;
std::vector<Frame> Tuples(const std::vector<sim::ReceivedFrame>& frames) {
    std::vector<Frame> out;
    for (const auto& f : frames) out.emplace_back(f.group, f.subCommand, f.opType, f.payload);
    return out;
}

std::vector<std::uint8_t> NamePayload(std::uint8_t scene, std::u16string_view name) {
    std::vector<std::uint8_t> p = {scene, 16};
    const auto wire = WireName(name);
    p.insert(p.end(), wire.begin(), wire.end());
    return p;
}

class SceneListTest : public SceneTest {
protected:
    // Names on the processor before the connection (which reads them into the slots).
    void PrepareProcessor() override {
        SetDeviceName(3, u"Three");
        SetDeviceName(5, u"Five");
        SetDeviceName(8, u"A?");
        mSim.EditState([](sim::ProcessorState& s) {
            s.scenes[2].outputs[1].trimHundredths = -1500;
            for (int o = 0; o < 8; ++o) s.scenes[2].outputs[o].type = static_cast<std::uint8_t>(o == 0 ? 8 : 0);
            s.live.outputs[1].trimHundredths = -300;
        });
    }

    // One operation in the list of mode on row: the row clicked and "confirm_btn" (or a double
    // click), the name entry answered with typed (nothing: no entry expected; "\x1b": its
    // cancel button), then the end of the operation and the list closed.
    void Operate(int mode, int row, std::optional<QString> typed, bool doubleClick = false) {
        bool sawEntry = false;
        // Something the choice of the row brings: a question, the name entry, a notice or a
        // command to the device (every operation of these tests brings one of them).
        auto acted = [&] {
            return sawEntry || !mSink.questions.empty() || !mSink.Notices().empty() || !mSim.ReceivedFrames().empty();
        };
        modal::Script script;
        script.Then("the idle list", [] { return ListIdle(); }, [=, this] {
            mOperationStart = GetTickCount();
            if (doubleClick) {
                DoubleClickRow(row);
            } else {
                ClickRow(row);
                ClickInList(L"confirm_btn");
            }
        });
        if (typed) {
            script.Then("the name entry", [] { return NameEntry() != nullptr; }, [&sawEntry, typed, this] {
                sawEntry = true;
                if (*typed == "\x1b") {
                    tktest::ClickControl(NameEntry()->GetHWND(), NameEntry()->GetPaintManager().FindControl(L"cancel_btn"));
                } else {
                    EnterName(*typed);
                }
                mOperationStart = GetTickCount();
            });
        }
        script.Then("the operation's end", [&] { return acted() && ListIdle(); },
                    [this] { mOperationTicks = GetTickCount() - mOperationStart; })
            .Then("the list closed", [] { return ListIdle(); }, [] { ClickInList(L"cancel_btn"); });
        RunList(mode, script);
    }

    // Program time from the action that started the operation (the row's choice, or the
    // confirmed name) to its end.
    DWORD mOperationStart = 0;
    DWORD mOperationTicks = 0;

    std::vector<std::u16string> Slots() {
        std::vector<std::u16string> out;
        for (int i = 0; i < 10; ++i) out.push_back(Slot(i));
        return out;
    }
};

TEST_F(SceneListTest, TheConnectionReadTheNamesIntoTheRows) {
    EXPECT_EQ(Slots(), (std::vector<std::u16string>{u"", u"", u"Three", u"", u"Five", u"", u"", u"A?", u"", u""}));
}

// A double click on the third row: the question names scene 3, the device loads it
// (09 [03 00]) and everything is read back as a connection reads it; queued mode is on
// afterwards although it was off before.
TEST_F(SceneListTest, ADoubleClickOnTheThirdRowLoadsSceneThree) {
    Device().DisableCmdQueue();
    Operate(CSceneWnd::kLoad, 2, std::nullopt, true);
    EXPECT_EQ(mSink.questions, (std::vector<std::wstring>{Text(L"${load_scene_tips1}", 3, std::wstring(L"Three"))}));
    std::vector<Frame> expected = {{MCMD_SCENE, SCENE_SUB_LOAD, OP_SET, {3, 0}}};
    for (const Frame& f : Tuples(mConnectFrames)) expected.push_back(f);
    EXPECT_EQ(Tuples(mSim.ReceivedFrames()), expected);
    EXPECT_EQ(Device().mQueueMode.load(), 1);
    EXPECT_FLOAT_EQ(Live().channels[1].gain, -15.0f);
    EXPECT_EQ(Live().outputs[0], 8);
    // The refresh after the replies: labels and speakers of the scene's roles, the curves.
    EXPECT_EQ(Find<CControlUI>(L"ch_output_btn_0")->GetRawText(), GetOutputLabel(8));
    EXPECT_TRUE(Find<CControlUI>(L"speaker_8")->IsVisible());
    EXPECT_FALSE(Find<CControlUI>(L"speaker_6")->IsVisible());
    EXPECT_TRUE(mSink.Notices().empty());
    EXPECT_FALSE(mWnd->GetLoadingWnd());
    EXPECT_TRUE(Device().IsOpen());
}

// Typed names keep at most 8 UTF-16 units, the device gets their 16 CP936 bytes (eight
// Chinese characters fill them, no zero among them), and the row shows what it keeps.
TEST_F(SceneListTest, ASavedNameKeepsEightUnitsAndTheDeviceItsSixteenBytes) {
    struct Case {
        const char* what;
        int scene;
        QString typed;
        std::u16string kept;
    };
    const Case cases[] = {
        {"eight Chinese characters as scene 10", 10,
         QString::fromUtf16(u"\u57CE\u5E02\u5BCC\u9A7E\u9AD8\u901F\u516C\u8DEF"),
         u"\u57CE\u5E02\u5BCC\u9A7E\u9AD8\u901F\u516C\u8DEF"},
        {"twelve letters as scene 2", 2, "ABCDEFGHIJKL", u"ABCDEFGH"},
    };
    for (const Case& c : cases) {
        mSim.ClearRecording();
        mSink.Clear();
        Operate(CSceneWnd::kSaveAs, c.scene - 1, c.typed);
        const auto s = static_cast<std::uint8_t>(c.scene);
        EXPECT_TRUE(mSink.questions.empty()) << c.what << ": an empty slot asks no overwrite question";
        const std::vector<Sent> sent = SceneCommands();
        ASSERT_EQ(sent.size(), 2u) << c.what;
        EXPECT_EQ(sent[0], (Sent{SCENE_SUB_NAME, NamePayload(s, c.kept)})) << c.what;
        EXPECT_EQ(sent[1], (Sent{SCENE_SUB_SAVE, {s, 0}})) << c.what;
        if (c.scene == 10) {
            for (std::size_t i = 2; i < sent[0].payload.size(); ++i) EXPECT_NE(sent[0].payload[i], 0) << "byte " << i;
        }
        EXPECT_EQ(mSink.Notices(), (std::vector<std::wstring>{L"${save_scene_ok}"})) << c.what;
        EXPECT_EQ(Slot(c.scene - 1), c.kept) << c.what;
        EXPECT_EQ(DeviceName(c.scene), c.kept) << c.what;
        EXPECT_TRUE(mSim.State().sceneStored[c.scene - 1]) << c.what;
    }
}

// The questions, the duplicate rule and the name entry, one operation each.
TEST_F(SceneListTest, QuestionsDuplicatesAndTheNameEntry) {
    const QString emoji = "A" + QString::fromUcs4(U"\U0001F600");  // kept as "A?": CP936 lacks it
    struct Case {
        const char* what;
        int mode;
        int row;
        MessageSink::Answer answer;
        std::optional<QString> typed;
        std::vector<std::wstring> questions;
        std::vector<std::wstring> notices;
        std::vector<Sent> sent;
        std::vector<std::u16string> names;  // the slots afterwards
    };
    const std::vector<std::u16string> before = {u"", u"", u"Three", u"", u"Five", u"", u"", u"A?", u"", u""};
    auto with = [&](int index, std::u16string name) {
        std::vector<std::u16string> v = before;
        v[index] = std::move(name);
        return v;
    };
    using Answer = MessageSink::Answer;
    const Case cases[] = {
        {"overwrite declined", CSceneWnd::kSaveAs, 4, Answer::None, std::nullopt,
         {Text(L"${save_scene_overwrite}", 5)}, {}, {}, before},
        {"scene 3's name for scene 5", CSceneWnd::kSaveAs, 4, Answer::First, QString("Three"),
         {Text(L"${save_scene_overwrite}", 5)},
         {Text(L"${same_name_tips}", std::wstring(L"Three"), 3, std::wstring(L"Three"))}, {}, before},
        {"a duplicate of what the device keeps", CSceneWnd::kSaveAs, 5, Answer::First, emoji, {},
         {Text(L"${same_name_tips}", std::wstring(L"A?"), 8, std::wstring(L"A?"))}, {}, before},
        {"the name entry cancelled", CSceneWnd::kSaveAs, 5, Answer::First, QString("\x1b"), {}, {}, {}, before},
        {"an empty name skips the duplicate test", CSceneWnd::kSaveAs, 6, Answer::First, QString(""), {},
         {L"${save_scene_ok}"}, {{SCENE_SUB_NAME, NamePayload(7, u"")}, {SCENE_SUB_SAVE, {7, 0}}}, before},
        {"a named slot asks first, then takes the new name", CSceneWnd::kSaveAs, 4, Answer::First, QString("Hall"),
         {Text(L"${save_scene_overwrite}", 5)}, {L"${save_scene_ok}"},
         {{SCENE_SUB_NAME, NamePayload(5, u"Hall")}, {SCENE_SUB_SAVE, {5, 0}}}, with(4, u"Hall")},
        {"load declined", CSceneWnd::kLoad, 2, Answer::None, std::nullopt,
         {Text(L"${load_scene_tips1}", 3, std::wstring(L"Three"))}, {}, {}, before},
        {"an empty scene's question", CSceneWnd::kLoad, 1, Answer::None, std::nullopt,
         {Text(L"${load_scene_tips2}", 2)}, {}, {}, before},
        {"delete, without a question", CSceneWnd::kDelete, 4, Answer::None, std::nullopt, {}, {},
         {{SCENE_SUB_DELETE, {5}}}, with(4, u"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from the names the connection read.
        for (int i = 0; i < 10; ++i) Manager().SetSceneName(i, before[i]);
        SetDeviceName(5, u"Five");
        mSim.ClearRecording();
        mSink.Clear();
        mSink.answer = c.answer;
        Operate(c.mode, c.row, c.typed);
        EXPECT_EQ(mSink.questions, c.questions);
        EXPECT_EQ(mSink.Notices(), c.notices);
        EXPECT_EQ(SceneCommands(), c.sent);
        EXPECT_EQ(Slots(), c.names);
        EXPECT_TRUE(Device().IsOpen());
        EXPECT_EQ(Device().mQueueMode.load(), 1);
    }
    EXPECT_EQ(DeviceName(5), u"") << "the delete erased the device's name";
}

// The device answers NOT_READY: no acknowledgement, so the slot and the row get their old
// name back and the list says the device did not do it; the device stays connected.
TEST_F(SceneListTest, ARefusedSaveOrDeleteKeepsTheOldName) {
    struct Case {
        const char* what;
        int mode;
        int refusals;  // acknowledgements answered NOT_READY
        std::optional<QString> typed;
        const wchar_t* notice;
    };
    const Case cases[] = {
        {"save", CSceneWnd::kSaveAs, 2, QString("Hall"), L"${save_scene_fail}"},
        {"delete", CSceneWnd::kDelete, 1, std::nullopt, L"${delete_scene_fail}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Manager().SetSceneName(4, u"Five");
        SetDeviceName(5, u"Five");
        mSink.Clear();
        mSim.ClearRecording();
        mSim.ReplyNotReady(c.refusals);
        Operate(c.mode, 4, c.typed);
        EXPECT_EQ(mSim.ExpiredReadTimeouts(), std::vector<int>{}) << "no time-out was waited for";
        EXPECT_EQ(Slot(4), u"Five");
        EXPECT_EQ(mSink.Count(c.notice), 1);
        EXPECT_EQ(mSink.Count(L"${save_scene_ok}"), 0);
        EXPECT_EQ(mSink.Notices().size(), 1u);
        EXPECT_TRUE(Device().IsOpen());
        EXPECT_EQ(Device().mQueueMode.load(), 1);
        EXPECT_FALSE(mWnd->GetLoadingWnd());
    }
}

// A device that stays silent: each request is sent twice, then the operation ends with one
// notice, the device is disconnected (the next connection reads it back) and queued mode
// is off.
TEST_F(SceneListTest, ASilentDeviceEndsTheOperationWithOneNoticeAndIsDisconnected) {
    struct Case {
        const char* what;
        int mode;
        std::optional<QString> typed;
        std::uint8_t sub;  // the request that is sent twice
        const wchar_t* notice;
    };
    const Case cases[] = {
        {"load", CSceneWnd::kLoad, std::nullopt, SCENE_SUB_LOAD, L"${load_scene_fail}"},
        {"save", CSceneWnd::kSaveAs, QString("Hall"), SCENE_SUB_NAME, L"${save_scene_fail}"},
        {"delete", CSceneWnd::kDelete, std::nullopt, SCENE_SUB_DELETE, L"${delete_scene_fail}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!Device().IsOpen()) {
            ASSERT_TRUE(ConnectThroughButton());
        }
        Manager().SetSceneName(4, u"Five");
        mSink.Clear();
        mSim.ClearRecording();
        mSim.DropNextReplies(2);
        Operate(c.mode, 4, c.typed);
        // Two time-outs of the request (10 s for a name, 20 s for the others), no more: the
        // reads that ran out, not the time taken (a loaded machine adds to that).
        const int timeout = c.sub == SCENE_SUB_NAME ? 10000 : 20000;
        EXPECT_EQ(mSim.ExpiredReadTimeouts(), (std::vector<int>{timeout, timeout}));
        EXPECT_GE(mOperationTicks, 2u * static_cast<DWORD>(timeout));
        const std::vector<Sent> sent = SceneCommands();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0].sub, c.sub);
        EXPECT_EQ(sent[1], sent[0]);
        EXPECT_EQ(mSink.Notices(), (std::vector<std::wstring>{c.notice}));
        EXPECT_FALSE(Device().IsOpen());
        EXPECT_EQ(Device().mQueueMode.load(), 0);
        EXPECT_FALSE(mWnd->GetLoadingWnd());
        EXPECT_EQ(Slot(4), u"Five");
    }
}

// Unplugged after each report of an operation: it ends at once (no time-out), the loading
// window closes, the only notice is the removal's, the device is closed with queued mode
// off, a save or delete keeps the old name; plugged back in, the connection reads the
// names the device holds.
TEST_F(SceneListTest, UnpluggedAfterAnyReportOfAnOperation) {
    struct Case {
        const char* what;
        int mode;
        std::optional<QString> typed;
        int reports;  // the operation's reports
    };
    // A load's reports: the load, the PC's announcement, the handshake, then the read-back.
    const int loadReports = 1 + static_cast<int>(mConnectFrames.size());
    const Case cases[] = {
        {"save", CSceneWnd::kSaveAs, QString("Hall"), 2},
        {"delete", CSceneWnd::kDelete, std::nullopt, 1},
        {"load", CSceneWnd::kLoad, std::nullopt, loadReports},
    };
    for (const Case& c : cases) {
        for (int k = 1; k <= c.reports; ++k) {
            SCOPED_TRACE(std::string(c.what) + " after report " + std::to_string(k));
            SetDeviceName(5, u"Five");
            Manager().SetSceneName(4, u"Five");
            mSink.Clear();
            mSim.ClearRecording();
            mSim.UnplugAfterReports(k);
            Operate(c.mode, 4, c.typed);
            ASSERT_TRUE(testsupport::WaitUntil([&] { return !Device().IsOpen() && mSink.Count(L"${device_plugout}") == 1; },
                                          20000));
            testsupport::Pump(50);
            EXPECT_EQ(mSim.ExpiredReadTimeouts(), std::vector<int>{}) << "waited for a time-out";
            EXPECT_EQ(mSim.ReceivedFrames().size(), static_cast<std::size_t>(k));
            EXPECT_EQ(mSink.Notices(), (std::vector<std::wstring>{L"${device_plugout}"}));
            EXPECT_EQ(Device().mQueueMode.load(), 0);
            EXPECT_FALSE(mWnd->GetLoadingWnd());
            if (c.mode != CSceneWnd::kLoad) {
                EXPECT_EQ(Slot(4), u"Five") << "no acknowledgement: the old name";
            }

            mSim.Replug();
            ASSERT_TRUE(WaitForConnection());
            for (int scene = 1; scene <= 10; ++scene) EXPECT_EQ(Slot(scene - 1), DeviceName(scene)) << scene;
            EXPECT_EQ(Device().mQueueMode.load(), 1);
        }
    }
}

// The three scene items of the scene menu open the list in their modes.
TEST_F(SceneListTest, TheSceneMenuOpensTheListInEachMode) {
    struct Case {
        const wchar_t* item;
        const wchar_t* title;
        const wchar_t* confirm;
    };
    const Case cases[] = {
        {L"scene_item_load_scene", L"${load_scene}", L"${load}"},
        {L"scene_item_saveas_scene", L"${save_as_scene}", L"${save}"},
        {L"scene_item_delete_scene", L"${delete_scene}", L"${delete}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8Of(c.item));
        bool seen = false;
        modal::Script script;
        script.Then("the menu", [&] { return mWnd->GetMenuWnd() && mWnd->GetMenuWnd()->GetHWND(); }, [&] {
                  CMenuWnd* menu = mWnd->GetMenuWnd();
                  ASSERT_TRUE(QTest::qWaitForWindowExposed(tktest::WidgetOf(menu->GetHWND())));
                  menu->GetPaintManager().UpdateLayout();
                  CMenuElementUI* item = menu->FindMenuItem(c.item);
                  ASSERT_NE(item, nullptr);
                  tktest::ClickAt(menu->GetHWND(), tktest::Center(item));
              })
            .Then("the list", [] { return ListIdle(); }, [&] {
                seen = true;
                EXPECT_EQ(InList(L"MessageTitle")->GetRawText(), c.title);
                EXPECT_EQ(InList(L"confirm_btn")->GetRawText(), c.confirm);
                ClickInList(L"closebtn");
            });
        script.Play(
            [&] {
                Click(Find<CControlUI>(L"btn_scene"));
                testsupport::WaitUntil([&] { return seen && !List(); }, 20000);
                return 0;
            },
            {L"MsgWnd"});
        EXPECT_TRUE(seen);
        EXPECT_TRUE(SceneCommands().empty());
    }
}

}  // namespace
}  // namespace e2e
