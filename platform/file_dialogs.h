// The desktop's open-file and save-file dialogs.
//
// A caller fills a FileDialogRequest and gets back the chosen path, or an empty string
// when the user cancelled. The desktop implementation shows a Qt file dialog
// (platform/qt_file_dialogs.cpp, in vl42_platform_qt); tests install an answer that
// receives the request and returns the path a user would have chosen, so a window's file
// commands run without a dialog on the screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace platform {

// One entry of a dialog's file-type list: the text shown to the user and the file-name
// patterns it stands for, separated by ';' ("*.spf", "*.*",
// "VL42.10_MCU_UPG.bin;VL42.10_FLASH_UPG.bin"). '*' matches any run of characters, '?'
// one character. Patterns match file names ignoring case.
struct FileFilter {
    std::wstring description;
    std::wstring patterns;
};

struct FileDialogRequest {
    enum class Kind { Open, Save };
    Kind kind = Kind::Open;
    // The program window the dialog belongs to; null for none. The dialog is modal: the
    // program's windows take no input until it closes.
    HWND owner = nullptr;
    // The dialog's title; empty for the desktop's own ("Open", "Save As").
    std::wstring title;
    // The file-type list; the first entry is selected when the dialog opens. Empty: every
    // file is shown.
    std::vector<FileFilter> filters;
    // The folder the dialog opens in; empty for the process's current directory.
    std::wstring initialDirectory;
    // The name the dialog proposes (a bare name, or a path whose folder it opens in); empty
    // for none.
    std::wstring initialFile;
    // Save only: the extension, without its dot ("spf"), added to a typed name that has
    // none. Empty for none.
    std::wstring defaultExtension;
};

// Shows the dialog and waits until the user closes it (or the installed answer returns).
// Returns the chosen file's absolute path, or an empty string when the user cancelled.
// An open dialog returns only an existing file. A save dialog may return a name that does
// not exist yet (writing it can still fail, say in a folder that is not there), and does
// not ask before an existing file is replaced. User-interface thread only; without a Qt
// widgets application (and no installed answer) it shows nothing and returns empty.
std::wstring ShowFileDialog(const FileDialogRequest& request);

// The same with Kind set to Open and Save.
std::wstring ShowOpenFileDialog(FileDialogRequest request);
std::wstring ShowSaveFileDialog(FileDialogRequest request);

// Replaces the desktop's dialogs: from now on ShowFileDialog returns answer(request)
// without showing anything (an empty result stands for a cancelled dialog); a save
// dialog's answer whose file name has no extension gets defaultExtension, as a name typed
// into the desktop's dialog does. An empty
// function restores the desktop's dialogs. Install and remove it on the user-interface
// thread, outside any dialog.
using FileDialogAnswer = std::function<std::wstring(const FileDialogRequest& request)>;
void SetFileDialogAnswer(FileDialogAnswer answer);

}  // namespace platform
