// RunProgram: the program from its start to its end, the body of the entry function.
//
// Start: the discard handler for messages that can no longer be delivered (device notices,
// reply records, menu clicks); the debug log when "savelog.ini" exists in the current
// directory (into "save.log" there); with VL42_SIMULATOR set, the virtual processor as the
// HID device, its plugging told as the system's notices; the toolkit and the embedded skin
// ("ZIPRES"/"IDR_ZIPRES", its index "xml\\res.xml"); the main window, marked as the
// program's, created ("Pelcor DSP Audio", 1230 x 650 before the scale) and centred. Then
// the message loop until the main window closes.
//
// End, in this order: calls waiting for the user-interface thread give up
// (StopRunningOnUiThread); every worker that uses the manager or the device is stopped and
// joined (CMainWnd::StopWorkers); the main window and its object go (its notice
// registrations with it); messages still queued to windows that have gone are freed;
// the virtual processor's plugging is no longer followed; the toolkit ends.
//
// Returns 0 on every path (also for a second copy that stepped aside). Runs on the thread
// that is to be the user-interface thread; in-process tests may call it more than once.
#pragma once

int RunProgram();
