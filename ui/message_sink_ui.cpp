/*
 * Forwards the sink's calls to the program's own windows, turning raw string pointers into
 * std::wstring on the way in and integer results into answers on the way out. The two kinds of
 * window number their buttons differently, so each has its own mapping: a result of 2 is Third
 * from the message box but Second from the two-choice box.
 */
#include "ui/message_sink_ui.h"

#include <array>
#include <string>

#include "ui/msg_checkbox_wnd.h"
#include "ui/msg_wnd.h"

namespace {

// Constructing std::wstring from a null pointer is undefined, so null becomes an empty string.
std::wstring Text(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

// The message box's results: 1 its first button, 2 its third, anything else a close.
MessageSink::Answer BoxAnswer(int result) {
    switch (result) {
        case 1: return MessageSink::Answer::First;
        case 2: return MessageSink::Answer::Third;
        default: return MessageSink::Answer::None;
    }
}

// The two-choice box's results: 1 and 2 the options, anything else a close.
MessageSink::Answer ChoiceAnswer(int result) {
    switch (result) {
        case 1: return MessageSink::Answer::First;
        case 2: return MessageSink::Answer::Second;
        default: return MessageSink::Answer::None;
    }
}

}  // namespace

MessageSink::Answer CProgramMessageSink::MessageBoxWithButtons(HWND owner, const wchar_t* title, const wchar_t* text,
                                                               const wchar_t* const labels[3], int count) {
    std::array<std::wstring, 3> names;
    // A null array leaves all three names empty.
    for (int i = 0; i < 3 && labels; ++i) names[i] = Text(labels[i]);
    return BoxAnswer(CMsgWnd::MessageBoxWithButtons(owner, Text(title), Text(text), names, count));
}

MessageSink::Answer CProgramMessageSink::MessageBox(HWND owner, const wchar_t* title, const wchar_t* text) {
    return BoxAnswer(CMsgWnd::MessageBox(owner, Text(title), Text(text)));
}

MessageSink::Answer CProgramMessageSink::ShowMsgCheckBoxWnd(HWND owner, const wchar_t* title, const wchar_t* text,
                                                            const wchar_t* const options[2]) {
    const std::wstring first = options ? Text(options[0]) : std::wstring();
    const std::wstring second = options ? Text(options[1]) : std::wstring();
    // The leading :: selects the free function; the plain name would find this member itself.
    return ChoiceAnswer(::ShowMsgCheckBoxWnd(owner, Text(title), Text(text), first, second));
}
