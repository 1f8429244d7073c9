#include "manager/message_sink.h"

#include <atomic>

namespace {
std::atomic<MessageSink*> g_sink{nullptr};
}  // namespace

MessageSink* SetMessageSink(MessageSink* sink) { return g_sink.exchange(sink); }

MessageSink* GetMessageSink() { return g_sink.load(); }

int ShowNotice(HWND owner, const wchar_t* text) {
    MessageSink* sink = g_sink.load();
    if (!sink) return 0;
    const wchar_t* const labels[3] = {L"${confirm}", nullptr, nullptr};
    return sink->MessageBoxWithButtons(owner, L"${tips}", text, labels, 1);
}

int AskQuestion(HWND owner, const wchar_t* text) {
    MessageSink* sink = g_sink.load();
    return sink ? sink->MessageBox(owner, L"${tips}", text) : 0;
}

void CloseDialog(MessageSink::Dialog which) {
    if (MessageSink* sink = g_sink.load()) sink->CloseDialog(which);
}

bool HasForceUpdateWindow() {
    MessageSink* sink = g_sink.load();
    return sink && sink->HasForceUpdateWindow();
}

void ContinueForceUpdate() {
    if (MessageSink* sink = g_sink.load()) sink->ContinueForceUpdate();
}

int ShowMixerWindow(HWND owner, int source, EqualizerManager* manager) {
    MessageSink* sink = g_sink.load();
    return sink ? sink->ShowMixerWnd(owner, source, manager) : 0;
}

int ShowUpdateFirmwareWindow(HWND owner, DspDevice* device) {
    MessageSink* sink = g_sink.load();
    return sink ? sink->ShowUpdateFwWnd(owner, device) : 0;
}

int ShowForceUpdateWindow(HWND owner, DspDevice* device, const wchar_t* mcuPath, const wchar_t* flashPath) {
    MessageSink* sink = g_sink.load();
    return sink ? sink->ShowForceUpdateWnd(owner, device, mcuPath, flashPath) : 0;
}

void ShowSceneList(HWND owner, int mode, EqualizerManager* manager) {
    if (MessageSink* sink = g_sink.load()) sink->ShowSceneWnd(owner, mode, manager);
}
