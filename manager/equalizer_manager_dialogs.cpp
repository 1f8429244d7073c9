// What the manager does for the dialogs that no menu item opens: the custom-sound block they
// edit and the main window's equaliser display after one of them changed the bands.
#include "manager/equalizer_manager.h"

void EqualizerManager::RefreshEqDisplay() {
    const int cur = CurrentChannel();
    UpdateEqEdit(cur);
    SetBypassButtonText(!IsBypassed(cur));
    UpdateEqualizer(-1);
}
