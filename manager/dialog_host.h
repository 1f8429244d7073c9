// The windows the manager opens and closes: the mixer, the scene list and the two firmware
// update windows, and the calibration window, which connecting and disconnecting close.
// The main window owns the program's host (ui/dialog_host_ui.h, which runs the program's
// windows) and hands it to its manager; tests hand their own. A null host opens nothing:
// every run answers 0, nothing is closed, no forced-update window exists.
//
// A new window is one Window value here, with what its request carries, and one case in
// each host's Run (and Close, when something closes it).
#pragma once

#include "platform/win_types.h"

class DspDevice;
class EqualizerManager;

class DialogHost {
public:
    enum class Window {
        Mixer,            // request: owner, manager, source (0 to 6)
        SceneList,        // request: owner, manager, sceneMode
        UpdateFirmware,   // request: owner, device; no image chosen
        ForceUpdate,      // request: owner, device, mcuPath, flashPath
        AutoCalibration,  // closed only: the main window opens it itself
    };
    // What the scene list is opened for.
    enum class SceneMode { Load, SaveAs, Delete };

    // One window to run, with what it needs; the fields its Window does not name are
    // ignored.
    struct Request {
        Window window = Window::Mixer;
        HWND owner = nullptr;
        EqualizerManager* manager = nullptr;
        int source = 0;
        SceneMode sceneMode = SceneMode::Load;
        DspDevice* device = nullptr;
        const wchar_t* mcuPath = nullptr;
        const wchar_t* flashPath = nullptr;
    };

    virtual ~DialogHost() = default;

    // Runs the requested window over its owner modally and returns its modal result:
    // the mixer 1 confirmed, 2 its third button, 0 cancelled or closed (1 when Close closed
    // it); the firmware update window 1 when Close closed it, else 0; the forced-update
    // window 1 when its sequence finished, else 0; the scene list its own result, which the
    // manager does not use (the window is deleted when its loop has returned). A window the
    // host cannot run answers 0. User-interface thread.
    virtual int Run(const Request& request) = 0;

    // Closes the window (with result 1) when it is open; nothing when it is not. Connecting
    // closes the firmware update window and the mixer, disconnecting the mixer and the
    // calibration window. User-interface thread.
    virtual void Close(Window window) = 0;

    // Whether the forced-update window runs, and its continuation once the device is back
    // after one of the update's restarts. Without one: false, and nothing.
    // User-interface thread.
    virtual bool HasForceUpdateWindow() { return false; }
    virtual void ContinueForceUpdate() {}
};
