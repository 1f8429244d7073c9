// The notice and the question over a message sink: what each asks the sink, what a
// question makes of each answer, and that without a sink nothing is shown and nothing goes
// ahead.
#include "manager/message_sink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Answer = MessageSink::Answer;

HWND Owner() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x7a11)); }

// Records every box and answers it with the answer set by name.
class ScriptedSink : public MessageSink {
public:
    struct Box {
        HWND owner;
        std::wstring kind, title, text, labels;
        int count;
    };
    Answer MessageBoxWithButtons(HWND owner, const wchar_t* title, const wchar_t* text,
                                 const wchar_t* const labels[3], int count) override {
        std::wstring names;
        for (int i = 0; i < 3; ++i) names += std::wstring(labels[i] ? labels[i] : L"-") + L";";
        boxes.push_back({owner, L"buttons", title, text, names, count});
        return next;
    }
    Answer MessageBox(HWND owner, const wchar_t* title, const wchar_t* text) override {
        boxes.push_back({owner, L"question", title, text, L"", 0});
        return next;
    }
    Answer next = Answer::None;
    std::vector<Box> boxes;
};

// A sink that implements only the box with buttons: the question and the two-choice box
// answer None.
class ButtonsOnlySink : public MessageSink {
public:
    Answer MessageBoxWithButtons(HWND, const wchar_t*, const wchar_t*, const wchar_t* const[3], int) override {
        ++shown;
        return Answer::First;
    }
    int shown = 0;
};

TEST(MessageSink, ANoticeIsTheTipsBoxWithTheConfirmButtonAlone) {
    ScriptedSink sink;
    for (Answer answer : {Answer::None, Answer::First, Answer::Third}) {
        sink.next = answer;
        ShowNotice(&sink, Owner(), L"${device_plugout}");
    }
    ASSERT_EQ(sink.boxes.size(), 3u);
    for (const ScriptedSink::Box& box : sink.boxes) {
        EXPECT_EQ(box.owner, Owner());
        EXPECT_EQ(box.kind, L"buttons");
        EXPECT_EQ(box.title, L"${tips}");
        EXPECT_EQ(box.text, L"${device_plugout}");
        EXPECT_EQ(box.labels, L"${confirm};-;-;");
        EXPECT_EQ(box.count, 1);
    }
}

TEST(MessageSink, AQuestionGoesAheadOnlyWhenConfirmed) {
    struct Case {
        Answer answer;
        bool goesAhead;
    };
    const Case cases[] = {
        {Answer::None, false},
        {Answer::First, true},
        {Answer::Second, false},
        {Answer::Third, false},
    };
    for (const Case& c : cases) {
        ScriptedSink sink;
        sink.next = c.answer;
        EXPECT_EQ(AskQuestion(&sink, Owner(), L"${factory_default_tips}"), c.goesAhead) << static_cast<int>(c.answer);
        ASSERT_EQ(sink.boxes.size(), 1u);
        EXPECT_EQ(sink.boxes[0].kind, L"question");
        EXPECT_EQ(sink.boxes[0].owner, Owner());
        EXPECT_EQ(sink.boxes[0].title, L"${tips}");
        EXPECT_EQ(sink.boxes[0].text, L"${factory_default_tips}");
    }
}

TEST(MessageSink, WithoutASinkNothingIsShownAndNothingGoesAhead) {
    ShowNotice(nullptr, Owner(), L"${device_plugout}");  // nothing to show it: no crash
    EXPECT_FALSE(AskQuestion(nullptr, Owner(), L"${factory_default_tips}"));
}

TEST(MessageSink, ASinkThatDoesNotAskAnswersNone) {
    ButtonsOnlySink sink;
    EXPECT_FALSE(AskQuestion(&sink, Owner(), L"${reset_all_eq_tips}"));
    const wchar_t* const options[2] = {L"${copy_left_to_right}", L"${copy_right_to_left}"};
    EXPECT_EQ(sink.ShowMsgCheckBoxWnd(Owner(), L"${tips}", L"${link_tips}", options), Answer::None);
    EXPECT_EQ(sink.shown, 0);
    ShowNotice(&sink, Owner(), L"${device_reboot}");
    EXPECT_EQ(sink.shown, 1);
}

}  // namespace
