// The program's skin-change notices: a list of receivers (the main window adds itself) and
// the notice they get. A notice either gives the windows' root a background colour (and no
// background image) or a background image (and colour 0). Nothing in the program sends one
// at present; the list is there for a skin chooser. User-interface thread only.
#pragma once

#include <string>

#include "platform/win_types.h"
#include "toolkit/observer_impl.h"

struct SkinChangedParam {
    bool bColor = false;    // the colour (true) or the image (false)
    DWORD bkcolor = 0;      // ARGB
    std::wstring bgimage;   // an image description as the layouts write it
};

using SkinChangedObserver = DuiLib::ObserverImpl<int, SkinChangedParam>;
using SkinChangedReceiver = DuiLib::ReceiverImpl<int, SkinChangedParam>;

// The one notice list of the program.
SkinChangedObserver& SkinChangedNotices();
