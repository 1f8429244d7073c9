/*
 * Both helpers accept a null sink and pass language keys on as they are; a question counts as
 * confirmed only on First.
 */
#include "manager/message_sink.h"

void ShowNotice(MessageSink* sink, HWND owner, const wchar_t* text) {
    if (!sink) return;
    const wchar_t* const labels[3] = {L"${confirm}", nullptr, nullptr};
    sink->MessageBoxWithButtons(owner, L"${tips}", text, labels, 1);
}

bool AskQuestion(MessageSink* sink, HWND owner, const wchar_t* text) {
    return sink && sink->MessageBox(owner, L"${tips}", text) == MessageSink::Answer::First;
}
