// Where the manager's records and files show their message boxes. The user interface
// installs the sink that opens the program's message window; tests install a recorder.
#pragma once

#include "platform/win_types.h"

class MessageSink {
public:
    virtual ~MessageSink() = default;

    // Shows a box owned by owner with a title, a text and count (1 to 3) button labels,
    // each a language key or a ready-made text, and waits until it is closed. Returns 1 for
    // the first button, 2 for the third, 0 for the second or any other close. May be
    // called from a worker thread; the box then runs its own modal loop there.
    virtual int MessageBoxWithButtons(HWND owner, const wchar_t* title, const wchar_t* text,
                                      const wchar_t* const labels[3], int count) = 0;
};

// Installs the sink (not owned; null = boxes are not shown and report 0). Returns the
// previous one.
MessageSink* SetMessageSink(MessageSink* sink);
MessageSink* GetMessageSink();

// A notice: title "${tips}", the text, the single button "${confirm}". The result is the
// sink's (0 when there is none); notices ignore it.
int ShowNotice(HWND owner, const wchar_t* text);
