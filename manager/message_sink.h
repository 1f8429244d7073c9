// Where the manager, its files and the windows that work on it show their message boxes.
// The main window owns the program's sink (ui/message_sink_ui.h, the program's message
// windows) and hands it to its manager; tests hand their own recorder to the manager they
// build. A null sink shows nothing and answers None, so nothing goes ahead.
#pragma once

#include "platform/win_types.h"

class MessageSink {
public:
    // What the user chose in a box, by the place of the button or option.
    enum class Answer {
        None,    // closed, cancelled, any other close; a box's second button; no sink
        First,   // a box's first button (a question's confirm button), the first option
        Second,  // the two-choice box's second option
        Third,   // a box's third button
    };

    virtual ~MessageSink() = default;

    // Shows a box owned by owner with a title, a text and count (1 to 3) button labels,
    // each a language key or a ready-made text, and waits until it is closed: First for the
    // first button, Third for the third, None for the second or any other close. May be
    // called from a worker thread; the box then runs its own modal loop there.
    virtual Answer MessageBoxWithButtons(HWND owner, const wchar_t* title, const wchar_t* text,
                                         const wchar_t* const labels[3], int count) = 0;

    // A question owned by owner with the box's own confirm and cancel buttons: First when
    // the user confirms, None for any other close. Same threads as above. A sink that does
    // not ask answers None.
    virtual Answer MessageBox(HWND owner, const wchar_t* title, const wchar_t* text) {
        (void)owner;
        (void)title;
        (void)text;
        return Answer::None;
    }

    // The two-choice box owned by owner: the title, the text and two mutually exclusive
    // options (language keys or texts). First or Second for the option chosen, None when the
    // box was closed or cancelled. User-interface thread only. A sink that does not ask
    // answers None.
    virtual Answer ShowMsgCheckBoxWnd(HWND owner, const wchar_t* title, const wchar_t* text,
                                      const wchar_t* const options[2]) {
        (void)owner;
        (void)title;
        (void)text;
        (void)options;
        return Answer::None;
    }
};

// A notice through sink: title "${tips}", the text, the single button "${confirm}"; the
// answer does not matter. Nothing without a sink.
void ShowNotice(MessageSink* sink, HWND owner, const wchar_t* text);

// A question through sink: title "${tips}" and the text; true only when the user confirmed
// (false without a sink).
bool AskQuestion(MessageSink* sink, HWND owner, const wchar_t* text);
