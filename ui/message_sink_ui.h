// The manager's message boxes shown by the program's windows: CMsgWnd for notices,
// questions and boxes with labelled buttons, CMsgCheckBoxWnd for the two-choice box. The
// windows' results are mapped to the sink's answers here, once. The main window owns one
// and hands it to its manager.
#pragma once

#include "manager/message_sink.h"

class CProgramMessageSink : public MessageSink {
public:
    // CMsgWnd::MessageBoxWithButtons: its 1 First, 2 Third, 0 None. From a worker the box
    // runs on the user-interface thread while the worker waits.
    Answer MessageBoxWithButtons(HWND owner, const wchar_t* title, const wchar_t* text, const wchar_t* const labels[3],
                                 int count) override;
    // CMsgWnd::MessageBox: its 1 (the confirm button) First, anything else None. Any
    // thread, as above.
    Answer MessageBox(HWND owner, const wchar_t* title, const wchar_t* text) override;
    // ShowMsgCheckBoxWnd (ui/msg_checkbox_wnd.h): its 1 First, 2 Second, 0 None.
    // User-interface thread.
    Answer ShowMsgCheckBoxWnd(HWND owner, const wchar_t* title, const wchar_t* text,
                              const wchar_t* const options[2]) override;
};
