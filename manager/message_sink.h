// Where the manager's records, files and edits show their message boxes. The user
// interface installs the sink that opens the program's message windows; tests install a
// recorder.
#pragma once

#include "platform/win_types.h"

class DspDevice;

class EqualizerManager;

class MessageSink {
public:
    virtual ~MessageSink() = default;

    // Shows a box owned by owner with a title, a text and count (1 to 3) button labels,
    // each a language key or a ready-made text, and waits until it is closed. Returns 1 for
    // the first button, 2 for the third, 0 for the second or any other close. May be
    // called from a worker thread; the box then runs its own modal loop there.
    virtual int MessageBoxWithButtons(HWND owner, const wchar_t* title, const wchar_t* text,
                                      const wchar_t* const labels[3], int count) = 0;

    // A question owned by owner with the box's own confirm and cancel buttons: 1 when the
    // user confirms, 0 for any other close. Same threads as above. A sink that does not
    // ask answers 0, so nothing goes ahead.
    virtual int MessageBox(HWND owner, const wchar_t* title, const wchar_t* text) {
        (void)owner;
        (void)title;
        (void)text;
        return 0;
    }

    // The two-choice box owned by owner: the title, the text and two mutually exclusive
    // options (language keys or texts). Returns 1 for the first option, 2 for the second,
    // 0 when the box was closed or cancelled. User-interface thread only. A sink that does
    // not ask answers 0.
    virtual int ShowMsgCheckBoxWnd(HWND owner, const wchar_t* title, const wchar_t* text,
                                   const wchar_t* const options[2]) {
        (void)owner;
        (void)title;
        (void)text;
        (void)options;
        return 0;
    }

    // The dialogs that connecting and disconnecting close (each with result 1) when one is
    // open: the firmware update window, the mixer window, the calibration window. Nothing
    // when it is not open; a sink without such windows does nothing. User-interface thread.
    enum class Dialog { UpdateFirmware, Mixer, AutoCalibration };
    virtual void CloseDialog(Dialog which) { (void)which; }

    // The forced-update window: whether one exists, and its ContinueUpdate (the device is
    // back after the restart of a forced update). Without one: false, and nothing.
    // User-interface thread.
    virtual bool HasForceUpdateWindow() { return false; }
    virtual void ContinueForceUpdate() {}

    // Runs the mixer window of source (0 to 6) over owner modally, editing manager's live
    // profile: 1 confirmed, 2 the third button, 0 cancelled or closed (also CloseDialog's
    // Mixer closes it with 1). A sink without that window answers 0. User-interface thread.
    virtual int ShowMixerWnd(HWND owner, int source, EqualizerManager* manager) {
        (void)owner;
        (void)source;
        (void)manager;
        return 0;
    }

    // Runs the scene list over owner modally in mode (kSceneListLoad, kSceneListSaveAs,
    // kSceneListDelete) for manager's scenes, and deletes the window object when its loop
    // has returned. A sink without that window does nothing. User-interface thread.
    static constexpr int kSceneListLoad = 0;
    static constexpr int kSceneListSaveAs = 1;
    static constexpr int kSceneListDelete = 2;
    virtual void ShowSceneWnd(HWND owner, int mode, EqualizerManager* manager) {
        (void)owner;
        (void)mode;
        (void)manager;
    }

    // Runs the firmware update window over owner for device, modally, with no image chosen:
    // its result (1 when a connection's close closed it, else 0). A sink without that
    // window answers 0. User-interface thread.
    virtual int ShowUpdateFwWnd(HWND owner, DspDevice* device) {
        (void)owner;
        (void)device;
        return 0;
    }

    // Runs the forced-update window over owner for device and the two image paths, modally:
    // 1 when its sequence finished, else 0. A sink without that window answers 0.
    // User-interface thread.
    virtual int ShowForceUpdateWnd(HWND owner, DspDevice* device, const wchar_t* mcuPath, const wchar_t* flashPath) {
        (void)owner;
        (void)device;
        (void)mcuPath;
        (void)flashPath;
        return 0;
    }
};

// Installs the sink (not owned; null = boxes are not shown and report 0). Returns the
// previous one.
MessageSink* SetMessageSink(MessageSink* sink);
MessageSink* GetMessageSink();

// A notice: title "${tips}", the text, the single button "${confirm}". The result is the
// sink's (0 when there is none); notices ignore it.
int ShowNotice(HWND owner, const wchar_t* text);

// A question: title "${tips}" and the text; 1 only when the user confirmed (0 without a
// sink).
int AskQuestion(HWND owner, const wchar_t* text);

// The dialog seam of the connection: closes the dialog if it is open, asks whether the
// forced-update window exists, continues that update. Without a sink: nothing, false.
void CloseDialog(MessageSink::Dialog which);
bool HasForceUpdateWindow();
void ContinueForceUpdate();
// The sink's ShowMixerWnd; 0 without a sink.
int ShowMixerWindow(HWND owner, int source, EqualizerManager* manager);
// The sink's ShowSceneWnd; nothing without a sink.
void ShowSceneList(HWND owner, int mode, EqualizerManager* manager);
// The sink's ShowUpdateFwWnd; 0 without a sink.
int ShowUpdateFirmwareWindow(HWND owner, DspDevice* device);
// The sink's ShowForceUpdateWnd; 0 without a sink.
int ShowForceUpdateWindow(HWND owner, DspDevice* device, const wchar_t* mcuPath, const wchar_t* flashPath);
