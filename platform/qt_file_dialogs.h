// The Qt side of the file dialogs (platform/file_dialogs.h): how a request's file-type list
// becomes Qt's name filters, and how a program window handle becomes the Qt widget a
// dialog is shown over. Only Qt-using code includes this header.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/file_dialogs.h"
#include "platform/win_types.h"

class QWidget;

namespace platform {

// One file-name pattern as Qt's dialogs read it, matching the same names whatever case
// the dialog compares in: every ASCII letter becomes a set of both cases ("*.bin" gives
// "*.[bB][iI][nN]"); '*', '?', digits and the punctuation Qt accepts in a pattern stay;
// any other character (a space, a parenthesis, a letter outside ASCII) becomes '?',
// which matches it too. A set "[...]" keeps its meaning with both cases of its letters
// (and of its letter ranges); a set holding such a character becomes '?'.
QString CaseBlindPattern(std::wstring_view pattern);

// The file-type list as Qt name filters, one per entry, in order: "description (p1 p2)",
// each pattern trimmed of spaces and made case-blind; empty patterns are skipped, and an
// entry with no pattern left matches every file ("*"). A description may hold parentheses of its own
// ("Scene files(*.spf)"): Qt takes only the last parenthesised part as the patterns.
QStringList QtNameFilters(const std::vector<FileFilter>& filters);

// The widget a dialog owned by a program window is shown over. platform/ cannot see the
// toolkit's windows, so the code that starts the user interface installs a lookup (from a
// handle to its CWindowWnd's widget); an empty function removes it. Without one, or when it
// finds nothing, a dialog with an owner is shown over the application's active window,
// which is the owner whenever the user opened the dialog from it. User-interface thread
// only.
using QtWindowLookup = std::function<QWidget*(HWND owner)>;
void SetQtWindowLookup(QtWindowLookup lookup);

}  // namespace platform
